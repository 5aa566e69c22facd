// hoi-devsim --from-project as a program, without a network: the installation it writes of a project
// file, the addresses it moves into the sandbox's network, the faults of a rehearsal, the values of an
// applied scene, and the project files and requests it refuses.
#include "testmain.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace HoiTest;

namespace {
struct T_Run
{
    int nExitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonArray devices;
};

T_Run FromProject(const QTemporaryDir& dir, const QByteArray& project, const QStringList& extra)
{
    const QString strProject = WriteTempFile(dir, "project.hoi", project);
    const QString strOut = dir.filePath("installation.json");
    QFile::remove(strOut);
    QProcess process;
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    process.start(HOI_DEVSIM_PATH, QStringList{"--from-project", strProject, "--catalogue",
                                               HOI_CATALOGUE_PATH, "--out", strOut} +
                                       extra);
    T_Run run;
    if (!finished.wait(kMediumMs))
        return run;
    run.nExitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    QFile file(strOut);
    if (file.open(QIODevice::ReadOnly))
        run.devices = QJsonDocument::fromJson(file.readAll()).object().value("devices").toArray();
    return run;
}

QByteArray Project(const QByteArray& devices, const QByteArray& scenes = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hoi ver=\"1.0\"><devices>\n" + devices +
           "</devices><scenes>" + scenes + "</scenes></hoi>\n";
}

QByteArray Item(const char* pHost, const char* pAddress, const char* pMore = "")
{
    return QByteArray("<item name=\"\" comm_type=\"E_CT_TELNET\" hostname=\"") + pHost + "\" ipaddr=\"" +
           pAddress + "\"" + pMore + "/>\n";
}

QByteArray DemoProject()
{
    QFile file(HOI_DEMO_PROJECT);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject Device(const QJsonArray& devices, const QString& strHost)
{
    for (const QJsonValue& v : devices)
        if (v.toObject().value("host_name").toString() == strHost)
            return v.toObject();
    return QJsonObject();
}
} // namespace

class TestFromProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void addresses();
    void faults();
    void appliedScene();
    void refused_data();
    void refused();
};

// Addresses outside the sandbox's network, taken by an earlier device, or missing move to the next free
// one; the inputs of an encoder are one device; a host name of no model is left out; a remote type is
// kept.
void TestFromProject::addresses()
{
    QTemporaryDir dir;
    const T_Run run = FromProject(
        dir,
        Project(Item("ZTX100-0a0000000001", "10.77.1.1", " ir_dev=\"TV 7\"") +
                Item("ZRX200-0a0000000002", "10.78.0.1") + Item("ZRX200-0a0000000003", "10.77.1.1") +
                Item("ZRX200-0a0000000004", "") + Item("ZTX400-0a0000000005:2", "10.77.1.9") +
                Item("ZTX400-0a0000000005:1", "10.77.1.9") + Item("NOPE-0a0000000006", "10.77.1.7")),
        {});
    QCOMPARE(run.nExitCode, 0);
    QCOMPARE(run.out, QByteArray("address 10.78.0.1 -> 10.77.1.2: ZRX200-0a0000000002\n"
                                 "address 10.77.1.1 -> 10.77.1.3: ZRX200-0a0000000003\n"
                                 "address (none) -> 10.77.1.4: ZRX200-0a0000000004\n"));
    QStringList listAddresses;
    for (const QJsonValue& v : run.devices)
        listAddresses << v.toObject().value("host_name").toString() + " " +
                             v.toObject().value("address").toString();
    QCOMPARE(listAddresses, QStringList({"ZTX100-0a0000000001 10.77.1.1", "ZRX200-0a0000000002 10.77.1.2",
                                         "ZRX200-0a0000000003 10.77.1.3", "ZRX200-0a0000000004 10.77.1.4",
                                         "ZTX400-0a0000000005 10.77.1.9"}));
    QCOMPARE(Device(run.devices, "ZTX400-0a0000000005").value("interfaces").toInt(), 4);
    QCOMPARE(Device(run.devices, "ZTX400-0a0000000005").value("prefix").toString(), QString("ast_"));
    QCOMPARE(Device(run.devices, "ZTX100-0a0000000001").value("remote").toString(), QString("TV 7"));
    // The simulator takes what it wrote.
    QProcess check;
    QSignalSpy finished(&check, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    check.start(HOI_DEVSIM_PATH, {"--check", "--config", dir.filePath("installation.json")});
    QVERIFY(finished.wait(kMediumMs));
    QCOMPARE(check.exitCode(), 0);
}

void TestFromProject::faults()
{
    QTemporaryDir dir;
    const T_Run run = FromProject(dir, DemoProject(), {"--offline", "3", "--slow", "40"});
    QCOMPARE(run.nExitCode, 0);
    int nOffline = 0;
    for (const QJsonValue& v : run.devices) {
        const QJsonObject faults = v.toObject().value("faults").toObject();
        QCOMPARE(faults.value("reply_delay_ms").toInt(), 40);
        if (faults.value("offline").toBool()) {
            ++nOffline;
            QVERIFY(
                run.out.contains("offline: " + v.toObject().value("host_name").toString().toUtf8() + "\n"));
        }
    }
    QCOMPARE(nOffline, 3);
    QCOMPARE(run.out.count("offline: "), 3);
}

// What the console's apply writes: the sources of a cell in order, by host name id and input, numbered,
// or without numbers on a decoder of the old command set; names and scene percent-encoded; a wall's
// layout, monitor sizes and fine adjustments.
void TestFromProject::appliedScene()
{
    QTemporaryDir dir;
    T_Run run = FromProject(dir, DemoProject(), {"--applied", "Lobby"});
    QCOMPARE(run.nExitCode, 0);
    const QJsonObject multiview = Device(run.devices, "ZRX300-0a1b2c000013");
    QCOMPARE(multiview.value("options").toObject().value("vi").toString(),
             QString("1 0a1b2c000004:hdmi0 2 0a1b2c000001:hdmi0 "));
    const QJsonObject params = multiview.value("params").toObject();
    QCOMPARE(params.value("ch_select").toString(), QString("0a1b2c000004"));
    QCOMPARE(params.value("name").toString(), QString("Lobby%20multiview"));
    QCOMPARE(params.value("s_row").toString() + params.value("s_col").toString(), QString("10"));
    QCOMPARE(Device(run.devices, "ZRX150-0a1b2c000014").value("options").toObject().value("vi").toString(),
             QString("0a1b2c000001:hdmi00 "));
    QVERIFY(!Device(run.devices, "ZRX200-0a1b2c000015").value("params").toObject().contains("scene"));

    run = FromProject(dir, DemoProject(), {"--applied", "Wall"});
    QCOMPARE(run.nExitCode, 0);
    const QJsonObject tx = Device(run.devices, "ZTX100-0a1b2c000003").value("params").toObject();
    QCOMPARE(tx.value("s_vw_name").toString(), QString("Wall%201"));
    QCOMPARE(tx.value("en_video_wall").toString(), QString("y"));
    QCOMPARE(tx.value("vw_moninfo_ht").toString() + " " + tx.value("vw_moninfo_ha").toString(),
             QString("100 90"));
    const QJsonObject rx = Device(run.devices, "ZRX300-0a1b2c000016").value("params").toObject();
    QCOMPARE(rx.value("vw_v_shift").toString() + " " + rx.value("vw_h_shift").toString() + " " +
                 rx.value("vw_delay_kick").toString(),
             QString("-5 3 7"));
}

void TestFromProject::refused_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("XML error") << QByteArray("<?xml version=\"1.0\"?>\n<hoi>\n<devices></hoi>\n")
                               << QStringList() << QByteArray("line 3, column 15: ");
    QTest::newRow("other root") << QByteArray("<config/>") << QStringList()
                                << QByteArray("the root element is 'config', not 'hoi'");
    QTest::newRow("no device") << Project("") << QStringList() << QByteArray("registers no device");
    QTest::newRow("unknown scene") << DemoProject() << QStringList{"--applied", "Nowhere"}
                                   << QByteArray("has no scene \"Nowhere\"");
    QTest::newRow("too many offline") << DemoProject() << QStringList{"--offline", "13"}
                                      << QByteArray("--offline 13: the project has only 12 devices");
    QTest::newRow("wall with two sources in a row")
        << Project(
               Item("ZTX100-0a0000000001", "10.77.1.1") + Item("ZTX100-0a0000000002", "10.77.1.2") +
                   Item("ZRX200-0a0000000003", "10.77.1.3"),
               "<item name=\"S\" row_count=\"1\" col_count=\"1\"><devices><item pos_row=\"0\" pos_col=\"0\" "
               "rx=\"ZRX200-0a0000000003\" tx=\"ZTX100-0a0000000001|ZTX100-0a0000000002|\"/></devices>"
               "<video_walls><item name=\"W\" pos_row=\"0\" pos_col=\"0\" row_count=\"1\" col_count=\"1\"/>"
               "</video_walls></item>")
        << QStringList{"--applied", "S"} << QByteArray("has a row with more than one source");
}

// Nothing is written, and the reason is on standard error.
void TestFromProject::refused()
{
    QFETCH(QByteArray, project);
    QFETCH(QStringList, extra);
    QFETCH(QByteArray, error);
    QTemporaryDir dir;
    const T_Run run = FromProject(dir, project, extra);
    QCOMPARE(run.nExitCode, 2);
    QVERIFY2(run.err.startsWith("hoi-devsim: ") && run.err.contains(error), run.err.constData());
    QVERIFY(run.devices.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("installation.json")));
}

HOI_TEST_GUILESS_MAIN(TestFromProject)
#include "tst_fromproject.moc"
