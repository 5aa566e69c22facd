#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class CApiRequestHead;

// The HTTP library's server with the connection handling the control API needs:
// - bounded numbers of open connections: in all, from one address other than loopback, and of event
//   streams, which are counted apart so that long-lived streams never take the request slots; beyond a
//   bound a connection gets 503 and is closed at once;
// - every request head read and checked here first, within one deadline and one size, and put to the
//   admission rule before the library reads a byte of it, so that a refused request never has its body
//   read, never gets "100 Continue" and never reaches the console;
// - one idle time-out for every other wait on a client;
// - every connection ended at once when the server stops, however slow its client is.
class CApiHttpServer : public httplib::Server
{
public:
    struct T_Limits
    {
        int nConnections = 32;
        int nPerAddress = 8;
        int nStreams = 16;
        // Loopback connections beyond nConnections that the admission rule may still let through.
        int nOverLimit = 8;
    };
    struct T_Peer
    {
        std::string strAddress;
        // The address the client connected to.
        std::string strLocalAddress;
        bool bLoopback = false;
    };
    // The answer to a request decided from its head alone: mostly a refusal, or the answer to a
    // browser's preflight.
    struct T_Refusal
    {
        // 0: the request is served.
        int nStatus = 0;
        // Empty: an answer without a body.
        std::string strJson;
        // Further header lines, each ending in CRLF.
        std::string strHeaders;
    };
    // Decides on each request from its head; bOverLimit: the connection came while every slot was taken.
    using Admission =
        std::function<T_Refusal(const CApiRequestHead& head, const T_Peer& peer, bool bOverLimit)>;

    explicit CApiHttpServer(const T_Limits& limits);

    void SetIdleTimeoutMs(int nMs);
    // Test seam: how long a client may take for a whole request head.
    void SetHeadDeadlineMs(int nMs) { m_nHeadDeadlineMs = nMs; }
    void SetAdmission(Admission admission) { m_admission = std::move(admission); }
    // After binding: room for every client that may connect at once. The library's own queue of five
    // drops the connection attempts beyond it, which the clients then repeat only a second later.
    void WidenBacklog();
    // Stops accepting, ends every open connection and refuses new ones. Unlike the library's stop(), this
    // also works before the listening thread has begun.
    void StopServing();
    int OpenConnections();
    // On the thread answering a request: its connection becomes an event stream, which frees its request
    // slot; false when every stream slot is taken.
    bool EnterStream();
    // The connection of the request being answered on this thread closes after the answer (the rest of
    // the request may not have been read).
    static void CloseAfterAnswer();
    static std::string ErrorJson(const std::string& strText);

private:
    enum class E_Slot
    {
        None,
        Request,
        OverLimit,
        Stream,
    };

    bool process_and_close_socket(socket_t sock) override;
    E_Slot Register(int nSocket, const T_Peer& peer);
    int CountOf(E_Slot eSlot) const;
    void Unregister(int nSocket);
    void Serve(int nSocket, const T_Peer& peer, bool bOverLimit);
    int ReadHead(int nSocket, std::string& strBuffer, size_t& nHeadSize);
    T_Refusal Check(const std::string& strBuffer, size_t nHeadSize, int nReadStatus, const T_Peer& peer,
                    bool bOverLimit);
    // Answers from the head and closes, after the client had a moment to read it.
    static void AnswerAndClose(int nSocket, const T_Refusal& refusal);

    const T_Limits m_limits;
    std::atomic<int> m_nIdleTimeoutMs;
    std::atomic<int> m_nHeadDeadlineMs;
    Admission m_admission;
    std::mutex m_mutex;
    struct T_Connection
    {
        std::string strAddress;
        E_Slot eSlot = E_Slot::None;
    };
    std::map<int, T_Connection> m_mapConnections;
    bool m_bClosing = false;
};
