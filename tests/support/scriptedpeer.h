#pragma once

#include "testsupport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace HoiTest {

// A device played by the test: a TCP server on 127.0.0.1, on a port the system picks, that takes one
// connection at a time, records every byte the console sends and sends exactly the bytes the test gives
// it, each in one write.
class CScriptedPeer : public QObject
{
    Q_OBJECT

public:
    CScriptedPeer();

    bool IsListening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    bool IsClientConnected() const;
    // Connections taken since the peer was made; the last one is the current client.
    int ConnectionCount() const { return m_nConnections; }

    bool WaitForClient(int nMs = kShortMs);
    // Waits until the nCount-th connection has come in.
    bool WaitForConnections(int nCount, int nMs = kShortMs);
    void Send(const QByteArray& data);
    // Waits until at least nBytes have arrived, then hands over everything received so far.
    QByteArray WaitAndTake(int nBytes, int nMs = kShortMs);
    // Waits for a CR LF, then hands over the bytes up to and including it.
    QByteArray WaitAndTakeLine(int nMs = kShortMs);
    QByteArray TakeReceived();
    // Closes the connection from the device's side.
    void Drop();
    bool WaitForDisconnected(int nMs = kShortMs);

signals:
    // Something happened on the peer's side: a connection, bytes received, a disconnection.
    void OnActivity();

private:
    // Runs the event loop until the condition holds after some activity, or the time is up.
    bool WaitUntil(const std::function<bool()>& condition, int nMs);
    void slotOnNewConnection();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_pClient;
    QByteArray m_received;
    int m_nConnections = 0;
};

} // namespace HoiTest
