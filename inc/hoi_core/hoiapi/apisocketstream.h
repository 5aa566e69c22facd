#pragma once

#include <httplib.h>

#include <string>

// One client connection of the control API as the HTTP library reads and writes it. Every wait is bounded
// by the idle time-out, so a client that stops sending or reading loses its connection instead of holding
// a server thread for good. What the server read ahead (the request head it checked, and what followed)
// is read first.
class CApiSocketStream : public httplib::Stream
{
public:
    CApiSocketStream(int nSocket, int nTimeoutMs, std::string strReadAhead = std::string())
        : m_nSocket(nSocket), m_nTimeoutMs(nTimeoutMs), m_strReadAhead(std::move(strReadAhead))
    {
    }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_nSocket; }

    // Waits for the next byte of a request for at most nTimeoutMs; false once that time passed or the
    // connection ended.
    static bool WaitReadable(int nSocket, int nTimeoutMs);
    // What was read ahead and not read by the library yet: the start of the next request.
    std::string TakeReadAhead();

private:
    const int m_nSocket;
    const int m_nTimeoutMs;
    std::string m_strReadAhead;
    size_t m_nReadAheadPos = 0;
};
