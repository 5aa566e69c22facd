#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>

// The HTTP library's server with the connection handling the control API needs: at most a fixed number of
// open connections (the others get 503 and are closed at once), one idle time-out for every wait on a
// client, and every connection ended at once when the server stops, however slow its client is.
class CApiHttpServer : public httplib::Server
{
public:
    explicit CApiHttpServer(int nMaxConnections);

    void SetIdleTimeoutMs(int nMs);
    // After binding: room for every client that may connect at once. The library's own queue of five
    // drops the connection attempts beyond it, which the clients then repeat only a second later.
    void WidenBacklog();
    // Stops accepting, ends every open connection and refuses new ones. Unlike the library's stop(), this
    // also works before the listening thread has begun.
    void StopServing();
    int OpenConnections();
    // The connection of the request being answered on this thread closes after the answer (the rest of
    // the request may not have been read).
    static void CloseAfterAnswer();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool Register(int nSocket);
    void Unregister(int nSocket);
    void Serve(int nSocket);
    void Refuse(int nSocket);

    const int m_nMaxConnections;
    std::atomic<int> m_nIdleTimeoutMs;
    std::mutex m_mutex;
    std::set<int> m_setSockets;
    bool m_bClosing = false;
};
