// Starts the real console executable from a folder of its own and ends it the way a session end does.
#include "testsupport.h"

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

private:
    // Copies the console into dir, with the given data files from its build folder beside it.
    static QString InstallConsole(const QTemporaryDir& dir, const QStringList& dataFiles);
    static bool CatchesSigterm(qint64 nPid);
    static void Start(QProcess& process, const QString& strExe, const HoiTest::CTempHome& home);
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

void TestConsoleStart::Start(QProcess& process, const QString& strExe, const HoiTest::CTempHome& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.Path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(strExe, QStringList());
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

QTEST_GUILESS_MAIN(TestConsoleStart)
#include "tst_consolestart.moc"
