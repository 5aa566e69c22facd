// A project rehearsed before its devices exist: hoi-devsim --from-project builds the installation of a
// project file's registry, holding one of its scenes applied, and hoi-cli, in a sandbox with that
// installation, checks that scene without drift, finds every device online and verified, restores the
// applied scene from the devices and applies every scene of the project in full.
#include "largeproject.h"
#include "testmain.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace HoiTest;

namespace {
// The large project's search and its 64 applies, each in an hoi-cli of its own.
constexpr int kRehearsalMs = 240000;

// Runs a program to its end; its standard output (and error) in *pOutput.
bool Run(const QString& strProgram, const QStringList& args, QByteArray* pOutput)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    process.start(strProgram, args);
    const bool bEnded = finished.wait(kRehearsalMs);
    *pOutput = process.readAll();
    if (!bEnded)
        process.kill();
    return bEnded && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

class TestRehearsal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void rehearse_data();
    void rehearse();
};

void TestRehearsal::rehearse_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<QStringList>("scenes");
    QTest::addColumn<int>("devices"); // as the registry lists them: one line for each encoder input

    QFile demo(HOI_DEMO_PROJECT);
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QTest::newRow("demo project") << demo.readAll() << "Wall" << QStringList{"Lobby", "Wall"} << 15;
    QStringList listLarge;
    for (int i = 0; i < kLargeProjectScenes; ++i)
        listLarge.append(LargeProjectScene(i));
    QTest::newRow("largest test project")
        << LargeProject() << LargeProjectScene(5) << listLarge << kLargeProjectDevices;
}

void TestRehearsal::rehearse()
{
    QFETCH(QByteArray, project);
    QFETCH(QString, applied);
    QFETCH(QStringList, scenes);
    QFETCH(int, devices);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strProject = WriteTempFile(dir, "project.hoi", project);
    const QString strInstallation = dir.filePath("installation.json");
    QByteArray output;
    QVERIFY2(Run(HOI_DEVSIM_PATH,
                 {"--from-project", strProject, "--applied", applied, "--out", strInstallation}, &output),
             output.constData());

    // The check runs on the project as it stands. The search saves the addresses it found, which the
    // applies then use. Only the listing and each command's last lines are kept: the log lines of a
    // thousand devices would fill megabytes.
    const QString strScript =
        "cli=$1; project=$2; applied=$3; log=$HOI_SANDBOX_DIR/cli.log; shift 3\n"
        "\"$cli\" --project \"$project\" check \"$applied\" >\"$log\" || { cat \"$log\"; exit 1; }\n"
        "tail -n 2 \"$log\"\n"
        "\"$cli\" --project \"$project\" --save search --restore >\"$log\" || { cat \"$log\"; exit 1; }\n"
        "sed -n '/^ALIAS/,$p' \"$log\"\n"
        "for scene in \"$@\"; do\n"
        "    \"$cli\" --project \"$project\" apply \"$scene\" >\"$log\" || { cat \"$log\"; exit 1; }\n"
        "    tail -n 1 \"$log\"\n"
        "done\n";
    QVERIFY2(Run(HOI_SANDBOX_PATH,
                 QStringList{"--devsim", HOI_DEVSIM_PATH, "--config", strInstallation, "--", "sh", "-c",
                             strScript, "sh", HOI_CLI_PATH, strProject, applied} +
                     scenes,
                 &output),
             output.right(2000).constData());

    const QString strOutput = QString::fromUtf8(output);
    const QRegularExpression reNoDrift(
        R"(\A\S+ \S+ - The check is complete: every device shows its scene\.\nDrift: 0\n)");
    QVERIFY2(strOutput.contains(reNoDrift), qPrintable(strOutput.left(2000)));
    const QRegularExpression reOnline(R"(^\S.* +[TR]X +\S+ +10\.77\.\d+\.\d+ +\S+ +yes +yes$)",
                                      QRegularExpression::MultilineOption);
    QCOMPARE(strOutput.count(reOnline), devices);
    const QRegularExpression reListed(R"(^\S.* +[TR]X +\S+ +\S+ +\S+ +(yes|no) +(yes|no)$)",
                                      QRegularExpression::MultilineOption);
    QCOMPARE(strOutput.count(reListed), devices);
    // The devices held the applied scene: a restore rebuilt it from them.
    QVERIFY2(strOutput.contains(QRegularExpression(QString("Scene '%1': .*, status updated").arg(applied))),
             qPrintable(applied));
    for (const QString& strScene : qAsConst(scenes))
        QVERIFY2(strOutput.contains(QString("Scene('%1') is applied.\n").arg(strScene)),
                 qPrintable(strScene));
}

HOI_TEST_GUILESS_MAIN(TestRehearsal)
#include "tst_rehearsal.moc"
