#include "guiepolldispatcher.h"
#include "highdpi.h"
#include "hoiapi/apiserver.h"
#include "hoiapp/hoistartup.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"
#include "infooptions.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "termsignalwatcher.h"

#include <QApplication>
#include <QDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace {
const char* const kSearchAtStart = "--search-at-start";

// SIGTERM and SIGINT end the console as a normal exit does: open modal dialogs are rejected and the
// event loop quits, so the main window is destroyed and the project saved.
void EndOnSignal()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* pWidget : widgets) {
        auto* pDialog = qobject_cast<QDialog*>(pWidget);
        if (pDialog && pDialog->isVisible() && pDialog->isModal())
            pDialog->reject();
    }
    QCoreApplication::exit(0);
}
} // namespace

int main(int argc, char* argv[])
{
    AnswerInfoOptions(argc, argv);
    CTermSignalWatcher::InstallHandlers();
    PrepareOpenFiles();
    EnableHighDpi();
    InstallGuiEventDispatcher(argc, argv);
    auto* pApp = new QApplication(argc, argv);
    CTermSignalWatcher watcher;
    QObject::connect(&watcher, &CTermSignalWatcher::OnTerminate, pApp, &EndOnSignal);
    auto* pDevMgr = new CHOIDevMgr;
    g_pDevMgr = pDevMgr;
    QApplication::setWindowIcon(QFileIconProvider().icon(QFileInfo(QApplication::applicationFilePath())));

    CHoiStartup startup(*pDevMgr);
    const CHoiStartup::E_Result eStart = startup.Run();
    if (eStart == CHoiStartup::E_SR_NO_CATALOGUE) {
        ShowCritical(nullptr, QString(), QCoreApplication::translate("main", "Program configure error!"));
        g_pDevMgr = nullptr;
        delete pDevMgr;
        delete pApp;
        return -1;
    }
    const bool bProjectLoaded = eStart == CHoiStartup::E_SR_LOADED;
    const QString strProjectError = startup.ProjectError();
    pDevMgr->StartOnlineCheck();
    // The control API, when app.ini asks for it; it needs no window.
    QString strApiError;
    std::unique_ptr<CApiServer> pApi = CApiServer::StartConfigured(pDevMgr, &strApiError);

    auto* pMainWindow = new MainWindow;
    pMainWindow->show();
    // scripts/demo shows a newcomer the installation at once: one search with Restore, as the control
    // API starts one, reported in the status bar.
    if (QCoreApplication::arguments().contains(kSearchAtStart))
        QTimer::singleShot(0, pMainWindow, [] { g_pDevMgr->StartSearch(true); });
    if (!strApiError.isEmpty()) {
        QTimer::singleShot(0, pMainWindow, [strApiError] { g_pDevMgr->EmitProgressLog(strApiError); });
        qWarning().noquote() << strApiError;
    }
    if (!bProjectLoaded) {
        // Told once the window and its log are up, from inside the event loop, so that a termination
        // request can still close the box.
        QTimer::singleShot(0, pMainWindow, [pMainWindow, strProjectError] {
            g_pDevMgr->EmitProgressLog(strProjectError);
            ShowWarning(pMainWindow, QString(), strProjectError);
        });
    }
    const int nResult = QApplication::exec();

    delete pMainWindow;
    pApi.reset();
    g_pDevMgr = nullptr;
    delete pDevMgr;
    delete pApp;
    return nResult;
}
