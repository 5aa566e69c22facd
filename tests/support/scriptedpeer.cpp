#include "scriptedpeer.h"

#include <QEventLoop>
#include <QTimer>

namespace HoiTest {

CScriptedPeer::CScriptedPeer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &CScriptedPeer::slotOnNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

bool CScriptedPeer::IsClientConnected() const
{
    return m_pClient && m_pClient->state() == QAbstractSocket::ConnectedState;
}

bool CScriptedPeer::WaitForClient(int nMs)
{
    return WaitUntil([this] { return IsClientConnected(); }, nMs);
}

bool CScriptedPeer::WaitForConnections(int nCount, int nMs)
{
    return WaitUntil([this, nCount] { return m_nConnections >= nCount && IsClientConnected(); }, nMs);
}

void CScriptedPeer::Send(const QByteArray& data)
{
    if (!IsClientConnected())
        return;
    m_pClient->write(data);
    m_pClient->flush();
}

QByteArray CScriptedPeer::WaitAndTake(int nBytes, int nMs)
{
    // On time-out the caller sees what did arrive.
    WaitUntil([this, nBytes] { return m_received.size() >= nBytes; }, nMs);
    return TakeReceived();
}

QByteArray CScriptedPeer::WaitAndTakeLine(int nMs)
{
    WaitUntil([this] { return m_received.contains("\r\n"); }, nMs);
    const int nEnd = m_received.indexOf("\r\n");
    if (nEnd < 0)
        return TakeReceived();
    const QByteArray line = m_received.left(nEnd + 2);
    m_received.remove(0, line.size());
    return line;
}

QByteArray CScriptedPeer::TakeReceived()
{
    QByteArray received;
    received.swap(m_received);
    return received;
}

void CScriptedPeer::Drop()
{
    if (m_pClient)
        m_pClient->disconnectFromHost();
}

bool CScriptedPeer::WaitForDisconnected(int nMs)
{
    return WaitUntil([this] { return !IsClientConnected(); }, nMs);
}

bool CScriptedPeer::WaitUntil(const std::function<bool()>& condition, int nMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer::singleShot(nMs, &loop, &QEventLoop::quit);
    connect(this, &CScriptedPeer::OnActivity, &loop, [&] {
        if (condition())
            loop.quit();
    });
    loop.exec();
    return condition();
}

void CScriptedPeer::slotOnNewConnection()
{
    while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
        if (m_pClient)
            m_pClient->deleteLater();
        m_pClient = pSocket;
        ++m_nConnections;
        // What a former client sent is of no interest to the next.
        m_received.clear();
        // Scripted bytes go out at once instead of waiting for the console's acknowledgement.
        pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] {
            m_received += pSocket->readAll();
            emit OnActivity();
        });
        connect(pSocket, &QTcpSocket::disconnected, this, &CScriptedPeer::OnActivity);
    }
    emit OnActivity();
}

} // namespace HoiTest
