// The device object over a telnet session with a device the test plays on 127.0.0.1: how refused logins
// and commands the device does not have end an operation, and what the manager logs of received text.
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidevmgr.h"
#include "scriptedpeer.h"
#include "testmain.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
constexpr int kRetryMs = 500;
constexpr int kReplyTimeoutMs = 1000;
const QString kName = "Zed RX-0a1b2c3d4e5f";

E_CommResult ResultAt(const QSignalSpy& spy, int nIndex)
{
    return spy.at(nIndex).at(2).value<E_CommResult>();
}
} // namespace

class TestDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedLoginEndsOperation();
    void unknownCommandEndsOperation_data();
    void unknownCommandEndsOperation();
    void failedOperationLeavesNothingBehind_data();
    void failedOperationLeavesNothingBehind();
    void recvLogLine_data();
    void recvLogLine();
    void junkStreamLoggedOnce();

private:
    // A decoder registered with the manager, whose channel connects to the peer.
    CHOIDev* MakeDev();
    // The login dialogue up to the first prompt, on the peer's current connection.
    bool LogIn();
    // Bytes of received text the manager's log lines account for (their count, or their whole text).
    int LoggedRecvBytes() const;

    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    std::unique_ptr<CScriptedPeer> m_pPeer;
    QStringList m_devLog;
    QStringList m_mgrLog;
};

void TestDeviceSession::initTestCase()
{
    QVERIFY(m_mgr.LoadProducts(WriteTempFile(
        m_dir, "config.xml", "<hoiprod><product id=\"ZRX\" name=\"Zed RX\" type=\"rx\"/></hoiprod>")));
    m_mgr.DevFactory().Options().nConnectRetryMs = kRetryMs;
    m_mgr.DevFactory().Options().nReplyTimeoutMs = kReplyTimeoutMs;
    connect(&m_mgr, &CHOIDevMgr::OnProgressLog, this,
            [this](const QString& strLine) { m_mgrLog << strLine.section(" - ", 1); });
}

void TestDeviceSession::init()
{
    m_pPeer = std::make_unique<CScriptedPeer>();
    QVERIFY(m_pPeer->IsListening());
    m_mgr.DevFactory().Options().nTelnetPort = m_pPeer->Port();
    m_devLog.clear();
    m_mgrLog.clear();
}

void TestDeviceSession::cleanup()
{
    m_mgr.ClearAll();
    m_pPeer.reset();
}

CHOIDev* TestDeviceSession::MakeDev()
{
    auto* pDev = m_mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    pDev->SetHostName("ZRX-0a1b2c3d4e5f", true);
    pDev->SetIpAddr("127.0.0.1");
    m_mgr.AddImportedDevice(pDev);
    connect(pDev, &CHOIDev::OnProgressLog, this, [this](const QString& strLine) { m_devLog << strLine; });
    return pDev;
}

bool TestDeviceSession::LogIn()
{
    m_pPeer->Send("login: ");
    if (m_pPeer->WaitAndTakeLine() != "root\r\n")
        return false;
    m_pPeer->Send("root\r\n/ # ");
    return true;
}

int TestDeviceSession::LoggedRecvBytes() const
{
    static const QRegularExpression re("recv data \\[(.*)\\](?: \\((\\d+) bytes\\))?$");
    int nBytes = 0;
    for (const QString& strLine : m_mgrLog) {
        const QRegularExpressionMatch match = re.match(strLine);
        if (match.hasMatch())
            nBytes += match.captured(2).isEmpty() ? match.captured(1).size() : match.captured(2).toInt();
    }
    return nBytes;
}

// A device that answers every login with another login prompt: each attempt fails at its second prompt,
// the operation ends once after the last attempt, and prompting on gets nothing more.
void TestDeviceSession::refusedLoginEndsOperation()
{
    CHOIDev* pDev = MakeDev();
    QSignalSpy completed(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->SetOsd(true));
    for (int nAttempt = 1; nAttempt <= CHOIDev::kMaxConnectCount; ++nAttempt) {
        QVERIFY(m_pPeer->WaitForConnections(nAttempt));
        m_pPeer->Send("login: ");
        QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("root\r\n"));
        m_pPeer->Send("root\r\nPassword: ");
        QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("\r\n"));
        m_pPeer->Send("\r\nLogin incorrect\r\n\r\nlogin: ");
    }
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(ResultAt(completed, 0), E_CR_FAILED);
    for (int i = 0; i < 3; ++i)
        m_pPeer->Send("\r\nlogin: ");
    // Longer than the login's deadline and a retry: neither may report again.
    QVERIFY(!completed.wait(kReplyTimeoutMs + kRetryMs));
    QCOMPARE(m_pPeer->TakeReceived(), QByteArray());
    QCOMPARE(m_pPeer->ConnectionCount(), CHOIDev::kMaxConnectCount);
    QCOMPARE(m_devLog.count(QString("Device('%1') refuses the login.").arg(kName)),
             CHOIDev::kMaxConnectCount);
}

void TestDeviceSession::unknownCommandEndsOperation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("shell") << QByteArray("sh: param: not found") << true;
    QTest::newRow("login shell") << QByteArray("-sh: param: not found") << true;
    QTest::newRow("output of the command") << QByteArray("param: value not found") << false;
}

// A command the device does not have fails the operation, once and with a log line naming it, after the
// rest of its commands; the device does not reconnect to try the same commands again, and its next
// operation starts afresh.
void TestDeviceSession::unknownCommandEndsOperation()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, unknown);
    CHOIDev* pDev = MakeDev();
    QSignalSpy completed(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->SetParam("scene", "Hall", true));
    QVERIFY(pDev->SendEvent("e_x"));
    QVERIFY(m_pPeer->WaitForConnections(1));
    QVERIFY(LogIn());
    QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("param s 1 scene Hall\r\n"));
    m_pPeer->Send("param s 1 scene Hall\r\n" + answer + "\r\n/ # ");
    QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("e 1 e_x\r\n"));
    m_pPeer->Send("e 1 e_x\r\n/ # ");
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(ResultAt(completed, 0), unknown ? E_CR_FAILED : E_CR_SUCCEED);
    QCOMPARE(
        m_devLog.count(QString("Device('%1') does not know the command 'param s 1 scene Hall'.").arg(kName)),
        unknown ? 1 : 0);
    QVERIFY(!completed.wait(2 * kRetryMs));
    QCOMPARE(m_pPeer->ConnectionCount(), 1);
    QCOMPARE(m_pPeer->TakeReceived(), QByteArray());

    QVERIFY(pDev->SetOsd(true));
    QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("osd_on.sh 1 462929\r\n"));
    m_pPeer->Send("osd_on.sh 1 462929\r\n/ # ");
    QTRY_COMPARE(completed.count(), 2);
    QCOMPARE(ResultAt(completed, 1), E_CR_SUCCEED);
}

void TestDeviceSession::failedOperationLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("refuseLogin"); // else the connection breaks while the command is in flight
    QTest::newRow("login refused") << true;
    QTest::newRow("connection lost") << false;
}

// An operation that fails on every attempt is over: the next operation logs in afresh and sends its own
// command alone, not the failed one before it (which could be a reboot).
void TestDeviceSession::failedOperationLeavesNothingBehind()
{
    QFETCH(bool, refuseLogin);
    CHOIDev* pDev = MakeDev();
    QSignalSpy completed(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->SetOsd(true));
    for (int nAttempt = 1; nAttempt <= CHOIDev::kMaxConnectCount; ++nAttempt) {
        QVERIFY(m_pPeer->WaitForConnections(nAttempt));
        if (refuseLogin) {
            m_pPeer->Send("login: ");
            QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("root\r\n"));
            m_pPeer->Send("root\r\nincorrect password");
        } else {
            QVERIFY(LogIn());
            QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("osd_on.sh 1 462929\r\n"));
            m_pPeer->Drop();
        }
    }
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(ResultAt(completed, 0), E_CR_FAILED);

    QVERIFY(pDev->SetOsd(false));
    QVERIFY(m_pPeer->WaitForConnections(CHOIDev::kMaxConnectCount + 1));
    QVERIFY(LogIn());
    QCOMPARE(m_pPeer->WaitAndTakeLine(), QByteArray("osd_off.sh 1 0\r\n"));
    m_pPeer->Send("osd_off.sh 1 0\r\n/ # ");
    QTRY_COMPARE(completed.count(), 2);
    QCOMPARE(ResultAt(completed, 1), E_CR_SUCCEED);
    QCOMPARE(m_pPeer->TakeReceived(), QByteArray());
}

void TestDeviceSession::recvLogLine_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a prompt") << QByteArray("/ # ") << "[/ # ]";
    QTest::newRow("256 bytes") << QByteArray(256, 'a') << "[" + QString(256, 'a') + "]";
    QTest::newRow("257 bytes") << QByteArray(257, 'a') << "[" + QString(256, 'a') + "...] (257 bytes)";
    QTest::newRow("a character across the cut") << QByteArray(255, 'a') + "\xC3\xBC" + "b"
                                                << "[" + QString(255, 'a') + "...] (258 bytes)";
    QTest::newRow("1 MB") << QByteArray(1024 * 1024, 'x') << "[" + QString(256, 'x') + "...] (1048576 bytes)";
    QTest::newRow("product names") << QByteArray("ZRX-0a1b: ok") << "[Zed RX-0a1b: ok]";
}

// Received text is logged as it came, up to 256 bytes; a longer chunk shows its start and its size.
void TestDeviceSession::recvLogLine()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, logged);
    CHOIDev* pDev = MakeDev();
    emit pDev->OnRecvData(data);
    QCOMPARE(m_mgrLog, QStringList{QString("Device('%1') recv data %2").arg(kName, logged)});
}

// A device that streams text without line ends: the log accounts for every byte once, in short lines,
// and the channel keeps no more than an overlong line's worth of it.
void TestDeviceSession::junkStreamLoggedOnce()
{
    constexpr int kWrites = 256;
    constexpr int kWriteBytes = 600;
    CHOIDev* pDev = MakeDev();
    QSignalSpy completed(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->ConnectToDev());
    QVERIFY(m_pPeer->WaitForConnections(1));
    QVERIFY(LogIn());
    QTRY_COMPARE(completed.count(), 1);
    m_mgrLog.clear();
    QLoggingCategory::setFilterRules("hoi.comm.warning=false");
    for (int i = 0; i < kWrites; ++i)
        m_pPeer->Send(QByteArray(kWriteBytes, char('a' + i % 26)));
    QTRY_COMPARE_WITH_TIMEOUT(LoggedRecvBytes(), kWrites * kWriteBytes, kMediumMs);
    QLoggingCategory::setFilterRules(QString());
    for (const QString& strLine : qAsConst(m_mgrLog))
        QVERIFY2(strLine.size() < 256 + 80, qPrintable(strLine.left(100)));
    QVERIFY(pDev->GetComm()->RecvBufferSize() < 1024);
}

HOI_TEST_GUILESS_MAIN(TestDeviceSession)
#include "tst_devicesession.moc"
