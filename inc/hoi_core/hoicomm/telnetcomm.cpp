#include "telnetcomm.h"

#include "hoicomm/tcpstream.h"
#include "hoilogging.h"

#include <QHostAddress>

CTelnetComm::CTelnetComm(const QString& strPrefix, const QString& strIfIndex, const QString& strHost,
                         quint16 nPort, QObject* pParent, const CAppSettings& settings)
    : CBaseComm(strPrefix, strIfIndex, pParent, settings), m_strHost(strHost), m_nPort(nPort)
{
}

// Made by the first connect: an operation on hundreds of devices makes their channels all at once, to
// queue their commands, but connects them a few at a time.
CTcpStream* CTelnetComm::Socket()
{
    if (!m_pSocket) {
        m_pSocket = new CTcpStream(kReadBufferBytes);
        connect(m_pSocket, &CTcpStream::OnConnected, this, &CTelnetComm::slotOnConnected);
        connect(m_pSocket, &CTcpStream::OnData, this, &CTelnetComm::slotOnReadData);
        connect(m_pSocket, &CTcpStream::OnDisconnected, this, &CTelnetComm::slotOnDisconnected);
        connect(m_pSocket, &CTcpStream::OnError, this, &CTelnetComm::slotOnError);
    }
    return m_pSocket;
}

// The socket may be the sender of the signal that led to this destruction, hence the deferred deletion.
CTelnetComm::~CTelnetComm()
{
    if (m_pSocket)
        m_pSocket->disconnect(this);
    CTelnetComm::Reset();
    if (m_pSocket)
        m_pSocket->deleteLater();
}

bool CTelnetComm::Connect()
{
    QHostAddress address;
    if (IsConnected() || IsConnecting() || !address.setAddress(m_strHost))
        return false;
    // Only the session state: the socket is idle already.
    CBaseComm::Reset();
    Socket()->ConnectToHost(address, m_nPort);
    return IsConnecting();
}

bool CTelnetComm::Reset()
{
    AbortConnect();
    return CBaseComm::Reset();
}

bool CTelnetComm::IsConnecting() const
{
    if (!m_pSocket)
        return false;
    return m_pSocket->State() == QAbstractSocket::ConnectingState;
}

// An abort the channel decides on is not a lost connection: whoever aborts reports the outcome.
void CTelnetComm::AbortConnect()
{
    qCDebug(lcHoiComm) << "CTelnetComm::AbortConnect";
    if (m_pSocket)
        m_pSocket->Abort();
}

bool CTelnetComm::IsConnected() const
{
    return m_pSocket && m_pSocket->State() == QAbstractSocket::ConnectedState;
}

void CTelnetComm::SetAddress(const QString& strHost, quint16 nPort)
{
    SetHost(strHost);
    SetPort(nPort);
}

bool CTelnetComm::WriteData(const QByteArray& data, bool bAppendCrlf)
{
    if (!m_pSocket || !m_pSocket->Write(bAppendCrlf ? data + "\r\n" : data))
        return false;
    StartTimeOutChecker(ReplyTimeoutMs());
    return true;
}

void CTelnetComm::slotOnConnected()
{
    qCDebug(lcHoiComm) << "Connect succeed: " << m_pSocket->PeerAddress() << m_pSocket->PeerPort();
    // A device that takes the connection but never shows its login or prompt, or asks for ever, must not
    // hold the queue: the login's deadline runs from the moment the connection is up.
    StartLoginDeadline();
    emit OnConnected();
}

void CTelnetComm::slotOnReadData(const QByteArray& data)
{
    OnReceiveData(data);
}

void CTelnetComm::slotOnDisconnected()
{
    qCDebug(lcHoiComm) << "Disconnected: " << m_pSocket->PeerAddress() << m_pSocket->PeerPort();
    Reset();
    emit OnDisconnected();
    ReportQueueLost();
}

void CTelnetComm::slotOnError(QAbstractSocket::SocketError err)
{
    qCDebug(lcHoiComm) << "CTelnetComm::slotOnError" << err << "SendQueueCount = " << SendQueueCount();
    // An error on an open connection is followed by the disconnect, which reports the queue once.
    if (IsConnected())
        return;
    Reset();
    ReportQueueLost();
}
