#include "apihttpserver.h"

#include "hoiapi/apirequesthead.h"
#include "hoiapi/apisocketstream.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Threads beyond the connection slots, so that refusing a connection never waits for a busy one.
constexpr int kSpareThreads = 8;
// How long a refused client may take to read its answer before the connection goes.
constexpr int kRefuseLingerMs = 1000;
constexpr int kDefaultIdleTimeoutMs = 30000;
constexpr int kDefaultHeadDeadlineMs = 10000;
// Requests one connection may carry before it is closed (and the client opens a new one).
constexpr int kMaxRequestsPerConnection = 1000;
constexpr size_t kReadChunkBytes = 4096;
// What a refusal reads of the client's pending input before it answers.
constexpr size_t kMaxDrainBytes = 64 * 1024;
// ReadHead: the client closed, or sent nothing more before the deadline.
constexpr int kHeadClosed = -1;

thread_local bool t_bCloseAfterAnswer = false;
thread_local int t_nSocket = -1;

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

const char* ReasonPhrase(int nStatus)
{
    switch (nStatus) {
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 421:
        return "Misdirected Request";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

CApiHttpServer::T_Peer PeerOf(int nSocket)
{
    CApiSocketStream stream(nSocket, 0);
    CApiHttpServer::T_Peer peer;
    int nPort = 0;
    stream.get_remote_ip_and_port(peer.strAddress, nPort);
    stream.get_local_ip_and_port(peer.strLocalAddress, nPort);
    peer.bLoopback = QHostAddress(QString::fromStdString(peer.strAddress)).isLoopback();
    return peer;
}
} // namespace

CApiHttpServer::CApiHttpServer(const T_Limits& limits)
    : m_limits(limits), m_nIdleTimeoutMs(kDefaultIdleTimeoutMs), m_nHeadDeadlineMs(kDefaultHeadDeadlineMs)
{
    const int nThreads = limits.nConnections + limits.nStreams + limits.nOverLimit + kSpareThreads;
    new_task_queue = [nThreads] { return new httplib::ThreadPool(nThreads); };
    SetIdleTimeoutMs(kDefaultIdleTimeoutMs);
    set_keep_alive_max_count(kMaxRequestsPerConnection);
}

void CApiHttpServer::SetIdleTimeoutMs(int nMs)
{
    m_nIdleTimeoutMs = nMs;
    // What the library announces in its Keep-Alive header; the waits themselves are the stream's.
    set_keep_alive_timeout(std::max(1, nMs / 1000));
    set_read_timeout(nMs / 1000, (nMs % 1000) * 1000);
    set_write_timeout(nMs / 1000, (nMs % 1000) * 1000);
}

void CApiHttpServer::WidenBacklog()
{
    ::listen(svr_sock_, (m_limits.nConnections + m_limits.nStreams) * 2);
}

void CApiHttpServer::StopServing()
{
    const socket_t nListen = svr_sock_.exchange(INVALID_SOCKET);
    if (nListen != INVALID_SOCKET) {
        ::shutdown(nListen, SHUT_RDWR);
        ::close(nListen);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosing = true;
    for (const auto& connection : m_mapConnections)
        ::shutdown(connection.first, SHUT_RDWR);
}

int CApiHttpServer::OpenConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_mapConnections.size());
}

bool CApiHttpServer::EnterStream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapConnections.find(t_nSocket);
    if (it == m_mapConnections.end() || CountOf(E_Slot::Stream) >= m_limits.nStreams)
        return false;
    it->second.eSlot = E_Slot::Stream;
    return true;
}

void CApiHttpServer::CloseAfterAnswer()
{
    t_bCloseAfterAnswer = true;
}

std::string CApiHttpServer::ErrorJson(const std::string& strText)
{
    const QJsonObject error{{"error", QString::fromStdString(strText)}};
    return QJsonDocument(error).toJson(QJsonDocument::Compact).toStdString();
}

bool CApiHttpServer::process_and_close_socket(socket_t sock)
{
    const T_Peer peer = PeerOf(sock);
    const E_Slot eSlot = Register(sock, peer);
    if (eSlot == E_Slot::None) {
        AnswerAndClose(sock, {503, ErrorJson("too many connections"), {}});
    } else {
        // An answer leaves in more than one write; without this the second waits for the client's
        // delayed acknowledgement of the first (40 ms a request).
        const int nYes = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &nYes, sizeof nYes);
        Serve(sock, peer, eSlot == E_Slot::OverLimit);
        Unregister(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

// Loopback is one address for every program of this machine, so it has no cap of its own; its clients
// may still be let in over the limit by the admission rule.
CApiHttpServer::E_Slot CApiHttpServer::Register(int nSocket, const T_Peer& peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosing)
        return E_Slot::None;
    const int nFromPeer =
        int(std::count_if(m_mapConnections.begin(), m_mapConnections.end(),
                          [&peer](const auto& c) { return c.second.strAddress == peer.strAddress; }));
    if (!peer.bLoopback && nFromPeer >= m_limits.nPerAddress)
        return E_Slot::None;
    E_Slot eSlot = E_Slot::Request;
    if (CountOf(E_Slot::Request) >= m_limits.nConnections) {
        if (!peer.bLoopback || CountOf(E_Slot::OverLimit) >= m_limits.nOverLimit)
            return E_Slot::None;
        eSlot = E_Slot::OverLimit;
    }
    m_mapConnections[nSocket] = {peer.strAddress, eSlot};
    return eSlot;
}

int CApiHttpServer::CountOf(E_Slot eSlot) const
{
    return int(std::count_if(m_mapConnections.begin(), m_mapConnections.end(),
                             [eSlot](const auto& c) { return c.second.eSlot == eSlot; }));
}

void CApiHttpServer::Unregister(int nSocket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapConnections.erase(nSocket);
}

// Requests one after the other until the client closes, stays idle too long, asks to close, a request is
// refused, or an answer says the connection must go.
void CApiHttpServer::Serve(int nSocket, const T_Peer& peer, bool bOverLimit)
{
    t_nSocket = nSocket;
    const int nTimeoutMs = m_nIdleTimeoutMs;
    std::string strBuffer;
    for (int nLeft = kMaxRequestsPerConnection; nLeft > 0; --nLeft) {
        if (strBuffer.empty() && !CApiSocketStream::WaitReadable(nSocket, nTimeoutMs))
            break;
        size_t nHeadSize = 0;
        const int nReadStatus = ReadHead(nSocket, strBuffer, nHeadSize);
        if (nReadStatus == kHeadClosed)
            break;
        const T_Refusal refusal = Check(strBuffer, nHeadSize, nReadStatus, peer, bOverLimit);
        if (refusal.nStatus != 0) {
            AnswerAndClose(nSocket, refusal);
            break;
        }
        CApiSocketStream stream(nSocket, nTimeoutMs, std::move(strBuffer));
        bool bClosed = false;
        t_bCloseAfterAnswer = false;
        const bool bAnswered = process_request(stream, nLeft == 1, bClosed, nullptr);
        strBuffer = stream.TakeReadAhead();
        if (!bAnswered || bClosed || t_bCloseAfterAnswer)
            break;
    }
    t_nSocket = -1;
}

// Reads until strBuffer holds a whole request head: 0 then, with its size; 431 for a head too large, 408
// for one not complete by the deadline (kHeadClosed if nothing of it came), kHeadClosed when the client
// closed.
int CApiHttpServer::ReadHead(int nSocket, std::string& strBuffer, size_t& nHeadSize)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(int(m_nHeadDeadlineMs));
    size_t nSearchFrom = 0;
    while ((nHeadSize = CApiRequestHead::HeadSize(strBuffer, nSearchFrom)) == 0) {
        if (strBuffer.size() > CApiRequestHead::kMaxHeadBytes)
            return 431;
        nSearchFrom = strBuffer.size();
        const int nLeftMs = MsUntil(deadline);
        if (nLeftMs <= 0 || !CApiSocketStream::WaitReadable(nSocket, nLeftMs))
            return strBuffer.empty() ? kHeadClosed : 408;
        char buf[kReadChunkBytes];
        const ssize_t nRead = ::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT);
        if (nRead == 0 || (nRead < 0 && errno != EAGAIN && errno != EINTR))
            return kHeadClosed;
        if (nRead > 0)
            strBuffer.append(buf, size_t(nRead));
    }
    return 0;
}

CApiHttpServer::T_Refusal CApiHttpServer::Check(const std::string& strBuffer, size_t nHeadSize,
                                                int nReadStatus, const T_Peer& peer, bool bOverLimit)
{
    if (nReadStatus == 408)
        return {408, ErrorJson("the request head did not come in time"), {}};
    if (nReadStatus == 431)
        return {431, ErrorJson("the request head is too large"), {}};
    CApiRequestHead head;
    if (const int nStatus = head.Parse(strBuffer.substr(0, nHeadSize)))
        return {nStatus, ErrorJson(head.Error()), {}};
    return m_admission ? m_admission(head, peer, bOverLimit) : T_Refusal();
}

void CApiHttpServer::AnswerAndClose(int nSocket, const T_Refusal& refusal)
{
    const std::string strBodyHeaders =
        refusal.strJson.empty() ? std::string()
                                : "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
                                      std::to_string(refusal.strJson.size()) + "\r\n";
    const std::string strAnswer = "HTTP/1.1 " + std::to_string(refusal.nStatus) + " " +
                                  ReasonPhrase(refusal.nStatus) + "\r\n" + strBodyHeaders +
                                  "Connection: close\r\n" + refusal.strHeaders + "\r\n" + refusal.strJson;
    // What the client sent already is read first: closing with unread input would reset the connection
    // before the client has seen the answer. Only so much, though: a client streaming a huge body must
    // not keep the thread reading it.
    char buf[kReadChunkBytes];
    for (size_t nDrained = 0; nDrained < kMaxDrainBytes;) {
        const ssize_t nRead = ::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT);
        if (nRead <= 0)
            break;
        nDrained += size_t(nRead);
    }
    ::send(nSocket, strAnswer.data(), strAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(nSocket, SHUT_WR);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRefuseLingerMs);
    for (;;) {
        const int nLeftMs = MsUntil(deadline);
        if (nLeftMs <= 0 || !CApiSocketStream::WaitReadable(nSocket, nLeftMs) ||
            ::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT) <= 0)
            break;
    }
}
