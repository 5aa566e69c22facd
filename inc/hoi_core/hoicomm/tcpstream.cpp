#include "tcpstream.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {
QAbstractSocket::SocketError ErrorOf(int nErrno)
{
    switch (nErrno) {
    case ECONNREFUSED:
        return QAbstractSocket::ConnectionRefusedError;
    case ETIMEDOUT:
        return QAbstractSocket::SocketTimeoutError;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return QAbstractSocket::NetworkError;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return QAbstractSocket::SocketResourceError;
    case EACCES:
    case EPERM:
        return QAbstractSocket::SocketAccessError;
    case EADDRNOTAVAIL:
        return QAbstractSocket::SocketAddressNotAvailableError;
    default:
        return QAbstractSocket::UnknownSocketError;
    }
}

// One buffer for every read: the thread reads one connection at a time, and what it read is copied out
// at its exact size.
char* ReadBuffer(int nBytes)
{
    static std::vector<char> s_buffer;
    if (int(s_buffer.size()) < nBytes)
        s_buffer.resize(size_t(nBytes));
    return s_buffer.data();
}
} // namespace

CTcpStream::CTcpStream(int nReadBytes, QObject* pParent) : QObject(pParent), m_nReadBytes(nReadBytes) {}

CTcpStream::~CTcpStream()
{
    Close();
}

void CTcpStream::ConnectToHost(const QHostAddress& address, quint16 nPort)
{
    Close();
    const quint32 nAttempt = ++m_nAttempt;
    m_peer = address;
    m_nPeerPort = nPort;
    m_eState = QAbstractSocket::ConnectingState;
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int nResult = -1;
    if (m_nFd >= 0) {
        sockaddr_in peer = {};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(nPort);
        peer.sin_addr.s_addr = htonl(address.toIPv4Address());
        do {
            nResult = ::connect(m_nFd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
        } while (nResult < 0 && errno == EINTR);
    }
    if (nResult < 0 && (m_nFd < 0 || errno != EINPROGRESS)) {
        // Reported from the event loop, as every other outcome of a connect is.
        const int nErrno = errno;
        QTimer::singleShot(0, this, [this, nErrno, nAttempt] {
            if (m_nAttempt == nAttempt && m_eState == QAbstractSocket::ConnectingState)
                Fail(nErrno);
        });
        return;
    }
    // A connection made at once is writable at once: it is reported from the event loop all the same.
    m_pReadNotifier = new QSocketNotifier(qintptr(m_nFd), QSocketNotifier::Read, this);
    m_pReadNotifier->setEnabled(false);
    connect(m_pReadNotifier, &QSocketNotifier::activated, this, &CTcpStream::slotOnReadable);
    m_pWriteNotifier = new QSocketNotifier(qintptr(m_nFd), QSocketNotifier::Write, this);
    connect(m_pWriteNotifier, &QSocketNotifier::activated, this, &CTcpStream::slotOnWritable);
}

void CTcpStream::Abort()
{
    Close();
}

// Bytes written while connecting leave once the connection is up.
bool CTcpStream::Write(const QByteArray& bytes)
{
    if (m_eState == QAbstractSocket::ConnectingState && m_pWriteNotifier) {
        m_unsent += bytes;
        return true;
    }
    if (m_eState != QAbstractSocket::ConnectedState)
        return false;
    m_unsent += bytes;
    return Flush();
}

// Level-triggered: what one read leaves in the system comes with the next turn of the loop, so that every
// connection gets its turn.
void CTcpStream::slotOnReadable()
{
    char* pBuffer = ReadBuffer(m_nReadBytes);
    ssize_t nRead = -1;
    do {
        nRead = ::recv(m_nFd, pBuffer, size_t(m_nReadBytes), 0);
    } while (nRead < 0 && errno == EINTR);
    if (nRead > 0) {
        emit OnData(QByteArray(pBuffer, int(nRead)));
        return;
    }
    if (nRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    Lose();
}

void CTcpStream::slotOnWritable()
{
    if (m_eState == QAbstractSocket::ConnectingState) {
        FinishConnect();
        return;
    }
    if (!Flush())
        Lose();
}

void CTcpStream::FinishConnect()
{
    int nErrno = 0;
    socklen_t nLength = sizeof(nErrno);
    if (::getsockopt(m_nFd, SOL_SOCKET, SO_ERROR, &nErrno, &nLength) < 0)
        nErrno = errno;
    if (nErrno != 0) {
        Fail(nErrno);
        return;
    }
    // Command lines are short and each waits for its answer; Nagle's delay would hold them back.
    const int nOn = 1;
    ::setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn));
    m_eState = QAbstractSocket::ConnectedState;
    m_pReadNotifier->setEnabled(true);
    const QPointer<CTcpStream> self(this);
    emit OnConnected();
    if (self && m_eState == QAbstractSocket::ConnectedState && !Flush())
        Lose();
}

// Sends what waits; the write notifier stays on while the system takes no more. False when the connection
// is broken.
bool CTcpStream::Flush()
{
    while (!m_unsent.isEmpty()) {
        ssize_t nSent = -1;
        do {
            nSent = ::send(m_nFd, m_unsent.constData(), size_t(m_unsent.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (nSent < 0 && errno == EINTR);
        if (nSent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return false;
        }
        if (nSent == m_unsent.size())
            m_unsent.clear();
        else
            m_unsent.remove(0, int(nSent));
    }
    m_pWriteNotifier->setEnabled(!m_unsent.isEmpty());
    return true;
}

// The notifiers may be the senders of the signal that led here: they go with the next turn of the loop.
void CTcpStream::Close()
{
    for (QSocketNotifier** ppNotifier : {&m_pReadNotifier, &m_pWriteNotifier}) {
        if (*ppNotifier) {
            (*ppNotifier)->setEnabled(false);
            (*ppNotifier)->deleteLater();
            *ppNotifier = nullptr;
        }
    }
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    m_unsent.clear();
    m_eState = QAbstractSocket::UnconnectedState;
}

// The peer closed the connection, or it broke.
void CTcpStream::Lose()
{
    Close();
    emit OnDisconnected();
}

void CTcpStream::Fail(int nErrno)
{
    Close();
    emit OnError(ErrorOf(nErrno));
}
