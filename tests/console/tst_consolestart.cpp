// Starts the real console executable from a folder of its own and ends it the way a session end does.
#include "testmain.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

class TestConsoleStart : public QObject
{
    Q_OBJECT

private slots:
    void withoutCatalogueEndsWithMinusOne();
    void withCatalogueRunsEventLoop();
    void unreadableProjectIsSetAsideNotOverwritten();

private:
    // Copies the console into dir, with the given data files from its build folder beside it.
    static QString InstallConsole(const QTemporaryDir& dir, const QStringList& dataFiles);
    static bool CatchesSigterm(qint64 nPid);
    static void Start(QProcess& process, const QString& strExe, const HoiTest::CTempHome& home,
                      QProcess::ProcessChannelMode eChannels = QProcess::ForwardedErrorChannel);
    static void Stop(QProcess& process);
};

QString TestConsoleStart::InstallConsole(const QTemporaryDir& dir, const QStringList& dataFiles)
{
    const QString strExe = dir.filePath("hoi-console");
    if (!QFile::copy(HOI_CONSOLE_PATH, strExe))
        return QString();
    const QString strBinDir = QFileInfo(HOI_CONSOLE_PATH).path();
    for (const QString& strFile : dataFiles) {
        if (!QFile::copy(strBinDir + "/" + strFile, dir.filePath(strFile)))
            return QString();
    }
    return strExe;
}

bool TestConsoleStart::CatchesSigterm(qint64 nPid)
{
    QFile status(QString("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

void TestConsoleStart::Start(QProcess& process, const QString& strExe, const HoiTest::CTempHome& home,
                             QProcess::ProcessChannelMode eChannels)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.Path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The operation log's lines, on the error output.
    env.insert("QT_LOGGING_RULES", "hoi.dev.debug=true");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(eChannels);
    process.start(strExe, QStringList());
}

// Ends the console as a session end does and waits for its orderly exit.
void TestConsoleStart::Stop(QProcess& process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(HoiTest::kMediumMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void TestConsoleStart::withoutCatalogueEndsWithMinusOne()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    const QString strExe = InstallConsole(dir, {"hdcp.xml", "app.ini"});
    QVERIFY(!strExe.isEmpty());

    QProcess console;
    Start(console, strExe, home);
    QVERIFY(console.waitForStarted(HoiTest::kMediumMs));
    // The console waits in its "Program configure error!" box; a termination request closes the box.
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(console.processId()), HoiTest::kMediumMs);
    QCOMPARE(console.state(), QProcess::Running);
    ::kill(pid_t(console.processId()), SIGTERM);
    QVERIFY(console.waitForFinished(HoiTest::kMediumMs));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 255);
    QVERIFY(!QFile::exists(home.Path() + "/DUDUdidaVU/project.hoi"));
}

void TestConsoleStart::withCatalogueRunsEventLoop()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    const QString strExe = InstallConsole(dir, {"config.xml", "hdcp.xml", "app.ini"});
    QVERIFY(!strExe.isEmpty());

    QProcess console;
    Start(console, strExe, home);
    QVERIFY(console.waitForStarted(HoiTest::kMediumMs));
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(console.processId()), HoiTest::kMediumMs);
    ::kill(pid_t(console.processId()), SIGTERM);
    QVERIFY(console.waitForFinished(HoiTest::kMediumMs));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    // An orderly end saves the configuration.
    QFile project(home.Path() + "/DUDUdidaVU/project.hoi");
    QVERIFY(project.open(QIODevice::ReadOnly));
    QVERIFY(project.readAll().contains("<hoi ver=\"1.0\""));
}

// One stray "&" in a project of two devices: the console loads nothing of it, keeps the file under a
// name of its own, says so in the log (and a box), and the save at exit writes a new file beside it.
void TestConsoleStart::unreadableProjectIsSetAsideNotOverwritten()
{
    HoiTest::CTempHome home;
    const QByteArray broken =
        "<?xml version=\"1.0\"?>\n<hoi ver=\"1.0\">\n<devices>\n"
        "<item comm_type=\"E_CT_TELNET\" hostname=\"ZTX100-0a1b2c000001\"/>\n"
        "<item comm_type=\"E_CT_TELNET\" hostname=\"ZRX200-0a1b2c000011\" name=\"Lobby & left\"/>\n"
        "</devices>\n</hoi>\n";
    const QString strProject = home.WriteFile("DUDUdidaVU/project.hoi", broken);
    QVERIFY(!strProject.isEmpty());
    QTemporaryDir dir;
    const QString strExe = InstallConsole(dir, {"config.xml", "hdcp.xml", "app.ini"});
    QVERIFY(!strExe.isEmpty());

    QProcess console;
    Start(console, strExe, home, QProcess::SeparateChannels);
    QVERIFY(console.waitForStarted(HoiTest::kMediumMs));
    QByteArray log;
    const QByteArray told =
        "The project file " + strProject.toUtf8() +
        " cannot be loaded (line 5, column 75: Expected '#' or '[a-zA-Z]', but got ' '.). "
        "It has been moved to " +
        strProject.toUtf8() + ".unreadable-";
    QTRY_VERIFY2_WITH_TIMEOUT((log += console.readAllStandardError()).contains(told), log.constData(),
                              HoiTest::kMediumMs);
    QVERIFY(CatchesSigterm(console.processId()));
    Stop(console);

    const QStringList listAside =
        QDir(home.Path() + "/DUDUdidaVU").entryList({"project.hoi.unreadable-*"}, QDir::Files);
    QCOMPARE(listAside.size(), 1);
    QFile aside(home.Path() + "/DUDUdidaVU/" + listAside.first());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), broken);
    // The new project holds what the console had: none of the broken file's devices.
    QFile project(strProject);
    QVERIFY(project.open(QIODevice::ReadOnly));
    const QByteArray saved = project.readAll();
    QVERIFY(saved.contains("<hoi ver=\"1.0\""));
    QVERIFY(!saved.contains("ZTX100-0a1b2c000001"));
}

HOI_TEST_GUILESS_MAIN(TestConsoleStart)
#include "tst_consolestart.moc"
