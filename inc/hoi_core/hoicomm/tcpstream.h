#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QSocketNotifier;

// A TCP connection on a non-blocking descriptor of its own, for the command channel: a device answers
// every command line with a short reply, so each exchange is one read and one write. QTcpSocket adds to
// each read a size query, a copy into its buffer and a second copy out, and switches its write notifier
// for each write; here a read goes straight from the system into the bytes handed on, and a write goes
// straight out while nothing waits before it.
//
// The signals mean what QTcpSocket's of the same names do, with two differences: the data comes with
// OnData, and a connection the peer closes ends with OnDisconnected alone (no error first).
class CTcpStream : public QObject
{
    Q_OBJECT

public:
    // nReadBytes: the most one read takes in, so that a peer that streams without pause waits in its own
    // socket rather than in the console's memory.
    explicit CTcpStream(int nReadBytes, QObject* pParent = nullptr);
    ~CTcpStream() override;

    // Starts connecting (state ConnectingState); the outcome comes as OnConnected or OnError.
    void ConnectToHost(const QHostAddress& address, quint16 nPort);
    // Closes at once, pending output discarded, without signals.
    void Abort();
    QAbstractSocket::SocketState State() const { return m_eState; }
    // Takes bytes for sending while connected; false when the connection cannot take them.
    bool Write(const QByteArray& bytes);
    QHostAddress PeerAddress() const { return m_peer; }
    quint16 PeerPort() const { return m_nPeerPort; }

signals:
    void OnConnected();
    void OnData(QByteArray data);
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError eError);

private:
    void slotOnReadable();
    void slotOnWritable();
    void FinishConnect();
    bool Flush();
    void Close();
    void Lose();
    void Fail(int nErrno);

    const int m_nReadBytes;
    int m_nFd = -1;
    QAbstractSocket::SocketState m_eState = QAbstractSocket::UnconnectedState;
    QSocketNotifier* m_pReadNotifier = nullptr;
    QSocketNotifier* m_pWriteNotifier = nullptr;
    // What the system did not take yet; the write notifier is on while there is some.
    QByteArray m_unsent;
    QHostAddress m_peer;
    quint16 m_nPeerPort = 0;
    // Tells a connect's deferred failure from a later attempt's.
    quint32 m_nAttempt = 0;
};
