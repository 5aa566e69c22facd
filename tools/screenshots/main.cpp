// hoi-screenshots DIR: the console on the display it is given (inside the sandbox, with a simulated
// installation), driven through a search with Restore, its menus, panels and about box, with a PNG picture
// of the screen saved in DIR at each stop. Exits 0 when every picture was taken. scripts/screenshots runs it.
#include "guiepolldispatcher.h"
#include "highdpi.h"
#include "hoidev/hoidevmgr.h"
#include "mainwindow.h"
#include "shotdriver.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    EnableHighDpi();
    InstallGuiEventDispatcher(argc, argv);
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: hoi-screenshots DIR\n";
        return 2;
    }
    CHOIDevMgr devMgr;
    g_pDevMgr = &devMgr;
    if (!devMgr.LoadProducts()) {
        err << "hoi-screenshots: no product catalogue beside the program\n";
        return 1;
    }
    devMgr.LoadHdcpList();
    devMgr.LoadProject();
    int nResult = 0;
    {
        MainWindow window;
        window.show();
        CShotDriver driver(&window, QString::fromLocal8Bit(argv[1]));
        QObject::connect(&driver, &CShotDriver::OnDone, &app, &QApplication::quit);
        driver.Start();
        QApplication::exec();
        for (const QString& strMissing : driver.Missing())
            err << "hoi-screenshots: no picture " << strMissing << "\n";
        nResult = driver.Missing().isEmpty() ? 0 : 1;
    }
    g_pDevMgr = nullptr;
    return nResult;
}
