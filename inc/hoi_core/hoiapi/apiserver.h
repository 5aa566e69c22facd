#pragma once

#include "hoiapi/apiaccesspolicy.h"
#include "hoiapi/apicors.h"
#include "hoiapi/apideviceactions.h"
#include "hoiapi/apieventhub.h"
#include "hoiapi/apihttpserver.h"
#include "hoiapi/apilivestate.h"
#include "hoiapi/apiroutes.h"
#include "hoiapi/apiscenesnapshot.h"
#include "hoiapi/apiticketbook.h"
#include "hoidev/hoidevdefs.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class CApiLiveEvents;
class CApiOperations;
class CAppSettings;
class CHOIDev;
class CHOIDevMgr;
class CHOIScene;

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// The HTTP/JSON control API of the core: control systems and button panels list the devices and scenes,
// apply a scene, start a search and follow what happens through a stream of Server-Sent Events.
//
// The HTTP library serves each connection on a thread of its own. Those threads never touch the manager:
// every request that needs it becomes a call queued to the event-loop thread, which they wait for (at
// most the call time-out). Events are collected on the loop thread into each stream client's bounded
// queue, so a slow client costs the loop nothing.
class CApiServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 8420;
    static constexpr int kMaxBodyBytes = 64 * 1024;
    static constexpr int kMaxConnections = 32;
    static constexpr int kMaxConnectionsPerAddress = 8;
    static constexpr int kMaxEventStreams = 16;
    // Loopback connections past kMaxConnections that may still prove themselves with the token.
    static constexpr int kMaxTokenConnectionsOverLimit = 8;
    static constexpr int kIdleTimeoutMs = 30000;
    static constexpr int kHeadDeadlineMs = 10000;
    // Shortest token taken for an address other machines reach.
    static constexpr int kMinNetworkTokenChars = 16;
    static constexpr int kCallTimeoutMs = 10000;
    static constexpr int kEventBacklog = 1000;
    // Events kept for clients that come back with a Last-Event-ID.
    static constexpr int kEventsKept = 1000;
    // A quiet stream still writes this often, so that a client that went away is noticed.
    static constexpr int kHeartbeatMs = 15000;

    struct T_Route
    {
        const char* szMethod;
        // Segments in braces stand for one percent-decoded path segment.
        const char* szPath;
    };
    // Every endpoint the server answers.
    static const QVector<T_Route>& Routes();
    static QString DefaultListen();

    // The server app.ini asks for with api_listen (and api_token), started; null when it asks for none or
    // the server cannot start (pStrError then says why).
    static std::unique_ptr<CApiServer> StartConfigured(CHOIDevMgr* pDevMgr, QString* pStrError);
    static std::unique_ptr<CApiServer> StartConfigured(CHOIDevMgr* pDevMgr, const CAppSettings& settings,
                                                       QString* pStrError);

    explicit CApiServer(CHOIDevMgr* pDevMgr, QObject* pParent = nullptr);
    ~CApiServer() override;

    // Listens on "ADDR:PORT" (port 0: one the system picks). With a token every request must carry it as
    // a bearer token; an address other than loopback is refused without one, or with one shorter than
    // kMinNetworkTokenChars. False, with the reason for the user in pStrError, when the server cannot
    // start.
    bool Start(const QString& strListen, const QString& strToken, QString* pStrError = nullptr);
    // The same with app.ini's token, allowed hosts and origins; a token the file's reader cut short is
    // told of in the log.
    bool Start(const QString& strListen, const CAppSettings& settings, QString* pStrError = nullptr);
    // The same with strToken in place of app.ini's token (one given to the program from elsewhere).
    bool Start(const QString& strListen, const CAppSettings& settings, const QString& strToken,
               QString* pStrError = nullptr);
    // Names a request may give as its Host besides this machine's addresses and localhost, and the web
    // origins whose pages may call the API (none by default). Before Start.
    void SetAllowedHosts(const QStringList& listHosts) { m_policy.SetAllowedHosts(listHosts); }
    void SetAllowedOrigins(const QStringList& listOrigins) { m_policy.SetAllowedOrigins(listOrigins); }
    // How a scene changed through the API is saved (the manager's project file unless set). Before Start.
    void SetProjectSaver(CApiRoutes::SaveFn fnSave) { m_pRoutes->SetSaver(std::move(fnSave)); }
    void Stop();
    bool IsRunning() const { return m_pHttp != nullptr; }
    quint16 Port() const { return m_nPort; }
    const QHostAddress& Address() const { return m_address; }

    // Test seams: how long a connection may stay idle, how long a client may take for a request head, and
    // how long a request waits for the event loop.
    void SetIdleTimeoutMs(int nMs) { m_nIdleTimeoutMs = nMs; }
    void SetHeadDeadlineMs(int nMs) { m_nHeadDeadlineMs = nMs; }
    void SetCallTimeoutMs(int nMs) { m_nCallTimeoutMs = nMs; }
    // How many event streams are served at once (kMaxEventStreams); before Start.
    void SetMaxEventStreams(int nStreams) { m_nMaxEventStreams = nStreams; }
    // Test seam: how long an event stream ticket is valid.
    void SetTicketLifetimeMs(int nMs) { m_tickets.SetLifetimeMs(nMs); }

    // Splits "ADDR:PORT" ("[ADDR]:PORT" for IPv6; "localhost" is 127.0.0.1); false for anything else.
    static bool ParseListen(const QString& strListen, QHostAddress& address, quint16& nPort);

private:
    struct T_Reply
    {
        int nStatus = 200;
        QJsonDocument body;
        // Scenes answered in place of body (an array, or the first alone), made into JSON on the server
        // thread.
        QVector<T_ApiSceneSnapshot> vecScenes;
        bool bSceneArray = false;
        // Made on the server thread in place of body (T_ApiResult::fnBody).
        std::function<QJsonDocument()> fnBody;
    };
    struct T_Call;
    using LoopFn = std::function<T_Reply()>;

    // Server threads.
    CApiHttpServer::T_Refusal Admit(const CApiRequestHead& head, const CApiHttpServer::T_Peer& peer,
                                    bool bOverLimit);
    CApiHttpServer::T_Refusal AdmitRequest(const CApiRequestHead& head, const CApiHttpServer::T_Peer& peer,
                                           bool bOverLimit);
    CApiHttpServer::T_Refusal AnswerPreflight(const CApiRequestHead& head,
                                              const CApiHttpServer::T_Peer& peer) const;
    void LogRefusal(const CApiRequestHead& head, const CApiHttpServer::T_Peer& peer,
                    const CApiAccessPolicy::T_Verdict& verdict);
    void Dispatch(const httplib::Request& req, httplib::Response& res, const std::string& strBody);
    T_Reply CallOnLoop(LoopFn fn);
    void ServeEvents(httplib::Response& res, const std::string& strLastEventId);
    void IssueTicket(httplib::Response& res);
    void CancelCalls();
    // Logs on the event-loop thread, at most what the manager's log limiter lets strSource write.
    void LogLater(const QString& strSource, const QString& strLine);
    QByteArray BodyOf(const T_Reply& reply);

    // Event-loop thread.
    T_Reply Health() const;
    T_Reply Devices() const;
    T_Reply Scenes() const;
    T_Reply Scene(const QString& strName) const;
    T_Reply ApplyScene(const QString& strName);
    T_Reply StartSearch(bool bRestore);
    bool IsBusy() const;
    void ConnectEvents();
    bool Publishing() { return m_hub.IsRecording(); }

    T_Reply OnLoop(std::function<T_ApiResult()> fn);
    static T_Reply JsonReply(int nStatus, const QJsonDocument& body);
    static T_Reply Error(int nStatus, const QString& strText);

    CHOIDevMgr* m_pDevMgr = nullptr;
    CApiAccessPolicy m_policy;
    CApiCors m_cors{m_policy};
    CApiTicketBook m_tickets;
    QHostAddress m_address;
    quint16 m_nPort = 0;
    int m_nIdleTimeoutMs = kIdleTimeoutMs;
    int m_nHeadDeadlineMs = kHeadDeadlineMs;
    int m_nCallTimeoutMs = kCallTimeoutMs;
    int m_nMaxEventStreams = kMaxEventStreams;
    CApiEventHub m_hub{kEventBacklog, kEventsKept};
    // The endpoint groups and the events of the live state; made after the older events are connected,
    // so that an operation's end follows the scene status it ends with.
    std::unique_ptr<CApiOperations> m_pOperations;
    std::unique_ptr<CApiLiveEvents> m_pLiveEvents;
    std::unique_ptr<CApiLiveState> m_pLiveState;
    std::unique_ptr<CApiRoutes> m_pRoutes;
    std::unique_ptr<CApiDeviceActions> m_pActions;
    std::unique_ptr<CApiHttpServer> m_pHttp;
    std::thread m_thread;

    // The last scene list answered and its JSON: asked again for the same scenes, the server sends it as
    // it is.
    std::mutex m_mutexSceneCache;
    QVector<T_ApiSceneSnapshot> m_vecCachedScenes;
    QByteArray m_cachedScenesJson;

    std::mutex m_mutexCalls;
    std::set<std::shared_ptr<T_Call>> m_setCalls;
    bool m_bStopping = false;
};
