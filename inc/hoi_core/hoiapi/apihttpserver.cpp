#include "apihttpserver.h"

#include "hoiapi/apisocketstream.h"

#include <algorithm>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Threads beyond the connection limit, so that refusing a connection never waits for a busy one.
constexpr int kSpareThreads = 4;
// How long a refused client may take to read its answer before the connection goes.
constexpr int kRefuseLingerMs = 1000;
constexpr int kDefaultIdleTimeoutMs = 30000;
// Requests one connection may carry before it is closed (and the client opens a new one).
constexpr int kMaxRequestsPerConnection = 1000;

thread_local bool t_bCloseAfterAnswer = false;

void DrainInput(int nSocket)
{
    char buf[4096];
    while (::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}
} // namespace

CApiHttpServer::CApiHttpServer(int nMaxConnections)
    : m_nMaxConnections(nMaxConnections), m_nIdleTimeoutMs(kDefaultIdleTimeoutMs)
{
    new_task_queue = [nMaxConnections] { return new httplib::ThreadPool(nMaxConnections + kSpareThreads); };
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
    ::listen(svr_sock_, m_nMaxConnections * 2);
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
    for (int nSocket : m_setSockets)
        ::shutdown(nSocket, SHUT_RDWR);
}

int CApiHttpServer::OpenConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_setSockets.size());
}

void CApiHttpServer::CloseAfterAnswer()
{
    t_bCloseAfterAnswer = true;
}

bool CApiHttpServer::process_and_close_socket(socket_t sock)
{
    if (Register(sock)) {
        // An answer leaves in more than one write; without this the second waits for the client's
        // delayed acknowledgement of the first (40 ms a request).
        const int nYes = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &nYes, sizeof nYes);
        Serve(sock);
        Unregister(sock);
    } else {
        Refuse(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

bool CApiHttpServer::Register(int nSocket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosing || int(m_setSockets.size()) >= m_nMaxConnections)
        return false;
    m_setSockets.insert(nSocket);
    return true;
}

void CApiHttpServer::Unregister(int nSocket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_setSockets.erase(nSocket);
}

// Requests one after the other until the client closes, stays idle too long, asks to close, or an answer
// says the connection must go.
void CApiHttpServer::Serve(int nSocket)
{
    const int nTimeoutMs = m_nIdleTimeoutMs;
    for (int nLeft = kMaxRequestsPerConnection;
         nLeft > 0 && CApiSocketStream::WaitReadable(nSocket, nTimeoutMs); --nLeft) {
        CApiSocketStream stream(nSocket, nTimeoutMs);
        bool bClosed = false;
        t_bCloseAfterAnswer = false;
        if (!process_request(stream, nLeft == 1, bClosed, nullptr) || bClosed || t_bCloseAfterAnswer)
            break;
    }
}

void CApiHttpServer::Refuse(int nSocket)
{
    static const char kAnswer[] = "HTTP/1.1 503 Service Unavailable\r\n"
                                  "Content-Type: application/json\r\n"
                                  "Content-Length: 32\r\n"
                                  "Connection: close\r\n"
                                  "\r\n"
                                  "{\"error\":\"too many connections\"}";
    // What the client sent already is read first: closing with unread input would reset the connection
    // before the client has seen the answer.
    DrainInput(nSocket);
    ::send(nSocket, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(nSocket, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRefuseLingerMs);
    for (;;) {
        const auto nLeftMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        char buf[4096];
        if (nLeftMs <= 0 || !CApiSocketStream::WaitReadable(nSocket, int(nLeftMs)) ||
            ::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT) <= 0)
            break;
    }
}
