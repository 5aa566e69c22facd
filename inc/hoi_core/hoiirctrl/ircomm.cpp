#include "ircomm.h"

#include "hoilogging.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimerEvent>

CIrComm::CIrComm(const QString& strHost, quint16 nPort, QObject* pParent)
    : QObject(pParent), m_pSocket(new QTcpSocket), m_strHost(strHost), m_nPort(nPort)
{
    RegisterCommMetaTypes();
    connect(m_pSocket, &QTcpSocket::connected, this, &CIrComm::slotOnConnected);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CIrComm::slotOnReadData);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CIrComm::slotOnDisconnected);
    connect(m_pSocket, &QTcpSocket::bytesWritten, this, &CIrComm::slotOnBytesWritten);
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, &CIrComm::slotOnError);
}

// The socket may be the sender of the signal that led to this destruction, hence the deferred deletion.
CIrComm::~CIrComm()
{
    m_pSocket->disconnect(this);
    m_pSocket->abort();
    CancelConnectTimeout();
    m_pSocket->deleteLater();
}

bool CIrComm::Connect()
{
    QHostAddress address;
    if (IsConnected() || IsConnecting() || !address.setAddress(m_strHost))
        return false;
    // Started first: a connection that fails at once cancels it again.
    CancelConnectTimeout();
    m_nTimerId = startTimer(m_nConnectTimeoutMs, Qt::CoarseTimer);
    m_pSocket->connectToHost(address, m_nPort, QIODevice::ReadWrite);
    return true;
}

bool CIrComm::IsConnected() const
{
    return m_pSocket->state() == QAbstractSocket::ConnectedState;
}

bool CIrComm::IsConnecting() const
{
    const QAbstractSocket::SocketState eState = m_pSocket->state();
    return eState == QAbstractSocket::HostLookupState || eState == QAbstractSocket::ConnectingState;
}

// Closing ends the batch: frames a failed batch left queued are not sent with the next one, where each
// would press its key once more.
bool CIrComm::Close()
{
    m_sendQueue.clear();
    m_pSocket->abort();
    CancelConnectTimeout();
    return true;
}

// A frame still leaving the socket sends the next one when it is gone.
bool CIrComm::PushFrame(const QByteArray& frame)
{
    m_sendQueue.append(frame);
    if (IsConnected() && m_pSocket->bytesToWrite() == 0)
        CheckSendNext();
    return true;
}

void CIrComm::CheckSendNext()
{
    if (m_sendQueue.isEmpty()) {
        m_pSocket->disconnectFromHost();
        emit OnSendQueueReturn(E_CR_SUCCEED);
        return;
    }
    DoSendData(m_sendQueue.takeFirst());
}

bool CIrComm::DoSendData(const QByteArray& frame)
{
    if (!m_pSocket->isValid()) {
        emit OnSendQueueReturn(E_CR_FAILED);
        return false;
    }
    m_pSocket->write(frame);
    qCDebug(lcHoiIr) << "CIrComm::DoSendData" << frame.size();
    return true;
}

void CIrComm::CancelConnectTimeout()
{
    if (m_nTimerId != 0)
        killTimer(m_nTimerId);
    m_nTimerId = 0;
}

void CIrComm::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() != m_nTimerId) {
        QObject::timerEvent(pEvent);
        return;
    }
    CancelConnectTimeout();
    emit OnSendQueueReturn(E_CR_CONNECT_TIMEOUT);
}

void CIrComm::slotOnConnected()
{
    CancelConnectTimeout();
    qCDebug(lcHoiIr) << "Connect succeed: " << m_pSocket->peerAddress() << m_pSocket->peerPort();
    emit OnConnected();
    CheckSendNext();
}

// Whatever the device sends is of no use; it is dropped so that it cannot pile up.
void CIrComm::slotOnReadData()
{
    m_pSocket->skip(m_pSocket->bytesAvailable());
}

void CIrComm::slotOnDisconnected()
{
    qCDebug(lcHoiIr) << "Disconnected: " << m_pSocket->peerAddress() << m_pSocket->peerPort();
    m_pSocket->abort();
    CancelConnectTimeout();
}

void CIrComm::slotOnBytesWritten(qlonglong bytes)
{
    qCDebug(lcHoiIr) << "CIrComm::slotOnBytesWritten" << bytes;
    if (m_pSocket->bytesToWrite() == 0)
        CheckSendNext();
}

void CIrComm::slotOnError(QAbstractSocket::SocketError err)
{
    qCDebug(lcHoiIr) << "CIrComm::slotOnError" << err;
    m_pSocket->abort();
    CancelConnectTimeout();
    emit OnSendQueueReturn(E_CR_FAILED);
}
