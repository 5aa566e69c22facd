// hoi-cli: the console's core from the command line.
//   hoi-cli search [--restore]   one user search, every log line as it comes, then the registry
#include "clirunner.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("hoi-cli");
    RaiseOpenFileLimit();

    QCommandLineParser parser;
    parser.setApplicationDescription("Drives an HDMI-over-IP installation with the console's core.");
    parser.addHelpOption();
    parser.addPositionalArgument("command", "search");
    const QCommandLineOption restore("restore", "Rebuild the scenes from the devices after the search.");
    parser.addOption(restore);
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        err << "hoi-cli: no command given (try --help)." << Qt::endl;
        return 2;
    }

    CHOIDevMgr devMgr;
    g_pDevMgr = &devMgr;
    if (!devMgr.LoadProducts()) {
        err << "hoi-cli: cannot read the product catalogue " << GetConfigFilePath() << "." << Qt::endl;
        return 1;
    }
    devMgr.LoadHdcpList();
    // The user's project is read, never written; the older project is not taken over from here.
    QString strFolder;
    GetDataFolder(strFolder, false);
    if (QFile::exists(strFolder + "project.hoi"))
        devMgr.ImportDevInfoFile(strFolder + "project.hoi");

    CCliRunner runner(&devMgr);
    if (!runner.Start(args.first(), args.mid(1), parser.isSet(restore)))
        return 2;
    const int nResult = QCoreApplication::exec();
    g_pDevMgr = nullptr;
    return nResult;
}
