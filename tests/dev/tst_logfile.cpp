// The operation log's files: written a second after the first line and at the end, one file a day and
// a next file at its size, the oldest files going first, and the device traffic only when asked for.
#include "hoidev/logfilewriter.h"
#include "hoidev/operationlog.h"
#include "mgrfixture.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {
const QDate kToday(2027, 3, 14);

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& strPath, qint64 nBytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(int(nBytes), 'x')) == nBytes;
}

QStringList FileNames(const QString& strFolder)
{
    QStringList listNames;
    for (const CLogFolder::T_File& file : CLogFolder(strFolder).Files())
        listNames << QFileInfo(file.strPath).fileName();
    return listNames;
}
} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void writtenWithinASecondAndAtTheEnd();
    void nextFileAtItsSize();
    void fileOfEachDay();
    void oldestGoFirst_data();
    void oldestGoFirst();
    void trafficOnlyWhenAsked_data();
    void trafficOnlyWhenAsked();
};

void TestLogFile::writtenWithinASecondAndAtTheEnd()
{
    QTemporaryDir dir;
    const QString strFile = CLogFolder(dir.path()).FilePath(kToday, 1);
    auto pWriter = std::make_unique<CLogFileWriter>(dir.path());
    pWriter->Append(kToday, "first");
    pWriter->Append(kToday, "second");
    // Nothing is written at once: the lines of a busy second go out together.
    QVERIFY(!QFileInfo::exists(strFile));
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(strFile), QByteArray("first\nsecond\n"), 3 * CLogFileWriter::kFlushMs);
    pWriter->Append(kToday, "last");
    pWriter.reset();
    QCOMPARE(ReadAll(strFile), QByteArray("first\nsecond\nlast\n"));
    // A later run goes on in the same file.
    CLogFileWriter writer(dir.path());
    writer.Append(kToday, "next run");
    writer.Flush();
    QCOMPARE(ReadAll(strFile), QByteArray("first\nsecond\nlast\nnext run\n"));
}

// Lines are never cut; one longer than a whole file gets a file of its own.
void TestLogFile::nextFileAtItsSize()
{
    QTemporaryDir dir;
    CLogFileWriter writer(dir.path());
    writer.SetMaxBytes(20, 1000);
    const QByteArray longLine(25, 'L');
    for (const QByteArray& line :
         {QByteArray("line 1"), QByteArray("line 2"), QByteArray("line 3"), longLine, QByteArray("line 4")})
        writer.Append(kToday, line);
    writer.Flush();
    writer.Append(kToday, "line 5");
    writer.Flush();
    QCOMPARE(FileNames(dir.path()), QStringList({"hoi-2027-03-14.log", "hoi-2027-03-14.2.log",
                                                 "hoi-2027-03-14.3.log", "hoi-2027-03-14.4.log"}));
    const CLogFolder folder(dir.path());
    QCOMPARE(ReadAll(folder.FilePath(kToday, 1)), QByteArray("line 1\nline 2\n"));
    QCOMPARE(ReadAll(folder.FilePath(kToday, 2)), QByteArray("line 3\n"));
    QCOMPARE(ReadAll(folder.FilePath(kToday, 3)), longLine + "\n");
    QCOMPARE(ReadAll(folder.FilePath(kToday, 4)), QByteArray("line 4\nline 5\n"));
}

void TestLogFile::fileOfEachDay()
{
    QTemporaryDir dir;
    CLogFileWriter writer(dir.path());
    writer.Append(kToday.addDays(-1), "before midnight");
    writer.Append(kToday, "after midnight");
    writer.Flush();
    const CLogFolder folder(dir.path());
    QCOMPARE(ReadAll(folder.FilePath(kToday.addDays(-1), 1)), QByteArray("before midnight\n"));
    QCOMPARE(ReadAll(folder.FilePath(kToday, 1)), QByteArray("after midnight\n"));
}

// Files there before the first line: those of the days before the last 14 go, then the oldest until the
// folder, with room for the file being written to grow to its size, holds no more than its total.
void TestLogFile::oldestGoFirst_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("nBytesEach");
    QTest::addColumn<QStringList>("kept");
    const QString strToday = "hoi-2027-03-14.log";
    QTest::newRow("by age") << QStringList{"hoi-2027-02-28.log", "hoi-2027-02-28.2.log", "hoi-2027-03-01.log",
                                           "notes.txt"}
                            << 10 << QStringList{"hoi-2027-03-01.log", strToday};
    QTest::newRow("by size") << QStringList{"hoi-2027-03-11.log", "hoi-2027-03-12.log",
                                            "hoi-2027-03-12.2.log", "hoi-2027-03-13.log", "notes.txt"}
                             << 150 << QStringList{"hoi-2027-03-12.2.log", "hoi-2027-03-13.log", strToday};
}

void TestLogFile::oldestGoFirst()
{
    QFETCH(QStringList, files);
    QFETCH(int, nBytesEach);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    for (const QString& strName : files)
        QVERIFY(WriteBytes(dir.filePath(strName), nBytesEach));
    CLogFileWriter writer(dir.path());
    writer.SetMaxBytes(100, 400);
    writer.Append(kToday, "today");
    writer.Flush();
    QCOMPARE(FileNames(dir.path()), kept);
    // Files that are not the log's stay.
    QVERIFY(QFileInfo::exists(dir.filePath("notes.txt")));
}

void TestLogFile::trafficOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("bTraffic");
    QTest::newRow("log_traffic=0") << false;
    QTest::newRow("log_traffic=1") << true;
}

// Nobody listens to the manager here: the files alone make the lines wanted.
void TestLogFile::trafficOnlyWhenAsked()
{
    QFETCH(bool, bTraffic);
    CMgrFixture fx;
    QVERIFY(fx.IsValid());
    QTemporaryDir dir;
    COperationLog& log = fx.Mgr().Log();
    log.KeepOnDisk(dir.path(), bTraffic);
    std::unique_ptr<CHOIDev> pDev(fx.MakeDev("TA-1"));
    fx.Mgr().EmitProgressLog("Scene('S') is applied.\r\n");
    log.WriteSent(*pDev, "e_reconnect", true);
    log.WriteReceived(*pDev, "/ # ");
    log.FileWriter()->Flush();
    const QVector<CLogFolder::T_File> vecFiles = CLogFolder(dir.path()).Files();
    QCOMPARE(vecFiles.size(), 1);
    const QStringList listLines = QString::fromUtf8(ReadAll(vecFiles.first().strPath)).split('\n');
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ");
    QVERIFY(stamp.match(listLines.first()).hasMatch());
    // Escaped as in the panel.
    QVERIFY(listLines.first().endsWith(" - Scene('S') is applied.\\r\\n"));
    const QStringList listTraffic = listLines.filter("Device('TA-1')");
    QCOMPARE(listTraffic.size(), bTraffic ? 2 : 0);
    if (bTraffic) {
        QVERIFY(listTraffic.at(0).endsWith(" - Device('TA-1') send data succeed [e_reconnect]"));
        QVERIFY(listTraffic.at(1).endsWith(" - Device('TA-1') recv data [/ # ]"));
    }
}

HOI_TEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
