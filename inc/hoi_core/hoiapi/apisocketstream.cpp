#include "apisocketstream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
bool WaitFor(int nSocket, short nEvents, int nTimeoutMs)
{
    pollfd fd = {nSocket, nEvents, 0};
    int nReady = 0;
    do {
        nReady = ::poll(&fd, 1, nTimeoutMs);
    } while (nReady < 0 && errno == EINTR);
    return nReady > 0 && (fd.revents & (nEvents | POLLHUP | POLLERR)) != 0;
}

void AddressOf(const sockaddr_storage& addr, std::string& ip, int& port)
{
    char szText[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &in.sin_addr, szText, sizeof szText);
        port = ntohs(in.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, szText, sizeof szText);
        port = ntohs(in6.sin6_port);
    }
    ip = szText;
}
} // namespace

bool CApiSocketStream::WaitReadable(int nSocket, int nTimeoutMs)
{
    return WaitFor(nSocket, POLLIN, nTimeoutMs);
}

std::string CApiSocketStream::TakeReadAhead()
{
    std::string strRest = m_strReadAhead.substr(m_nReadAheadPos);
    m_strReadAhead.clear();
    m_nReadAheadPos = 0;
    return strRest;
}

bool CApiSocketStream::is_readable() const
{
    return m_nReadAheadPos < m_strReadAhead.size() || WaitFor(m_nSocket, POLLIN, m_nTimeoutMs);
}

bool CApiSocketStream::is_writable() const
{
    return WaitFor(m_nSocket, POLLOUT, m_nTimeoutMs);
}

ssize_t CApiSocketStream::read(char* ptr, size_t size)
{
    if (m_nReadAheadPos < m_strReadAhead.size()) {
        const size_t nCopied = m_strReadAhead.copy(ptr, size, m_nReadAheadPos);
        m_nReadAheadPos += nCopied;
        return ssize_t(nCopied);
    }
    if (!is_readable())
        return -1;
    ssize_t n = 0;
    do {
        n = ::recv(m_nSocket, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t CApiSocketStream::write(const char* ptr, size_t size)
{
    if (!is_writable())
        return -1;
    ssize_t n = 0;
    do {
        n = ::send(m_nSocket, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

void CApiSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr = {};
    socklen_t nLen = sizeof addr;
    if (::getpeername(m_nSocket, reinterpret_cast<sockaddr*>(&addr), &nLen) == 0)
        AddressOf(addr, ip, port);
}

void CApiSocketStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr = {};
    socklen_t nLen = sizeof addr;
    if (::getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&addr), &nLen) == 0)
        AddressOf(addr, ip, port);
}
