#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpSocket>

#include <functional>

namespace HoiTest {

// One HTTP answer as it came over the wire; header names in lower case.
struct T_HttpAnswer
{
    int nStatus = 0;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    QJsonDocument Json() const { return QJsonDocument::fromJson(body); }
};

// One Server-Sent Event.
struct T_StreamEvent
{
    QString strType;
    qlonglong nId = 0;
    QJsonObject data;
};

// A client connection to a server on 127.0.0.1 that sends exactly the bytes it is given (no URL
// normalisation, no hidden headers), so that tests can send what a hostile or slow client would. Every
// wait runs the event loop; none blocks it.
class CHttpConnection : public QObject
{
    Q_OBJECT

public:
    bool Connect(quint16 nPort, int nTimeoutMs);
    // To a server on another address, from the given local address (any when null).
    bool Connect(const QHostAddress& server, quint16 nPort, int nTimeoutMs, const QHostAddress& from = {});
    void Write(const QByteArray& data) { m_socket.write(data); }
    QTcpSocket& Socket() { return m_socket; }
    // Waits for one whole answer (length-delimited body) and takes it from the buffer.
    bool WaitAnswer(T_HttpAnswer& answer, int nTimeoutMs);
    // Waits for the head of an answer that has no body (to HEAD) and takes it from the buffer.
    bool WaitHead(T_HttpAnswer& answer, int nTimeoutMs);
    // Waits until the server has closed the connection.
    bool WaitClosed(int nTimeoutMs);

    // Event stream: waits for the answer's head, then decodes the chunks into events.
    bool WaitStreamStart(int nTimeoutMs);
    const QList<T_StreamEvent>& Events();
    bool WaitForEvent(const std::function<bool(const T_StreamEvent&)>& pred, int nTimeoutMs);

private:
    bool TakeHead(T_HttpAnswer& answer);
    void DecodeChunks();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_streamText;
    QList<T_StreamEvent> m_events;
};

// One request on a connection of its own ("Connection: close", and a POST as JSON unless extraHeaders
// names the type); the answer, or status 0 when none came.
T_HttpAnswer HttpRequest(quint16 nPort, const QByteArray& method, const QByteArray& target,
                         const QByteArray& body = QByteArray(),
                         const QByteArray& extraHeaders = QByteArray());

} // namespace HoiTest
