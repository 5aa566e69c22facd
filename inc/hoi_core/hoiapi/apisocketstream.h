#pragma once

#include <httplib.h>

// One client connection of the control API as the HTTP library reads and writes it. Every wait is bounded
// by the idle time-out, so a client that stops sending or reading loses its connection instead of holding
// a server thread for good.
class CApiSocketStream : public httplib::Stream
{
public:
    CApiSocketStream(int nSocket, int nTimeoutMs) : m_nSocket(nSocket), m_nTimeoutMs(nTimeoutMs) {}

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

private:
    const int m_nSocket;
    const int m_nTimeoutMs;
};
