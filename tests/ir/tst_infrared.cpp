// Infrared: the code database and its three queries, the frame of a code byte for byte, and the link that
// carries frames to a device (against a scripted peer on 127.0.0.1).
#include "hoiirctrl/ircodedb.h"
#include "hoiirctrl/ircomm.h"
#include "hoiirctrl/irframe.h"
#include "scriptedpeer.h"
#include "testmain.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
using HoiTest::kShortMs;

// One row of ControlTable as the tests write it. The code is kept as hex text and turned into
// bytes only when the row is inserted.
struct T_Row
{
    const char* szCtrlId;
    const char* szKeyValue;
    // The first id, 3720772021, is above 2147483647, so it would not fit a signed 32-bit integer.
    qulonglong nIdCode;
    qulonglong nOperateCode;
    qulonglong nFrequenceCode;
    const char* szCodeHex;
};

// Rows in the order the table stores them: a second Power of TypeA comes last.
const T_Row kRows[] = {
    {"TypeA", "Power", 3720772021ULL, 1020, 38000, "706ca9"},
    {"TypeA", "Mute", 3720772021ULL, 3570, 38000, "c115df468d"},
    {"TypeB", "Power", 2420167705ULL, 1020, 36000, "a7739d"},
    {"TypeC", "Output", 1, 2, 3, ""},
    {"TypeA", "Power", 1, 64515, 1, "0edbee"},
};

// Writes kRows into a new SQLite file. Each SQL step runs only while bOk still holds, so the first
// failure skips the rest and makes the result false. CREATE TABLE fails if the table exists, so
// strFile must not hold a ControlTable yet.
bool WriteCodeDb(const QString& strFile)
{
    bool bOk = false;
    {
        // The connection gets a name of its own, so it does not take the place of Qt's default
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(strFile);
        bOk = db.open();
        QSqlQuery query(db);
        bOk = bOk &&
              query.exec("CREATE TABLE ControlTable (CtrlID TEXT, KeyValue TEXT, IDCode INTEGER, OperateCode "
                         "INTEGER, FrequenceCode INTEGER, ExecuteCode BLOB)");
        for (const T_Row& row : kRows) {
            bOk = bOk && query.prepare("INSERT INTO ControlTable VALUES(?, ?, ?, ?, ?, ?)");
            // Values are bound by position, so these six calls must keep the column order of
            // CREATE TABLE.
            query.addBindValue(row.szCtrlId);
            query.addBindValue(row.szKeyValue);
            query.addBindValue(row.nIdCode);
            query.addBindValue(row.nOperateCode);
            query.addBindValue(row.nFrequenceCode);
            query.addBindValue(QByteArray::fromHex(row.szCodeHex));
            bOk = bOk && query.exec();
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection that is being removed, and
    // warns that it is still in use otherwise. The inner block above ends the life of both first.
    QSqlDatabase::removeDatabase("setup");
    return bOk;
}

// A server that accepts nothing: once the kernel's queue of its port is full (the framework listens with a
// backlog of 50), a further connection attempt is left waiting.
class CBusyServer
{
public:
    // Port 0 lets the system choose a free port. The fillers only start connecting here, since
    // connectToHost() returns at once; WaitFull() must follow before the queue can be counted on
    // as full.
    CBusyServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        m_server.pauseAccepting();
        for (int i = 0; i < kFillers; ++i) {
            m_fillers.push_back(std::make_unique<QTcpSocket>());
            m_fillers.back()->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        }
    }
    // The kernel completes handshakes without the server accepting them, so a filler reaches
    // ConnectedState just by getting a place in the queue. qWaitFor() runs the event loop
    // meanwhile, which the sockets need to change state. Returns false if the places are not taken
    // within kShortMs.
    bool WaitFull()
    {
        return QTest::qWaitFor([this] { return ConnectedFillers() >= kQueueLength; }, kShortMs);
    }
    quint16 Port() const { return m_server.serverPort(); }
    // Accepting frees places in the queue, so that attempts left waiting can complete.
    void Resume() { m_server.resumeAccepting(); }

private:
    // On Linux a backlog of 50 admits 51 connections, one more than the number given.
    static constexpr int kQueueLength = 51;
    // More than the 51 places, so 29 fillers stay waiting. The number also has an upper bound:
    // after Resume() Qt takes 30 connections by default and stops, since nobody fetches them, and
    // 51 more fit the queue. That gives 81 places, just enough for 80 fillers and the link under
    // test.
    static constexpr int kFillers = 80;

    int ConnectedFillers() const
    {
        int nCount = 0;
        for (const auto& pSocket : m_fillers)
            nCount += pSocket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return nCount;
    }
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

// The server goes out of scope on return and stops listening, which leaves a port number where a
// connection is refused.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Reads four bytes at any offset, aligned or not. There is no bounds check, so nOffset + 4 must
// not exceed the size of the frame.
quint32 BigEndianAt(const QByteArray& frame, int nOffset)
{
    return qFromBigEndian<quint32>(frame.constData() + nOffset);
}
} // namespace

// Qt Test runs the slots in the order declared here, initTestCase() first, and calls a slot once
// for each row of its _data partner. The database file is written once and then only read, so the
// query tests do not depend on each other.
class TestInfrared : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void frameBytes_data();
    void frameBytes();
    void frameOfLongCode();

    void ctrlIds();
    void keyValues_data();
    void keyValues();
    void firstRowWins();
    void unknownPair_data();
    void unknownPair();
    void missingDatabase();
    void shippedDatabase();
    void databasesSideBySide();

    void framesInOrderThenClosed();
    void largeFramesArriveWhole();
    void refusedConnection();
    void connectTimeoutKeepsFrames();
    void connectRefusesAddress();

private:
    // Deletes the directory and the database in it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_strDbFile;
};

void TestInfrared::initTestCase()
{
    m_strDbFile = m_dir.filePath("codes.db");
    QVERIFY(WriteCodeDb(m_strDbFile));
}

// Both rows use the same three numbers, so only the code differs. With 10 bytes of code the total
// at offset 0 goes from 70 (0x46) to 80 (0x50), the length at offset 8 from 61 to 71, and the one
// at offset 65 from 4 to 14. The code starts at offset 69 and the check byte follows it.
void TestInfrared::frameBytes_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("empty code") << QByteArray()
                                << QByteArray::fromHex(
                                       "0000004600fd003d0000003d00001e010000000100000001000000000000000000"
                                       "00000849324300002dedd0000020000000ff0201ddc679b5000003fc00009470"
                                       "0000000416");
    QTest::newRow("10 bytes of code")
        << QByteArray::fromHex("8184608a9004aaba1fb3")
        << QByteArray::fromHex(
               "0000005000fd00470000004700001e01000000010000000100000000000000000000000849324300002ded"
               "d0000020000000ff0201ddc679b5000003fc000094700000000e8184608a9004aaba1fb3a1");
}

void TestInfrared::frameBytes()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, frame);
    // Compared as hex, so that a mismatch is printed readably.
    QCOMPARE(BuildIrFrame(3720772021U, 1020, 38000, code).toHex(), frame.toHex());
}

// The length fields of a long code, and a check byte over everything from offset 8.
void TestInfrared::frameOfLongCode()
{
    // 70000 is more than 65535, so the lengths checked below do not fit 16 bits.
    QByteArray code(70000, '\x5A');
    // An even number of equal bytes would cancel out in the XOR. With one byte changed, 69999
    // bytes of 0x5A leave 0x5A, and 0x01 makes it 0x5B, so the code does affect the check byte.
    code[0] = '\x01';
    const QByteArray frame = BuildIrFrame(1, 2, 3, code);
    QCOMPARE(frame.size(), 70070);
    QCOMPARE(BigEndianAt(frame, 0), 70070U);
    QCOMPARE(BigEndianAt(frame, 8), 70061U);
    QCOMPARE(BigEndianAt(frame, 65), 70004U);
    QCOMPARE(frame.mid(69, code.size()), code);
    char check = 0;
    // Starts behind the first eight bytes and stops before the last one, which is the check byte
    // itself.
    for (int i = 8; i < frame.size() - 1; ++i)
        check ^= frame.at(i);
    QCOMPARE(frame.back(), check);
}

void TestInfrared::ctrlIds()
{
    const CIrCodeDb codeDb(m_strDbFile);
    // TypeA has three rows but is expected once.
    QCOMPARE(codeDb.GetCtrlIds(), (QStringList{"TypeA", "TypeB", "TypeC"}));
}

void TestInfrared::keyValues_data()
{
    QTest::addColumn<QString>("ctrlId");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("every row, the second Power included") << "TypeA" << QStringList{"Power", "Mute", "Power"};
    QTest::newRow("one key") << "TypeB" << QStringList{"Power"};
    QTest::newRow("unknown type") << "TypeZ" << QStringList();
    QTest::newRow("case counts") << "typea" << QStringList();
    // Pasted into the SQL text, this name would make the condition true for every row. The empty
    // list shows that it is compared as a plain value.
    QTest::newRow("quote in the name") << "TypeA' or '1'='1" << QStringList();
}

void TestInfrared::keyValues()
{
    QFETCH(QString, ctrlId);
    QFETCH(QStringList, keys);
    QCOMPARE(CIrCodeDb(m_strDbFile).GetKeyValues(ctrlId), keys);
}

// TypeA with Power matches the first and the last row. The numbers and code expected are those of
// the first, 706ca9 and not 0edbee.
void TestInfrared::firstRowWins()
{
    const CIrCodeDb codeDb(m_strDbFile);
    quint32 nIdCode = 0;
    quint32 nOperateCode = 0;
    quint32 nFrequenceCode = 0;
    QByteArray code;
    QVERIFY(codeDb.GetIrCode("TypeA", "Power", nIdCode, nOperateCode, nFrequenceCode, code));
    QCOMPARE(nIdCode, 3720772021U);
    QCOMPARE(nOperateCode, 1020U);
    QCOMPARE(nFrequenceCode, 38000U);
    QCOMPARE(code, QByteArray::fromHex("706ca9"));
    QByteArray frame;
    // The overload that takes a database must give the same frame as the row's numbers passed by
    // hand.
    QVERIFY(BuildIrFrame(codeDb, "TypeC", "Output", frame));
    QCOMPARE(frame, BuildIrFrame(1, 2, 3, QByteArray()));
}

void TestInfrared::unknownPair_data()
{
    QTest::addColumn<QString>("ctrlId");
    QTest::addColumn<QString>("keyValue");
    QTest::newRow("unknown key") << "TypeB"
                                 << "Mute";
    QTest::newRow("unknown type") << "TypeZ"
                                  << "Power";
    QTest::newRow("key in another case") << "TypeA"
                                         << "power";
    QTest::newRow("quote in the key") << "TypeA"
                                      << "Power' or '1'='1";
}

void TestInfrared::unknownPair()
{
    QFETCH(QString, ctrlId);
    QFETCH(QString, keyValue);
    // Filled beforehand, to show that a failed lookup leaves the caller's frame as it was.
    QByteArray frame("untouched");
    QVERIFY(!BuildIrFrame(CIrCodeDb(m_strDbFile), ctrlId, keyValue, frame));
    QCOMPARE(frame, QByteArray("untouched"));
}

// A missing file gives nothing, and is not created.
void TestInfrared::missingDatabase()
{
    const QString strFile = m_dir.filePath("missing.db");
    const CIrCodeDb codeDb(strFile);
    QVERIFY(codeDb.GetCtrlIds().isEmpty());
    QVERIFY(codeDb.GetKeyValues("TypeA").isEmpty());
    QByteArray frame;
    QVERIFY(!BuildIrFrame(codeDb, "TypeA", "Power", frame));
    // Checked after the queries, because SQLite by default creates a missing file when it is
    // opened and used.
    QVERIFY(!QFile::exists(strFile));
}

// The database built from data/ircodes.sql beside the test program.
void TestInfrared::shippedDatabase()
{
    const CIrCodeDb codeDb;
    QVERIFY(codeDb.GetCtrlIds().contains("Velmora_TV_LX40"));
    const QStringList keys = codeDb.GetKeyValues("Velmora_TV_LX40");
    QCOMPARE(keys.size(), 51);
    // 51 keys but 50 different ones: one key is stored twice, and GetKeyValues() must keep both.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 50);
    QByteArray frame;
    QVERIFY(BuildIrFrame(codeDb, "Velmora_TV_LX40", "Power", frame));
    // Offset 57 holds the operate code.
    QCOMPARE(BigEndianAt(frame, 57), 1020U);
    QVERIFY(BuildIrFrame(codeDb, "Tessaly_Sound_Bar_S3", "Output", frame));
    // 70 bytes is the length without any code: 69 bytes before it and the check byte.
    QCOMPARE(frame.size(), 70);
}

// Two objects on different files are alive together. The first is asked again after the second, to
// show that using one does not redirect the other.
void TestInfrared::databasesSideBySide()
{
    const CIrCodeDb testDb(m_strDbFile);
    const CIrCodeDb shippedDb;
    QCOMPARE(testDb.GetKeyValues("TypeB"), QStringList{"Power"});
    QVERIFY(shippedDb.GetKeyValues("TypeB").isEmpty());
    QCOMPARE(testDb.GetKeyValues("TypeB"), QStringList{"Power"});
}

// Frames pushed while the link connects go out in order; then the link closes itself and reports once.
void TestInfrared::framesInOrderThenClosed()
{
    HoiTest::CScriptedPeer peer;
    CIrComm link("127.0.0.1", peer.Port());
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QSignalSpy connected(&link, &CIrComm::OnConnected);
    const QByteArray first = BuildIrFrame(1, 2, 3, "first");
    const QByteArray second = BuildIrFrame(4, 5, 6, QByteArray());
    QVERIFY(link.PushFrame(first));
    QVERIFY(link.PushFrame(second));
    QVERIFY(link.Connect());
    // The first call returns before the connection is up, and a second one in that state is turned
    // down.
    QVERIFY(!link.Connect());
    // 75 bytes for the five-letter code and 70 for the empty one, 145 in all.
    QCOMPARE(peer.WaitAndTake(first.size() + second.size()), first + second);
    // The result may have come in while the peer was waiting for its bytes. QSignalSpy::wait()
    // would then wait for another signal, so the count is polled instead.
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_SUCCEED);
    QCOMPARE(connected.count(), 1);
    QVERIFY(peer.WaitForDisconnected());
    QVERIFY(!link.IsConnected());
    // Counted again after the disconnect, which must not add a second report.
    QCOMPARE(results.count(), 1);
}

// Each frame has 3145728 bytes of code and 70 around it, so 9437394 bytes are expected in all. A
// different letter in each frame makes mixed or misplaced parts show up in the comparison.
void TestInfrared::largeFramesArriveWhole()
{
    HoiTest::CScriptedPeer peer;
    CIrComm link("127.0.0.1", peer.Port());
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QByteArray expected;
    for (char ch : {'a', 'b', 'c'}) {
        const QByteArray frame = BuildIrFrame(1, 2, 3, QByteArray(3 * 1024 * 1024, ch));
        expected += frame;
        QVERIFY(link.PushFrame(frame));
    }
    QVERIFY(link.Connect());
    QCOMPARE(peer.WaitAndTake(expected.size(), HoiTest::kMediumMs), expected);
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_SUCCEED);
}

void TestInfrared::refusedConnection()
{
    CIrComm link("127.0.0.1", ClosedPort());
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QVERIFY(link.PushFrame(BuildIrFrame(1, 2, 3, "x")));
    QVERIFY(link.Connect());
    // wait() only sees signals emitted from now on, so this also requires that Connect() does not
    // report the failure before it returns.
    QVERIFY(results.wait(kShortMs));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_FAILED);
}

// No connection in time: the link reports E_CR_CONNECT_TIMEOUT and keeps its frames, which go out when the
// connection does come up.
void TestInfrared::connectTimeoutKeepsFrames()
{
    CBusyServer server;
    // The queue has to be full before the link starts, or the link itself could get a place and
    // connect.
    QVERIFY(server.WaitFull());
    CIrComm link("127.0.0.1", server.Port());
    link.SetConnectTimeout(300);
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QVERIFY(link.PushFrame(BuildIrFrame(1, 2, 3, "x")));
    QVERIFY(link.Connect());
    QVERIFY(results.wait(kShortMs));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_CONNECT_TIMEOUT);
    server.Resume();
    // Neither Connect() nor PushFrame() is called again: the attempt that was reported as timed
    // out goes on, and its success comes as a second result.
    QVERIFY(results.wait(HoiTest::kMediumMs));
    QCOMPARE(results.count(), 2);
    QCOMPARE(results.at(1).at(0).value<E_CommResult>(), E_CR_SUCCEED);
}

// A host name instead of a numeric address makes Connect() return false at once.
void TestInfrared::connectRefusesAddress()
{
    CIrComm link("matrix-tx.local", 10000);
    QVERIFY(!link.Connect());
    QVERIFY(!link.IsConnected());
}

HOI_TEST_GUILESS_MAIN(TestInfrared)
#include "tst_infrared.moc"
