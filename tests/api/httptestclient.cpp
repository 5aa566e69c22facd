#include "httptestclient.h"

#include "simfixture.h"
#include "testsupport.h"

#include <QHostAddress>

namespace HoiTest {

bool CHttpConnection::Connect(quint16 nPort, int nTimeoutMs)
{
    return Connect(QHostAddress(QHostAddress::LocalHost), nPort, nTimeoutMs);
}

bool CHttpConnection::Connect(const QHostAddress& server, quint16 nPort, int nTimeoutMs,
                              const QHostAddress& from)
{
    if (!from.isNull() && !m_socket.bind(from))
        return false;
    // The connection counts once it was made, even if the server has closed it again meanwhile.
    bool bConnected = false;
    connect(&m_socket, &QTcpSocket::connected, this, [&bConnected] { bConnected = true; });
    m_socket.connectToHost(server, nPort);
    const bool bOk = WaitUntil([&bConnected] { return bConnected; }, nTimeoutMs);
    disconnect(&m_socket, &QTcpSocket::connected, this, nullptr);
    return bOk;
}

bool CHttpConnection::TakeHead(T_HttpAnswer& answer)
{
    const int nEnd = m_buffer.indexOf("\r\n\r\n");
    if (nEnd < 0)
        return false;
    const QList<QByteArray> lines = m_buffer.left(nEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    answer.nStatus = statusLine.value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const int nColon = lines.at(i).indexOf(':');
        if (nColon > 0)
            answer.headers.insert(lines.at(i).left(nColon).trimmed().toLower(),
                                  lines.at(i).mid(nColon + 1).trimmed());
    }
    m_buffer.remove(0, nEnd + 4);
    return true;
}

bool CHttpConnection::WaitAnswer(T_HttpAnswer& answer, int nTimeoutMs)
{
    answer = T_HttpAnswer();
    bool bHead = false;
    return WaitUntil(
        [&] {
            m_buffer += m_socket.readAll();
            if (!bHead)
                bHead = TakeHead(answer);
            const int nLength = answer.headers.value("content-length").toInt();
            if (!bHead || m_buffer.size() < nLength)
                return false;
            answer.body = m_buffer.left(nLength);
            m_buffer.remove(0, nLength);
            return true;
        },
        nTimeoutMs);
}

bool CHttpConnection::WaitHead(T_HttpAnswer& answer, int nTimeoutMs)
{
    answer = T_HttpAnswer();
    return WaitUntil(
        [&] {
            m_buffer += m_socket.readAll();
            return TakeHead(answer);
        },
        nTimeoutMs);
}

bool CHttpConnection::WaitClosed(int nTimeoutMs)
{
    return WaitUntil(
        [this] {
            m_buffer += m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        nTimeoutMs);
}

bool CHttpConnection::WaitStreamStart(int nTimeoutMs)
{
    T_HttpAnswer head;
    return WaitHead(head, nTimeoutMs) && head.nStatus == 200;
}

// Chunked transfer: a hexadecimal size line, the data, CR LF; events are separated by an empty line.
void CHttpConnection::DecodeChunks()
{
    m_buffer += m_socket.readAll();
    for (;;) {
        const int nLineEnd = m_buffer.indexOf("\r\n");
        if (nLineEnd < 0)
            break;
        bool bOk = false;
        const int nSize = m_buffer.left(nLineEnd).toInt(&bOk, 16);
        if (!bOk || m_buffer.size() < nLineEnd + 2 + nSize + 2)
            break;
        m_streamText += m_buffer.mid(nLineEnd + 2, nSize);
        m_buffer.remove(0, nLineEnd + 2 + nSize + 2);
    }
    for (int nEnd = m_streamText.indexOf("\n\n"); nEnd >= 0; nEnd = m_streamText.indexOf("\n\n")) {
        T_StreamEvent event;
        for (const QByteArray& line : m_streamText.left(nEnd).split('\n')) {
            if (line.startsWith("event: "))
                event.strType = QString::fromUtf8(line.mid(7));
            else if (line.startsWith("id: "))
                event.nId = line.mid(4).toLongLong();
            else if (line.startsWith("data: "))
                event.data = QJsonDocument::fromJson(line.mid(6)).object();
        }
        m_streamText.remove(0, nEnd + 2);
        if (!event.strType.isEmpty())
            m_events.append(event);
    }
}

const QList<T_StreamEvent>& CHttpConnection::Events()
{
    DecodeChunks();
    return m_events;
}

bool CHttpConnection::WaitForEvent(const std::function<bool(const T_StreamEvent&)>& pred, int nTimeoutMs)
{
    return WaitUntil(
        [&] {
            DecodeChunks();
            return std::any_of(m_events.cbegin(), m_events.cend(), pred);
        },
        nTimeoutMs);
}

T_HttpAnswer HttpRequest(quint16 nPort, const QByteArray& method, const QByteArray& target,
                         const QByteArray& body, const QByteArray& extraHeaders)
{
    CHttpConnection connection;
    T_HttpAnswer answer;
    if (!connection.Connect(nPort, kShortMs))
        return answer;
    QByteArray request =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
    // Every POST is JSON, as the server asks, unless the test says what it sends.
    if (method == "POST" && !extraHeaders.toLower().contains("content-type:"))
        request += "Content-Type: application/json\r\n";
    if (!body.isNull())
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    connection.Write(request + "\r\n" + body);
    connection.WaitAnswer(answer, kMediumMs);
    return answer;
}

} // namespace HoiTest
