// The command channel's TCP stream against a local server: how a connect ends, the data both ways in
// bounded reads, the peer's close, and an abort that says nothing.
#include "hoicomm/tcpstream.h"
#include "testmain.h"
#include "testsupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using HoiTest::kShortMs;

class TestTcpStream : public QObject
{
    Q_OBJECT

private slots:
    void failedConnect_data();
    void failedConnect();
    void exchange();
    void abortIsSilent();
};

namespace {
// A port of 127.0.0.1 where nothing listens.
quint16 ClosedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}
// A stream with its signals watched, and a server on 127.0.0.1 for it to connect to.
struct T_WatchedStream
{
    explicit T_WatchedStream(int nReadBytes) : stream(nReadBytes) {}

    QTcpServer server;
    CTcpStream stream;
    QSignalSpy connected{&stream, &CTcpStream::OnConnected};
    QSignalSpy disconnected{&stream, &CTcpStream::OnDisconnected};
    QSignalSpy errors{&stream, &CTcpStream::OnError};
};

// Whatever is due now or in the next turn of the loop (a deferred report) has happened afterwards.
void RunPendingEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

// The outcome of a connect always comes from the event loop, once, also when the system refuses the
// attempt at once (a broadcast address cannot take a TCP connection).
void TestTcpStream::failedConnect_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused by the peer") << "127.0.0.1" << true;
    QTest::newRow("refused at once by the system") << "255.255.255.255" << false;
}

void TestTcpStream::failedConnect()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    const quint16 nPort = ClosedPort();
    QVERIFY(nPort != 0);
    T_WatchedStream watched(1024);
    CTcpStream& stream = watched.stream;
    QSignalSpy& errors = watched.errors;
    stream.ConnectToHost(QHostAddress(address), nPort);
    QCOMPARE(stream.State(), QAbstractSocket::ConnectingState);
    QCOMPARE(errors.count(), 0);
    QVERIFY(errors.wait(kShortMs));
    if (refused)
        QCOMPARE(errors.at(0).at(0).value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::ConnectionRefusedError);
    QCOMPARE(stream.State(), QAbstractSocket::UnconnectedState);
    QVERIFY(!stream.Write("x"));
    RunPendingEvents();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(watched.connected.count(), 0);
}

// What is written while connecting leaves once connected; a long answer comes in reads of at most the
// read size, whole and in order; the peer's close ends the stream without an error.
void TestTcpStream::exchange()
{
    T_WatchedStream watched(1000);
    QVERIFY(watched.server.listen(QHostAddress::LocalHost));
    CTcpStream& stream = watched.stream;
    QByteArray received;
    int nLargestRead = 0;
    connect(&stream, &CTcpStream::OnData, this, [&](const QByteArray& data) {
        received += data;
        nLargestRead = qMax(nLargestRead, int(data.size()));
    });
    stream.ConnectToHost(QHostAddress::LocalHost, watched.server.serverPort());
    QVERIFY(stream.Write("user\r\n"));
    QVERIFY(watched.server.waitForNewConnection(kShortMs));
    QTcpSocket* pPeer = watched.server.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(watched.connected.count(), 1, kShortMs);
    QCOMPARE(stream.State(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(pPeer->bytesAvailable(), qint64(6), kShortMs);
    QCOMPARE(pPeer->readAll(), QByteArray("user\r\n"));

    QByteArray answer;
    for (int i = 0; i < 20000; ++i)
        answer += QByteArray::number(i) + ' ';
    pPeer->write(answer);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), answer.size(), kShortMs);
    QCOMPARE(received, answer);
    QCOMPARE(nLargestRead, 1000);

    pPeer->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(watched.disconnected.count(), 1, kShortMs);
    QCOMPARE(watched.errors.count(), 0);
    QCOMPARE(stream.State(), QAbstractSocket::UnconnectedState);
    QVERIFY(!stream.Write("x"));
}

// The one who aborts reports the outcome: neither an open connection nor a failing attempt says anything
// afterwards.
void TestTcpStream::abortIsSilent()
{
    T_WatchedStream watched(1024);
    QVERIFY(watched.server.listen(QHostAddress::LocalHost));
    CTcpStream& stream = watched.stream;
    stream.ConnectToHost(QHostAddress::LocalHost, watched.server.serverPort());
    QTRY_COMPARE_WITH_TIMEOUT(watched.connected.count(), 1, kShortMs);
    stream.Abort();
    QCOMPARE(stream.State(), QAbstractSocket::UnconnectedState);

    stream.ConnectToHost(QHostAddress("255.255.255.255"), 23);
    stream.Abort();
    RunPendingEvents();
    QCOMPARE(watched.disconnected.count(), 0);
    QCOMPARE(watched.errors.count(), 0);
}

HOI_TEST_GUILESS_MAIN(TestTcpStream)
#include "tst_tcpstream.moc"
