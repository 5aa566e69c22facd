// The operation log's files from the outside, inside the sandbox: hoi-cli applying a scene of the demo
// installation whose devices ask for a password, and a full disk (a small filesystem mounted in the
// sandbox's own mount namespace).
#include "hoidev/hoidevmgr.h"
#include "hoidev/logfilewriter.h"
#include "simfixture.h"
#include "testinstallation.h"
#include "testmain.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <sys/mount.h>

using namespace HoiTest;

namespace {
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of every device of the installation replaced.
QMap<QString, QJsonObject> ForEveryDevice(const QString& strInstallation, const QJsonObject& fields)
{
    QMap<QString, QJsonObject> mapChanges;
    const QJsonArray devices =
        QJsonDocument::fromJson(ReadAll(strInstallation)).object().value("devices").toArray();
    for (const QJsonValue& device : devices)
        mapChanges.insert(device.toObject().value("host_name").toString(), fields);
    return mapChanges;
}

// hoi-cli reads its settings beside itself: a copy of it, with the catalogue, in a folder of the test.
bool CopyCli(const QString& strFolder, const QByteArray& settings)
{
    const QString strFrom = QFileInfo(HOI_CLI_PATH).path();
    QFile ini(strFolder + "/app.ini");
    return QDir().mkpath(strFolder) && QFile::copy(HOI_CLI_PATH, strFolder + "/hoi-cli") &&
           QFile::copy(strFrom + "/config.xml", strFolder + "/config.xml") &&
           ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size() &&
           ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// A filesystem of a few kilobytes on a folder, gone with the object.
class CSmallFilesystem
{
public:
    CSmallFilesystem(const QString& strPath, int nKBytes) : m_strPath(strPath)
    {
        const QByteArray options = "size=" + QByteArray::number(nKBytes) + "k";
        m_bMounted = mount("tmpfs", qPrintable(strPath), "tmpfs", 0, options.constData()) == 0;
    }
    ~CSmallFilesystem()
    {
        if (m_bMounted)
            umount2(qPrintable(m_strPath), MNT_DETACH);
    }
    CSmallFilesystem(const CSmallFilesystem&) = delete;
    CSmallFilesystem& operator=(const CSmallFilesystem&) = delete;
    bool IsMounted() const { return m_bMounted; }

private:
    QString m_strPath;
    bool m_bMounted = false;
};
} // namespace

class TestLogSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applyLeavesItsLinesButNoPassword();
    void fullDiskStopsWritingWithOneLine();
};

void TestLogSandbox::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
}

// With the traffic in the file too, where the password would show if anything let it through.
void TestLogSandbox::applyLeavesItsLinesButNoPassword()
{
    const QByteArray kPassword = "Pw-7q!unseen";
    QTemporaryDir dir;
    const QString strBin = dir.filePath("bin");
    QVERIFY(CopyCli(strBin, "telnet_user=root\ntelnet_password=" + kPassword + "\nlog_traffic=1\n"));
    CTestInstallation installation;
    QVERIFY(installation.Load(CSandboxEnv::Config()));
    CSimProcess sim;
    QString strError;
    QVERIFY2(installation.Start(sim, {},
                                ForEveryDevice(CSandboxEnv::Config(), {{"password", QString(kPassword)}}),
                                &strError),
             qPrintable(strError));

    QProcess cli;
    cli.setProgram(strBin + "/hoi-cli");
    cli.setArguments({"--project", HOI_DEMO_PROJECT, "apply", "Lobby"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    cli.setProcessEnvironment(env);
    cli.setStandardOutputFile(QProcess::nullDevice());
    QSignalSpy finished(&cli, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    cli.start();
    QVERIFY(finished.wait(kLongMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);

    sim.Journal().Refresh();
    QVERIFY(sim.Journal().Fields("ZRX200-0a1b2c000011", "login", "step").contains("password"));
    const CLogFolder folder(dir.filePath("home/DUDUdidaVU/log"));
    QCOMPARE(folder.Files().size(), 1);
    const QByteArray log = ReadAll(folder.FilePath(QDate::currentDate(), 1));
    QVERIFY(log.contains(" - Scene('Lobby') is applied.\n"));
    QVERIFY(log.contains(" - Device('Lobby multiview') is applied.\n"));
    QVERIFY(log.contains("send data succeed [********]"));
    QVERIFY(!log.contains(kPassword));
}

// The console goes on: its later lines still reach the panel.
void TestLogSandbox::fullDiskStopsWritingWithOneLine()
{
    QTemporaryDir dir;
    CSmallFilesystem disk(dir.path(), 16);
    QVERIFY(disk.IsMounted());
    CHOIDevMgr mgr;
    mgr.Log().KeepOnDisk(dir.path(), false);
    QStringList listPanel;
    connect(&mgr, &CHOIDevMgr::OnProgressLog, this, [&listPanel](QString strLine) { listPanel << strLine; });
    const QString strLine(100, 'x');
    for (int i = 0; i < 200; ++i)
        mgr.EmitProgressLog(strLine);
    mgr.Log().FileWriter()->Flush();
    const QString strFile = CLogFolder(dir.path()).FilePath(QDate::currentDate(), 1);
    const qint64 nBytes = QFileInfo(strFile).size();
    QVERIFY(nBytes > 0);
    QVERIFY(nBytes <= 16 * 1024);
    QCOMPARE(listPanel.size(), 201);
    QVERIFY(listPanel.last().contains("The operation log can no longer be written to " + strFile));

    mgr.EmitProgressLog("later");
    mgr.Log().FileWriter()->Flush();
    QCOMPARE(listPanel.size(), 202);
    QVERIFY(listPanel.last().endsWith(" - later"));
    QCOMPARE(listPanel.filter("can no longer be written").size(), 1);
    QCOMPARE(QFileInfo(strFile).size(), nBytes);
}

HOI_TEST_GUILESS_MAIN(TestLogSandbox)
#include "tst_logsandbox.moc"
