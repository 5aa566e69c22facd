// hoi-cli: the console's core from the command line.
//   hoi-cli [--project FILE] [--save] search [--restore]   one user search, every log line as it comes,
//                                                          then the registry (and the rebuilt scenes)
//   hoi-cli [--project FILE] [--save] list                  devices, scenes, walls, setups, schedules
//   hoi-cli [--project FILE] [--save] apply SCENE           applies the scene by hand, every log line
//   hoi-cli [--project FILE] [--save] export FILE           writes the configuration to FILE
//   hoi-cli [--project FILE] [--save] check [SCENE]         a search, then the check of the scene (or of
//                                                          every scene) against the devices: the drift
//                                                          table; exit 0 without drift, 1 with
//   hoi-cli [--project FILE] [--save] serve [--listen ADDR:PORT] [--token-file FILE]
//                                                          serves the HTTP control API until SIGTERM or
//                                                          SIGINT, every log line as it comes
//   hoi-cli log [--since TIME] [--grep TEXT]                the operation log's lines from its files
//   hoi-cli backups                                         the project backups of the data folder
#include "clifilecommands.h"
#include "clirunner.h"
#include "eventdispatcherchoice.h"
#include "hoiapp/hoistartup.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"
#include "hoiversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {
bool SaveProject(CHOIDevMgr& devMgr, const QString& strProject, QTextStream& err)
{
    if (strProject.isEmpty() ? devMgr.SaveProject() : devMgr.ExportDevInfoFile(strProject))
        return true;
    err << "hoi-cli: cannot write the project file back." << Qt::endl;
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    PrepareOpenFiles();
    InstallEventDispatcher();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("hoi-cli");
    QCoreApplication::setApplicationVersion(HOI_VERSION_TEXT);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Drives an HDMI-over-IP installation with the console's core.\n\n"
        "Commands:\n"
        "  search     searches the local network and lists the devices found\n"
        "  list       lists the project's devices, scenes, video walls and schedules\n"
        "  apply S    applies the scene S and prints every log line\n"
        "  export F   writes the configuration to the file F\n"
        "  check [S]  searches, then checks the scene S (or every scene) against the devices and prints\n"
        "             the drift; exit 0 without drift, 1 with\n"
        "  serve      serves the HTTP control API until SIGTERM or SIGINT\n"
        "  log        prints the operation log's lines from its files (--since, --grep)\n"
        "  backups    lists the project backups of the data folder\n\n"
        "The project is the user's ~/DUDUdidaVU/project.hoi unless --project names another; the settings "
        "are app.ini beside the program (/etc/hoi-console/app.ini when installed).");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        "command", "search, list, apply SCENE, export FILE, check [SCENE], serve, log or backups");
    const QCommandLineOption restore("restore", "Rebuild the scenes from the devices after the search.");
    const QCommandLineOption project("project", "Import FILE instead of the user's project.", "FILE");
    const QCommandLineOption save("save", "Write the configuration back to the project file it came from.");
    const QCommandLineOption listen("listen",
                                    "Where serve listens (default: app.ini's api_listen, else "
                                    "127.0.0.1:8420).",
                                    "ADDR:PORT");
    const QCommandLineOption since("since",
                                   "What log prints: the lines from TIME on (YYYY-MM-DD, "
                                   "YYYY-MM-DD hh:mm[:ss] or hh:mm[:ss] of today).",
                                   "TIME");
    const QCommandLineOption grep("grep", "What log prints: the lines that hold TEXT.", "TEXT");
    const QCommandLineOption tokenFile(
        "token-file",
        "The bearer token serve demands, read from the first line of FILE, which other users of the machine "
        "may not read (default: the environment's HOI_API_TOKEN, else app.ini's api_token).",
        "FILE");
    parser.addOptions({restore, project, save, listen, since, grep, tokenFile});
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        err << "hoi-cli: no command given (try --help)." << Qt::endl;
        return 2;
    }

    // These read files of the data folder only, and write none, not even to the log.
    if (args == QStringList{"log"})
        return CCliFileCommands().PrintLog(parser.value(since), parser.value(grep));
    if (args == QStringList{"backups"})
        return CCliFileCommands().PrintBackups();

    CHOIDevMgr devMgr;
    g_pDevMgr = &devMgr;
    const QString strProject = parser.value(project);
    CHoiStartup startup(devMgr);
    switch (startup.RunReadOnly(strProject)) {
    case CHoiStartup::E_SR_NO_CATALOGUE:
        err << "hoi-cli: cannot read the product catalogue " << GetConfigFilePath() << "." << Qt::endl;
        return 1;
    case CHoiStartup::E_SR_PROJECT_REFUSED:
        err << "hoi-cli: " << EscapeControlChars(startup.ProjectError()) << Qt::endl;
        return 1;
    case CHoiStartup::E_SR_LOADED:
        break;
    }

    CCliRunner runner(&devMgr);
    runner.SetListen(parser.value(listen));
    runner.SetTokenFile(parser.value(tokenFile));
    // A scene that serve's clients change is written where it came from, and only with --save.
    const bool bSave = parser.isSet(save);
    runner.SetProjectSaver(
        [&devMgr, &strProject, &err, bSave] { return !bSave || SaveProject(devMgr, strProject, err); });
    if (!runner.Start(args.first(), args.mid(1), parser.isSet(restore)))
        return 2;
    int nResult = QCoreApplication::exec();
    if (nResult == 0 && parser.isSet(save) && !SaveProject(devMgr, strProject, err))
        nResult = 1;
    g_pDevMgr = nullptr;
    return nResult;
}
