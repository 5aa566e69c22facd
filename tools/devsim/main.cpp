// hoi-devsim: simulated TX and RX devices of an HDMI-over-IP installation (see README.md).

#include "epolldispatcher.h"
#include "simcatalogue.h"
#include "simcontrol.h"
#include "simdevice.h"
#include "simfromproject.h"
#include "simgenerator.h"
#include "siminstallation.h"
#include "simjournal.h"
#include "simnetns.h"
#include "simprobe.h"
#include "termsignalwatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kExitRuntime = 1;
constexpr int kExitUsage = 2;
bool g_bVerbose = false;

void MessageHandler(QtMsgType eType, const QMessageLogContext&, const QString& strMsg)
{
    if ((eType == QtDebugMsg || eType == QtInfoMsg) && !g_bVerbose)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(strMsg));
}

int Fail(int nCode, const QString& strMessage)
{
    std::fprintf(stderr, "hoi-devsim: %s\n", qPrintable(strMessage));
    return nCode;
}

// Each simulated device holds two listening sockets and one per open session.
void RaiseOpenFileLimit()
{
    struct rlimit lim = {};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

rlim_t OpenFileLimit()
{
    struct rlimit lim = {};
    return getrlimit(RLIMIT_NOFILE, &lim) == 0 ? lim.rlim_cur : 1024;
}

int Generate(const QCommandLineParser& args)
{
    bool bOk = false;
    const int nDevices = args.value(QStringLiteral("generate")).toInt(&bOk);
    if (!bOk || nDevices < 1 || nDevices > 60000)
        return Fail(kExitUsage, QStringLiteral("--generate takes a number of devices from 1 to 60000"));
    if (!args.isSet(QStringLiteral("catalogue")))
        return Fail(kExitUsage, QStringLiteral("--generate needs --catalogue <config.xml>"));
    const QHostAddress first(args.value(QStringLiteral("first-address")));
    if (first.protocol() != QAbstractSocket::IPv4Protocol)
        return Fail(kExitUsage, QStringLiteral("--first-address is not an IPv4 address"));
    CSimCatalogue catalogue;
    QString strError;
    QByteArray json;
    if (!catalogue.Load(args.value(QStringLiteral("catalogue")), &strError) ||
        !CSimGenerator(catalogue).Generate(nDevices, first, &json, &strError))
        return Fail(kExitUsage, strError);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}

bool NonNegative(const QCommandLineParser& args, const QString& strOption, int* pValue)
{
    bool bOk = true;
    *pValue = args.isSet(strOption) ? args.value(strOption).toInt(&bOk) : 0;
    return bOk && *pValue >= 0;
}

// The installation file goes to --out, or to standard output with the notes on standard error.
int FromProject(const QCommandLineParser& args)
{
    T_SimRehearsal rehearsal;
    rehearsal.strAppliedScene = args.value(QStringLiteral("applied"));
    if (!NonNegative(args, QStringLiteral("offline"), &rehearsal.nOffline))
        return Fail(kExitUsage, QStringLiteral("--offline takes a number of devices"));
    if (!NonNegative(args, QStringLiteral("slow"), &rehearsal.nSlowMs) || rehearsal.nSlowMs > 3600000)
        return Fail(kExitUsage, QStringLiteral("--slow takes a delay from 0 to 3600000 ms"));
    // The console's catalogue beside the programs, unless another is given.
    const QString strCatalogue = args.isSet(QStringLiteral("catalogue"))
                                     ? args.value(QStringLiteral("catalogue"))
                                     : QDir(QCoreApplication::applicationDirPath()).filePath("config.xml");
    CSimCatalogue catalogue;
    CSimFromProject builder(catalogue);
    QString strError;
    QByteArray json;
    if (!catalogue.Load(strCatalogue, &strError) ||
        !builder.Build(args.value(QStringLiteral("from-project")), rehearsal, &json, &strError))
        return Fail(kExitUsage, strError);
    FILE* pNotes = stderr;
    if (args.isSet(QStringLiteral("out"))) {
        QFile out(args.value(QStringLiteral("out")));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(json) != json.size() ||
            !out.flush())
            return Fail(kExitRuntime, QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
        pNotes = stdout;
    } else {
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    }
    for (const QString& strNote : builder.Notes())
        std::fprintf(pNotes, "%s\n", qPrintable(strNote));
    return 0;
}

int Send(const QCommandLineParser& args)
{
    QLocalSocket socket;
    socket.connectToServer(args.value(QStringLiteral("send")));
    if (!socket.waitForConnected(5000))
        return Fail(kExitRuntime, QStringLiteral("control socket %1: %2")
                                      .arg(args.value(QStringLiteral("send")), socket.errorString()));
    int nResult = 0;
    for (const QString& strRequest : args.positionalArguments()) {
        socket.write(strRequest.toUtf8().simplified() + '\n');
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(10000))
                return Fail(kExitRuntime, QStringLiteral("no answer to %1").arg(strRequest));
        const QByteArray reply = socket.readLine();
        std::fwrite(reply.constData(), 1, static_cast<size_t>(reply.size()), stdout);
        if (!QJsonDocument::fromJson(reply).object().value(QStringLiteral("ok")).toBool())
            nResult = kExitRuntime;
    }
    return nResult;
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt's dispatchers poll every socket on each iteration, which does not scale to a thousand devices.
    QCoreApplication::setEventDispatcher(new CEpollDispatcher);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hoi-devsim"));
    qInstallMessageHandler(MessageHandler);

    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Simulated TX and RX devices of an HDMI-over-IP installation."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("config"), QStringLiteral("Installation file to simulate."), QStringLiteral("file")},
        {QStringLiteral("journal"), QStringLiteral("Write the journal to this file (truncated first)."),
         QStringLiteral("file")},
        {QStringLiteral("append-journal"), QStringLiteral("Append to the journal instead of truncating it.")},
        {QStringLiteral("control"), QStringLiteral("Listen for control requests on this local socket."),
         QStringLiteral("path")},
        {QStringLiteral("ready"),
         QStringLiteral("Print \"ready <devices>\" on standard output once serving.")},
        {QStringLiteral("verbose"), QStringLiteral("Print debug traces on standard error.")},
        {QStringLiteral("check"), QStringLiteral("Only check the installation file.")},
        {QStringLiteral("addresses"),
         QStringLiteral("Only print the device addresses of the installation file.")},
        {QStringLiteral("generate"), QStringLiteral("Print an installation file of <n> devices."),
         QStringLiteral("n")},
        {QStringLiteral("catalogue"),
         QStringLiteral("Product catalogue for --generate and --from-project (default: config.xml beside "
                        "the program, for --from-project)."),
         QStringLiteral("file")},
        {QStringLiteral("from-project"),
         QStringLiteral("Print the installation of a console's project file (its registry)."),
         QStringLiteral("file")},
        {QStringLiteral("out"), QStringLiteral("Write the installation of --from-project to this file."),
         QStringLiteral("file")},
        {QStringLiteral("applied"),
         QStringLiteral("With --from-project: the devices hold this scene of the project, applied."),
         QStringLiteral("scene")},
        {QStringLiteral("offline"),
         QStringLiteral("With --from-project: this many random devices are offline."), QStringLiteral("n")},
        {QStringLiteral("slow"),
         QStringLiteral("With --from-project: every device delays each reply this long."),
         QStringLiteral("ms")},
        {QStringLiteral("first-address"), QStringLiteral("First device address for --generate."),
         QStringLiteral("address"), QStringLiteral("10.77.1.1")},
        {QStringLiteral("send"),
         QStringLiteral(
             "Send the JSON requests given as arguments to a control socket and print the replies."),
         QStringLiteral("path")},
        {QStringLiteral("probe"), QStringLiteral("Send one discovery probe and count the answers.")},
        {QStringLiteral("from"), QStringLiteral("Local address the probe is sent from."),
         QStringLiteral("address")},
        {QStringLiteral("expect"), QStringLiteral("Stop the probe after this many answers."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("timeout-ms"), QStringLiteral("Longest wait for answers."), QStringLiteral("ms"),
         QStringLiteral("3000")},
        {QStringLiteral("list"), QStringLiteral("Print every answer of the probe.")},
    });
    args.process(app);
    g_bVerbose = args.isSet(QStringLiteral("verbose"));

    if (args.isSet(QStringLiteral("generate")))
        return Generate(args);
    if (args.isSet(QStringLiteral("from-project")))
        return FromProject(args);
    if (args.isSet(QStringLiteral("send")))
        return Send(args);

    // A peer that vanishes mid-reply must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    CTermSignalWatcher::InstallHandlers({SIGTERM, SIGINT, SIGHUP});
    CTermSignalWatcher watcher;
    QObject::connect(&watcher, &CTermSignalWatcher::OnTerminate, &app,
                     [](int) { QCoreApplication::exit(0); });

    if (args.isSet(QStringLiteral("probe"))) {
        QString strWhy;
        if (!CSimNetNs::InsideSandbox(&strWhy))
            return Fail(kExitUsage, strWhy);
        const QHostAddress from(args.isSet(QStringLiteral("from"))
                                    ? args.value(QStringLiteral("from"))
                                    : qEnvironmentVariable("HOI_SANDBOX_CONSOLE_ADDR"));
        if (from.protocol() != QAbstractSocket::IPv4Protocol)
            return Fail(kExitUsage, QStringLiteral("--probe needs --from <local IPv4 address>"));
        CSimProbe probe(from, args.value(QStringLiteral("expect")).toInt(),
                        args.value(QStringLiteral("timeout-ms")).toInt(), args.isSet(QStringLiteral("list")));
        QObject::connect(&probe, &CSimProbe::OnDone, &app, [](int nCode) { QCoreApplication::exit(nCode); });
        QString strError;
        if (!probe.Start(&strError))
            return Fail(kExitRuntime, strError);
        return QCoreApplication::exec();
    }

    if (!args.isSet(QStringLiteral("config")))
        return Fail(kExitUsage, QStringLiteral("nothing to do: give --config <file> (see --help)"));
    T_SimInstallationConfig config;
    QString strError;
    if (!CSimConfig::Load(args.value(QStringLiteral("config")), &config, &strError))
        return Fail(kExitUsage, strError);
    if (args.isSet(QStringLiteral("check")))
        return 0;
    if (args.isSet(QStringLiteral("addresses"))) {
        for (const T_SimDeviceConfig& dev : qAsConst(config.devices))
            std::printf("%s\n", qPrintable(dev.address.toString()));
        return 0;
    }

    QString strWhy;
    if (!CSimNetNs::InsideSandbox(&strWhy))
        return Fail(kExitUsage, strWhy);
    RaiseOpenFileLimit();
    const rlim_t nNeeded = static_cast<rlim_t>(config.devices.size()) * 2 + 64;
    if (OpenFileLimit() < nNeeded)
        return Fail(kExitRuntime, QStringLiteral("%1 devices need at least %2 open files, the limit is %3")
                                      .arg(config.devices.size())
                                      .arg(nNeeded)
                                      .arg(OpenFileLimit()));

    CSimJournal journal;
    if (args.isSet(QStringLiteral("journal")) &&
        !journal.Open(args.value(QStringLiteral("journal")), args.isSet(QStringLiteral("append-journal")),
                      &strError))
        return Fail(kExitRuntime, strError);

    CSimInstallation installation(config, &journal);
    if (!installation.Start(&strError))
        return Fail(kExitRuntime, strError);
    CSimControl control(&installation, &journal);
    QObject::connect(&control, &CSimControl::OnQuitRequested, &app, [] { QCoreApplication::exit(0); });
    if (args.isSet(QStringLiteral("control")) &&
        !control.Listen(args.value(QStringLiteral("control")), &strError))
        return Fail(kExitRuntime, strError);

    journal.Write(QString(), QStringLiteral("start"),
                  QJsonObject{{QStringLiteral("devices"), config.devices.size()}});
    if (args.isSet(QStringLiteral("ready"))) {
        std::printf("ready %d\n", config.devices.size());
        std::fflush(stdout);
    }
    const int nResult = QCoreApplication::exec();
    journal.Write(QString(), QStringLiteral("stop"));
    return nResult;
}
