#include "highdpi.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "termsignalwatcher.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    CTermSignalWatcher::InstallHandlers();
    RaiseOpenFileLimit();
    EnableHighDpi();
    auto* pApp = new QApplication(argc, argv);
    CTermSignalWatcher watcher;
    auto* pDevMgr = new CHOIDevMgr;
    g_pDevMgr = pDevMgr;
    QApplication::setWindowIcon(QFileIconProvider().icon(QFileInfo(QApplication::applicationFilePath())));

    if (!pDevMgr->LoadProducts()) {
        ShowCritical(nullptr, QString(), QCoreApplication::translate("main", "Program configure error!"));
        g_pDevMgr = nullptr;
        delete pDevMgr;
        delete pApp;
        return -1;
    }
    pDevMgr->LoadHdcpList();
    pDevMgr->LoadProject();
    pDevMgr->StartOnlineCheck();

    auto* pMainWindow = new MainWindow;
    pMainWindow->show();
    const int nResult = QApplication::exec();

    delete pMainWindow;
    g_pDevMgr = nullptr;
    delete pDevMgr;
    delete pApp;
    return nResult;
}
