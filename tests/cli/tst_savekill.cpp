// hoi-cli --save killed with SIGKILL at many moments while it writes a large project back: the project
// file is always either the whole old file or the whole new one, byte for byte.
#include "largeproject.h"
#include "testmain.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace HoiTest;

namespace {
// A third of them spread over the whole run, the rest 0 to 3 ms after the save begins to show.
constexpr int kRunKills = 10;
constexpr int kSaveKills = 20;
constexpr int kSaveDelays = 4;

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& strPath, const QByteArray& content)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}
} // namespace

class TestSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSaveLeavesWholeFile_data();
    void killedSaveLeavesWholeFile();

private:
    // Runs hoi-cli --save on the project and kills it nKillAfterMs after it started (never if negative).
    // pElapsedMs gets the run's time, pSaveShownMs the moment the saved file showed in the project's folder
    // (-1 if it never did).
    bool Run(const QStringList& projectArgs, const QString& strFolder, int nKillAfterMs,
             qint64* pElapsedMs = nullptr, qint64* pSaveShownMs = nullptr);
};

// The spy on the process's end keeps its exit status.
void TestSaveKill::initTestCase()
{
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
}

bool TestSaveKill::Run(const QStringList& projectArgs, const QString& strFolder, int nKillAfterMs,
                       qint64* pElapsedMs, qint64* pSaveShownMs)
{
    QProcess cli;
    cli.setProgram(HOI_CLI_PATH);
    cli.setArguments(projectArgs + QStringList{"--save", "list"});
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    const QDir folder(strFolder);
    const QString strProject = folder.filePath("project.hoi");
    const QStringList entries = folder.entryList(QDir::Files);
    const qint64 nSize = QFileInfo(strProject).size();
    QFileSystemWatcher watcher({strFolder, strProject});
    QElapsedTimer timer;
    qint64 nSaveShownMs = -1;
    // Reading the project touches it too (its access time): only a new file or another size counts.
    const auto saveShows = [&] {
        if (nSaveShownMs < 0 &&
            (folder.entryList(QDir::Files) != entries || QFileInfo(strProject).size() != nSize))
            nSaveShownMs = timer.elapsed();
    };
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, saveShows);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, saveShows);
    connect(&cli, &QProcess::started, this, [&] {
        timer.start();
        if (nKillAfterMs >= 0)
            QTimer::singleShot(nKillAfterMs, Qt::PreciseTimer, &cli, &QProcess::kill);
    });
    QSignalSpy finished(&cli, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    cli.start();
    if (!finished.wait(kLongMs))
        return false;
    if (pElapsedMs)
        *pElapsedMs = timer.elapsed();
    if (pSaveShownMs)
        *pSaveShownMs = nSaveShownMs;
    return cli.exitStatus() == QProcess::CrashExit || cli.exitCode() == 0;
}

void TestSaveKill::killedSaveLeavesWholeFile_data()
{
    QTest::addColumn<bool>("userProject");
    QTest::newRow("project named on the command line") << false;
    QTest::newRow("the user's project") << true;
}

void TestSaveKill::killedSaveLeavesWholeFile()
{
    QFETCH(bool, userProject);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strFolder = userProject ? QDir::home().filePath("DUDUdidaVU") : dir.path();
    QVERIFY(QDir().mkpath(strFolder));
    const QString strProject = QDir(strFolder).filePath("project.hoi");
    const QStringList projectArgs = userProject ? QStringList() : QStringList{"--project", strProject};
    const QByteArray old = LargeProject();

    // One save to the end gives the new file and the moment it shows.
    QVERIFY(WriteAll(strProject, old));
    qint64 nElapsedMs = 0;
    qint64 nSaveShownMs = -1;
    QVERIFY(Run(projectArgs, strFolder, -1, &nElapsedMs, &nSaveShownMs));
    const QByteArray saved = ReadAll(strProject);
    QVERIFY(saved.startsWith("<?xml"));
    QVERIFY(saved != old);
    QVERIFY(nSaveShownMs >= 0);

    const QStringList before = QDir(strFolder).entryList(QDir::Files);
    int nOld = 0;
    int nNew = 0;
    for (int i = 0; i < kRunKills + kSaveKills; ++i) {
        const int nKillAfterMs = i < kRunKills
                                     ? int(nElapsedMs * i / (kRunKills - 1))
                                     : int(qMax<qint64>(0, nSaveShownMs - kSaveKills + (i - kRunKills)));
        QVERIFY(WriteAll(strProject, old));
        QVERIFY2(Run(projectArgs, strFolder, nKillAfterMs), qPrintable(QString::number(nKillAfterMs)));
        const QByteArray now = ReadAll(strProject);
        QVERIFY2(now == old || now == saved,
                 qPrintable(QString("killed after %1 ms: %2 bytes").arg(nKillAfterMs).arg(now.size())));
        (now == old ? nOld : nNew) += 1;
        // Whatever a killed save leaves beside the project goes, so that each run starts alike.
        for (const QString& strName : QDir(strFolder).entryList(QDir::Files)) {
            if (!before.contains(strName))
                QVERIFY(QFile::remove(QDir(strFolder).filePath(strName)));
        }
    }
    qInfo("%d kills left the old file, %d the new one", nOld, nNew);
    QVERIFY(nOld > 0);
}

HOI_TEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"
