// Devices that send what no device should: megabytes without a prompt, one byte a second, binary junk,
// during the login or while a command waits for its prompt. The device object on 127.0.0.1 keeps a
// bounded receive buffer and ends the operation once, with the reply time-out, however long the stream;
// the manager's log takes a bounded number of lines of it.
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "testmain.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
constexpr int kAttempts = 2;
constexpr int kStreamBytes = 8 * 1024 * 1024;
// At least 512 reads of the console's socket: several times what the log limiter lets through in the
// seconds the stream takes.
constexpr int kLongStreamBytes = 32 * 1024 * 1024;
// Far more at a time than the console takes in from one read; what it has not taken in waits in the
// peer's socket.
constexpr int kChunkBytes = 512 * 1024;
constexpr int kMaxUnsentBytes = 4 * kChunkBytes;
// What the console may hold of a stream at once: one read of its socket and an unterminated tail.
constexpr int kReadBytes = int(CTelnetComm::kReadBufferBytes);
constexpr int kTailBytes = 1024;
constexpr int kTrickleMs = 1000;
constexpr int kRetryMs = 500;

enum E_Stream
{
    E_ST_TEXT,   // text without a line end
    E_ST_LINES,  // short lines, none a prompt
    E_ST_JUNK,   // random bytes, telnet commands and zero bytes among them
    E_ST_TRICKLE // one byte a second
};

QByteArray Chunk(E_Stream eStream, QRandomGenerator& random)
{
    switch (eStream) {
    case E_ST_TEXT:
        return QByteArray(kChunkBytes, 'x');
    case E_ST_LINES:
        return QByteArray("no prompt here\r\n").repeated(kChunkBytes / 16);
    case E_ST_JUNK: {
        QByteArray junk(kChunkBytes, Qt::Uninitialized);
        // Without '#': a chunk that happened to end in "# " would be a prompt.
        for (char& ch : junk)
            ch = char(random.bounded(256));
        return junk.replace('#', '$');
    }
    case E_ST_TRICKLE:
        return "#";
    }
    return QByteArray();
}

// A device on 127.0.0.1, on a port the system picks. Each connection logs in as a device does (unless
// the stream starts at once) and then, when the first command line arrives, sends its stream of
// nStreamBytes and never a prompt.
class CHostilePeer : public QObject
{
public:
    CHostilePeer(E_Stream eStream, bool bDuringLogin, int nStreamBytes = kStreamBytes)
        : m_eStream(eStream), m_bDuringLogin(bDuringLogin), m_nStreamBytes(nStreamBytes)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &CHostilePeer::slotOnNewConnection);
        connect(&m_timer, &QTimer::timeout, this, &CHostilePeer::SendMore);
        m_server.listen(QHostAddress::LocalHost);
    }

    quint16 Port() const { return m_server.serverPort(); }
    int Connections() const { return m_nConnections; }
    // The whole stream of the current connection has gone out of the peer's socket.
    bool SentAll() const { return m_nSent >= m_nStreamBytes && m_pClient && m_pClient->bytesToWrite() == 0; }

private:
    void slotOnNewConnection()
    {
        while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
            connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
            ++m_nConnections;
            m_pClient = pSocket;
            m_nSent = 0;
            m_timer.stop();
            if (m_bDuringLogin) {
                StartStream();
                continue;
            }
            connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { Answer(pSocket); });
            pSocket->write("login: ");
        }
    }

    // The login, then the stream in place of the first command's output.
    void Answer(QTcpSocket* pSocket)
    {
        while (pSocket == m_pClient && pSocket->canReadLine()) {
            const QByteArray line = pSocket->readLine();
            if (line == "root\r\n")
                pSocket->write("root\r\n/ # ");
            else if (!m_timer.isActive())
                StartStream();
        }
    }

    void StartStream()
    {
        m_timer.start(m_eStream == E_ST_TRICKLE ? kTrickleMs : 0);
        SendMore();
    }

    void SendMore()
    {
        if (!m_pClient || m_pClient->state() != QAbstractSocket::ConnectedState ||
            m_nSent >= m_nStreamBytes) {
            m_timer.stop();
            return;
        }
        if (m_pClient->bytesToWrite() > kMaxUnsentBytes)
            return;
        const QByteArray chunk = Chunk(m_eStream, m_random);
        m_pClient->write(chunk);
        m_nSent += chunk.size();
    }

    E_Stream m_eStream;
    bool m_bDuringLogin;
    int m_nStreamBytes;
    QTcpServer m_server;
    QTimer m_timer;
    QPointer<QTcpSocket> m_pClient;
    QRandomGenerator m_random{4711};
    int m_nConnections = 0;
    int m_nSent = 0;
};
} // namespace

Q_DECLARE_METATYPE(E_Stream)

class TestHostilePeer : public QObject
{
    Q_OBJECT

private slots:
    void streamEndsInTimeout_data();
    void streamEndsInTimeout();
    void streamLogBounded_data();
    void streamLogBounded();
};

void TestHostilePeer::streamEndsInTimeout_data()
{
    QTest::addColumn<E_Stream>("stream");
    QTest::addColumn<bool>("duringLogin");
    QTest::addColumn<int>("replyTimeoutMs");
    QTest::newRow("megabytes of text, login") << E_ST_TEXT << true << 1000;
    QTest::newRow("megabytes of text, command") << E_ST_TEXT << false << 1000;
    QTest::newRow("megabytes of lines, command") << E_ST_LINES << false << 1000;
    QTest::newRow("binary junk, login") << E_ST_JUNK << true << 1000;
    QTest::newRow("binary junk, command") << E_ST_JUNK << false << 1000;
    // Every attempt sees a byte or two: they do not hold the time-out off.
    QTest::newRow("one byte a second, login") << E_ST_TRICKLE << true << 1200;
    QTest::newRow("one byte a second, command") << E_ST_TRICKLE << false << 1200;
}

void TestHostilePeer::streamEndsInTimeout()
{
    QFETCH(E_Stream, stream);
    QFETCH(bool, duringLogin);
    QFETCH(int, replyTimeoutMs);
    CHostilePeer peer(stream, duringLogin);
    QVERIFY(peer.Port() != 0);
    CHOIDevMgr mgr;
    mgr.DevFactory().Options().nTelnetPort = peer.Port();
    mgr.DevFactory().Options().nReplyTimeoutMs = replyTimeoutMs;
    mgr.DevFactory().Options().nConnectRetryMs = kRetryMs;
    // The overlong text is reported once for every chunk; the stream is its point.
    QLoggingCategory::setFilterRules("hoi.comm.warning=false");
    const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });

    const std::unique_ptr<CHOIDev> pDev(mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false));
    CHOIDev& dev = *pDev;
    dev.SetHostName("ZRX200-0a0000000001", true);
    dev.SetIpAddr("127.0.0.1");
    dev.SetMaxConnectCount(kAttempts);
    qint64 nReceived = 0;
    int nLargestBuffer = 0;
    connect(&dev, &CHOIDev::OnRecvData, this, [&](const QByteArray& data) {
        nReceived += data.size();
        // Seen while the chunk is being handled: the tail kept from before and the chunk itself.
        nLargestBuffer = qMax(nLargestBuffer, dev.GetComm()->RecvBufferSize());
    });
    QSignalSpy completed(&dev, &CHOIDev::OnCmdCompleted);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(dev.SetOsd(true));
    QVERIFY(completed.wait(kAttempts * replyTimeoutMs + kMediumMs));
    const qint64 nElapsedMs = clock.elapsed();

    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(2).value<E_CommResult>(), E_CR_TIMEOUT);
    QCOMPARE(peer.Connections(), kAttempts);
    QVERIFY2(nElapsedMs < kAttempts * (replyTimeoutMs + 1000), qPrintable(QString::number(nElapsedMs)));
    QVERIFY2(nLargestBuffer <= kReadBytes + kTailBytes, qPrintable(QString::number(nLargestBuffer)));
    QVERIFY(dev.GetComm()->RecvBufferSize() < kTailBytes);
    if (stream != E_ST_TRICKLE)
        QVERIFY2(nReceived >= 1024 * 1024, qPrintable(QString::number(nReceived)));
    // Longer than a retry: no attempt is left to report again.
    QVERIFY(!completed.wait(kRetryMs + 100));
}

void TestHostilePeer::streamLogBounded_data()
{
    QTest::addColumn<E_Stream>("stream");
    QTest::newRow("text without a line end") << E_ST_TEXT;
    QTest::newRow("binary junk") << E_ST_JUNK;
}

// The manager logs a burst of the device's chunks, then a few a second, and reports the chunks it held
// back in summary lines: every chunk is a line or counted in a summary, once.
void TestHostilePeer::streamLogBounded()
{
    QFETCH(E_Stream, stream);
    CHostilePeer peer(stream, true, kLongStreamBytes);
    QVERIFY(peer.Port() != 0);
    CHOIDevMgr mgr;
    mgr.DevFactory().Options().nTelnetPort = peer.Port();
    // The whole stream comes within one connection.
    mgr.DevFactory().Options().nReplyTimeoutMs = kLongMs;
    QLoggingCategory::setFilterRules("hoi.comm.warning=false");
    const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });

    auto* pDev = mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    pDev->SetHostName("ZRX200-0a0000000001", true);
    pDev->SetIpAddr("127.0.0.1");
    mgr.AddImportedDevice(pDev);
    QStringList listLog;
    connect(&mgr, &CHOIDevMgr::OnProgressLog, this,
            [&listLog](const QString& strLine) { listLog << strLine.section(" - ", 1); });
    qint64 nReceived = 0;
    int nChunks = 0;
    connect(pDev, &CHOIDev::OnRecvData, this, [&](const QByteArray& data) {
        nReceived += data.size();
        ++nChunks;
    });
    const QString strSource = QString("Device('%1') recv data").arg(pDev->GetName());
    const QRegularExpression reSummary("^" + QRegularExpression::escape(strSource) +
                                       ": (\\d+) similar lines suppressed$");
    auto countLines = [&] {
        int nLines = 0;
        int nHeldBack = 0;
        for (const QString& strLine : qAsConst(listLog)) {
            const QRegularExpressionMatch match = reSummary.match(strLine);
            nHeldBack += match.hasMatch() ? match.captured(1).toInt() : 0;
            nLines += strLine.startsWith(strSource + " [") ? 1 : 0;
        }
        return std::make_pair(nLines, nHeldBack);
    };
    QElapsedTimer clock;
    clock.start();
    QVERIFY(pDev->SetOsd(true));
    // Zero bytes and telnet commands of the junk are not handed on, and some of the stream may still be
    // on its way.
    QTRY_VERIFY_WITH_TIMEOUT(peer.SentAll() && nReceived >= kLongStreamBytes / 2, kLongMs);
    QTRY_COMPARE_WITH_TIMEOUT(countLines().first + countLines().second, nChunks, kMediumMs);
    const qint64 nElapsedMs = clock.elapsed();

    const auto [nLines, nHeldBack] = countLines();
    const int nTicks = int(nElapsedMs / CLogRateLimiter::kTickMs) + 1;
    const int nBound = CLogRateLimiter::kBurstLines + nTicks * CLogRateLimiter::kLinesPerTick;
    QVERIFY2(nLines <= nBound, qPrintable(QString("%1 lines in %2 ms").arg(nLines).arg(nElapsedMs)));
    QVERIFY2(nHeldBack > 0, qPrintable(QString("%1 chunks").arg(nChunks)));
    QVERIFY(listLog.filter(reSummary).size() <= nTicks + 1);
    // The connection's own lines besides: connecting, connected, the operation's end.
    constexpr int kConnectionLines = 10;
    QVERIFY2(listLog.size() <= nBound + nTicks + 1 + kConnectionLines,
             qPrintable(QString::number(listLog.size())));
}

HOI_TEST_GUILESS_MAIN(TestHostilePeer)
#include "tst_hostilepeer.moc"
