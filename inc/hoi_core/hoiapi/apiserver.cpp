#include "apiserver.h"

#include "hoiapi/apijson.h"
#include "hoiapi/apiliveevents.h"
#include "hoiapi/apioperations.h"
#include "hoiapi/apirequesthead.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/hoiglobal.h"
#include "hoiversion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QUrlQuery>

#include <chrono>
#include <sys/socket.h>

namespace {
// The indices of CApiServer::Routes().
enum E_Endpoint
{
    E_EP_HEALTH = 0,
    E_EP_DEVICES,
    E_EP_SCENES,
    E_EP_SCENE,
    E_EP_APPLY,
    E_EP_SEARCH,
    E_EP_EVENTS,
    E_EP_TICKET,
    E_EP_ROUTES,
    E_EP_ROUTE,
    E_EP_STATE,
    E_EP_CHECK,
    E_EP_DRIFT,
    E_EP_DEVICE_CEC,
    E_EP_DEVICE_IR,
    E_EP_DEVICE_SERIAL,
    E_EP_DEVICE_OSD,
    E_EP_SCENE_CEC,
};

// How long a client told 409 waits before it asks again.
constexpr const char* kRetryAfterSeconds = "1";

// Longest part of a request path a log line repeats.
constexpr int kLoggedPathChars = 120;

// The path of a request target, split into its percent-decoded segments; false for a target that is not
// an absolute path.
bool PathSegments(const std::string& strTarget, QStringList& listSegments)
{
    const QByteArray target = QByteArray::fromStdString(strTarget);
    const int nEnd = target.indexOf('?');
    const QByteArray path = nEnd < 0 ? target : target.left(nEnd);
    if (!path.startsWith('/'))
        return false;
    listSegments.clear();
    for (const QByteArray& segment : path.mid(1).split('/')) {
        // With its length: a decoded NUL must stay part of the name rather than end it.
        const QByteArray decoded = QByteArray::fromPercentEncoding(segment);
        listSegments << QString::fromUtf8(decoded.constData(), decoded.size());
    }
    return true;
}

// Whether the segments fit the route's path; the values of its brace segments go to listParams.
bool MatchPath(const char* szPath, const QStringList& listSegments, QStringList& listParams)
{
    const QStringList listPattern = QString::fromLatin1(szPath).mid(1).split('/');
    if (listPattern.size() != listSegments.size())
        return false;
    QStringList listFound;
    for (int i = 0; i < listPattern.size(); ++i) {
        if (listPattern.at(i).startsWith('{'))
            listFound << listSegments.at(i);
        else if (listPattern.at(i) != listSegments.at(i))
            return false;
    }
    listParams = listFound;
    return true;
}

// The index of the route for the method and path, or -1; listAllowed gets the methods of the routes with
// the path. HEAD is answered as GET is, without the body.
int FindEndpoint(const std::string& strMethod, const QStringList& listSegments, QStringList& listParams,
                 QStringList& listAllowed)
{
    const std::string strAs = strMethod == "HEAD" ? "GET" : strMethod;
    const QVector<CApiServer::T_Route>& routes = CApiServer::Routes();
    int nFound = -1;
    for (int i = 0; i < routes.size(); ++i) {
        QStringList listFound;
        if (!MatchPath(routes.at(i).szPath, listSegments, listFound))
            continue;
        listAllowed << routes.at(i).szMethod;
        if (strAs == routes.at(i).szMethod) {
            nFound = i;
            listParams = listFound;
        }
    }
    return nFound;
}

// The methods the routes with this path take, HEAD with GET; empty for a path no route has.
QStringList MethodsOf(const QStringList& listSegments)
{
    QStringList listMethods;
    QStringList listParams;
    FindEndpoint(std::string(), listSegments, listParams, listMethods);
    listMethods.removeDuplicates();
    if (listMethods.contains("GET"))
        listMethods << "HEAD";
    return listMethods;
}

// The ticket a request for the event stream shows in its query: the one place where something in a URL
// stands in for the token.
std::string StreamTicket(const CApiRequestHead& head)
{
    QStringList listSegments;
    QStringList listParams;
    QStringList listAllowed;
    if (!PathSegments(head.Target(), listSegments) ||
        FindEndpoint(head.Method(), listSegments, listParams, listAllowed) != E_EP_EVENTS)
        return {};
    const QString strTarget = QString::fromStdString(head.Target());
    const int nQuery = strTarget.indexOf('?');
    return nQuery < 0 ? std::string()
                      : QUrlQuery(strTarget.mid(nQuery + 1)).queryItemValue("ticket").toStdString();
}

// The media type of a Content-Type header, without its parameters, in lower case.
QString MediaType(const std::string& strContentType)
{
    return QString::fromStdString(strContentType).section(';', 0, 0).trimmed().toLower();
}

const char* StatusWords(int nStatus)
{
    switch (nStatus) {
    case 400:
        return "bad request";
    case 404:
        return "no such endpoint";
    case 413:
        return "request body too large";
    case 414:
        return "request target too long";
    case 415:
        return "the body must be JSON, sent as Content-Type: application/json";
    default:
        return "request failed";
    }
}

void SetJson(httplib::Response& res, int nStatus, const QByteArray& body)
{
    res.status = nStatus;
    res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
}

QByteArray Compact(const QJsonDocument& doc)
{
    return doc.toJson(QJsonDocument::Compact);
}
} // namespace

// One request's call on the event-loop thread and its answer. Whoever sets bDone first decides the
// answer: the loop with the result, or the waiting thread (time-out) or Stop with an error, as long as
// the loop has not started the call.
struct CApiServer::T_Call
{
    std::mutex mutex;
    std::condition_variable cond;
    bool bStarted = false;
    bool bDone = false;
    T_Reply reply;
};

const QVector<CApiServer::T_Route>& CApiServer::Routes()
{
    static const QVector<T_Route> kRoutes = {
        {"GET", "/api/v1/health"},
        {"GET", "/api/v1/devices"},
        {"GET", "/api/v1/scenes"},
        {"GET", "/api/v1/scenes/{name}"},
        {"POST", "/api/v1/scenes/{name}/apply"},
        {"POST", "/api/v1/search"},
        {"GET", "/api/v1/events"},
        {"POST", "/api/v1/events/ticket"},
        {"GET", "/api/v1/routes"},
        {"POST", "/api/v1/routes"},
        {"GET", "/api/v1/state"},
        {"POST", "/api/v1/check"},
        {"GET", "/api/v1/drift"},
        {"POST", "/api/v1/devices/{id}/cec"},
        {"POST", "/api/v1/devices/{id}/ir"},
        {"POST", "/api/v1/devices/{id}/serial"},
        {"POST", "/api/v1/devices/{id}/osd"},
        {"POST", "/api/v1/scenes/{name}/cec"},
    };
    return kRoutes;
}

QString CApiServer::DefaultListen()
{
    return QString("127.0.0.1:%1").arg(kDefaultPort);
}

bool CApiServer::ParseListen(const QString& strListen, QHostAddress& address, quint16& nPort)
{
    const int nColon = strListen.lastIndexOf(':');
    if (nColon <= 0)
        return false;
    QString strHost = strListen.left(nColon);
    if (strHost.startsWith('[') && strHost.endsWith(']'))
        strHost = strHost.mid(1, strHost.size() - 2);
    else if (strHost.contains(':'))
        return false;
    bool bOk = false;
    const uint nValue = strListen.mid(nColon + 1).toUInt(&bOk);
    if (!bOk || nValue > 65535)
        return false;
    const QHostAddress parsed(strHost == "localhost" ? QString("127.0.0.1") : strHost);
    if (parsed.isNull())
        return false;
    address = parsed;
    nPort = quint16(nValue);
    return true;
}

std::unique_ptr<CApiServer> CApiServer::StartConfigured(CHOIDevMgr* pDevMgr, QString* pStrError)
{
    return StartConfigured(pDevMgr, CAppSettings(), pStrError);
}

std::unique_ptr<CApiServer> CApiServer::StartConfigured(CHOIDevMgr* pDevMgr, const CAppSettings& settings,
                                                        QString* pStrError)
{
    if (settings.ApiListen().isEmpty())
        return nullptr;
    auto pServer = std::make_unique<CApiServer>(pDevMgr);
    if (!pServer->Start(settings.ApiListen(), settings, pStrError))
        return nullptr;
    return pServer;
}

CApiServer::CApiServer(CHOIDevMgr* pDevMgr, QObject* pParent) : QObject(pParent), m_pDevMgr(pDevMgr)
{
    m_hub.SetFlushRequest([this] {
        QMetaObject::invokeMethod(
            this, [this] { m_hub.Flush(); }, Qt::QueuedConnection);
    });
    m_policy.SetTicketBook(&m_tickets);
    ConnectEvents();
    m_pOperations = std::make_unique<CApiOperations>(*pDevMgr, m_hub);
    m_pLiveEvents = std::make_unique<CApiLiveEvents>(*pDevMgr, m_hub, *m_pOperations);
    m_pLiveState = std::make_unique<CApiLiveState>(*pDevMgr, *m_pOperations);
    m_pRoutes = std::make_unique<CApiRoutes>(*pDevMgr, *m_pOperations);
    m_pActions = std::make_unique<CApiDeviceActions>(*pDevMgr, m_hub);
}

CApiServer::~CApiServer()
{
    Stop();
}

bool CApiServer::Start(const QString& strListen, const CAppSettings& settings, QString* pStrError)
{
    if (settings.IsApiTokenCut())
        m_pDevMgr->EmitProgressLog(
            tr("The api_token in app.ini ends at a ';', which starts a comment there: "
               "only the part before it is the token. Put the token in double quotes."));
    return Start(strListen, settings, settings.ApiToken(), pStrError);
}

bool CApiServer::Start(const QString& strListen, const CAppSettings& settings, const QString& strToken,
                       QString* pStrError)
{
    SetAllowedHosts(settings.ApiAllowedHosts());
    SetAllowedOrigins(settings.ApiAllowedOrigins());
    return Start(strListen, strToken, pStrError);
}

bool CApiServer::Start(const QString& strListen, const QString& strToken, QString* pStrError)
{
    Stop();
    const auto fail = [pStrError](const QString& strText) {
        if (pStrError)
            *pStrError = strText;
        return false;
    };
    QHostAddress address;
    quint16 nPort = 0;
    if (!ParseListen(strListen, address, nPort))
        return fail(tr("The control API cannot listen on '%1': give ADDR:PORT, for example %2.")
                        .arg(EscapeControlChars(strListen), DefaultListen()));
    if (!address.isLoopback() && strToken.isEmpty())
        return fail(tr("The control API does not listen on %1 without a token: that address is reachable "
                       "from other machines. Set api_token in app.ini, or listen on 127.0.0.1.")
                        .arg(strListen));
    if (!address.isLoopback() && strToken.size() < kMinNetworkTokenChars)
        return fail(tr("The control API does not listen on %1 with a token of fewer than %2 characters: "
                       "that address is reachable from other machines. Set a longer api_token in app.ini.")
                        .arg(strListen)
                        .arg(kMinNetworkTokenChars));

    auto pHttp = std::make_unique<CApiHttpServer>(CApiHttpServer::T_Limits{
        kMaxConnections, kMaxConnectionsPerAddress, m_nMaxEventStreams, kMaxTokenConnectionsOverLimit});
    pHttp->SetIdleTimeoutMs(m_nIdleTimeoutMs);
    pHttp->SetHeadDeadlineMs(m_nHeadDeadlineMs);
    pHttp->set_payload_max_length(kMaxBodyBytes);
    // Only SO_REUSEADDR: a second server on the same port must fail rather than share it.
    pHttp->set_socket_options([](socket_t nSocket) {
        const int nYes = 1;
        ::setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof nYes);
    });
    pHttp->SetAdmission([this](const CApiRequestHead& head, const CApiHttpServer::T_Peer& peer,
                               bool bOverLimit) { return Admit(head, peer, bOverLimit); });
    // HTTP/1.1: a request with neither length nor chunks has no body. The library would wait for the
    // client to close instead (curl -X POST sends no length), so the rule is written into the request.
    pHttp->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
            const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library's own refusals: after one of them the rest of the connection's bytes cannot be trusted
    // to start a request.
    pHttp->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            CApiHttpServer::CloseAfterAnswer();
            SetJson(res, res.status, Compact(QJsonDocument(QJsonObject{{"error", StatusWords(res.status)}})));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Every answer to a page of an allowed origin says so, or the browser keeps it from the page.
    pHttp->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        for (const auto& header : m_cors.ForOrigin(req.get_header_value("Origin")))
            res.set_header(header.first.c_str(), header.second);
    });
    pHttp->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res, {}); });
    // The body is read here rather than by the library, which reports a chunked body over the limit as
    // a bad request.
    pHttp->Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
        std::string strBody;
        const bool bRead = reader([&strBody](const char* pData, size_t nLen) {
            strBody.append(pData, nLen);
            return strBody.size() <= size_t(kMaxBodyBytes);
        });
        if (strBody.size() > size_t(kMaxBodyBytes)) {
            CApiHttpServer::CloseAfterAnswer();
            SetJson(res, 413, Compact(Error(413, StatusWords(413)).body));
        } else if (!bRead) {
            CApiHttpServer::CloseAfterAnswer();
            SetJson(res, 400, Compact(Error(400, StatusWords(400)).body));
        } else {
            Dispatch(req, res, strBody);
        }
    });

    m_policy.SetToken(strToken);
    m_policy.SetListenAddress(address);
    {
        std::lock_guard<std::mutex> lock(m_mutexCalls);
        m_bStopping = false;
    }
    const std::string strHost = address.toString().toStdString();
    const int nBound = nPort == 0                            ? pHttp->bind_to_any_port(strHost)
                       : pHttp->bind_to_port(strHost, nPort) ? nPort
                                                             : -1;
    if (nBound <= 0)
        return fail(tr("The control API cannot listen on %1: the address is in use or not one of this "
                       "machine's.")
                        .arg(strListen));
    pHttp->WidenBacklog();
    m_pHttp = std::move(pHttp);
    m_address = address;
    m_nPort = quint16(nBound);
    m_thread = std::thread([pHttp = m_pHttp.get()] { pHttp->listen_after_bind(); });
    m_pDevMgr->EmitProgressLog(tr("Control API listening on %1:%2%3.")
                                   .arg(address.protocol() == QAbstractSocket::IPv6Protocol
                                            ? "[" + address.toString() + "]"
                                            : address.toString())
                                   .arg(m_nPort)
                                   .arg(m_policy.HasToken() ? tr(", token required") : QString()));
    return true;
}

void CApiServer::Stop()
{
    if (!m_pHttp)
        return;
    CancelCalls();
    m_hub.CloseAll();
    m_pHttp->StopServing();
    m_thread.join();
    m_pHttp.reset();
    m_nPort = 0;
}

// ---- server threads -----------------------------------------------------------------------------

namespace {
CApiHttpServer::T_Refusal Refusal(int nStatus, const QString& strError, const std::string& strHeaders = {})
{
    return {nStatus, CApiHttpServer::ErrorJson(strError.toStdString()), strHeaders};
}
} // namespace

// What is answered from the head alone, with the headers that let a page of an allowed origin read it.
CApiHttpServer::T_Refusal CApiServer::Admit(const CApiRequestHead& head, const CApiHttpServer::T_Peer& peer,
                                            bool bOverLimit)
{
    // Past the connection limit only a client that proves itself with the token is served, and a
    // preflight carries none.
    CApiHttpServer::T_Refusal answer = bOverLimit ? CApiHttpServer::T_Refusal() : AnswerPreflight(head, peer);
    if (answer.nStatus == 0)
        answer = AdmitRequest(head, peer, bOverLimit);
    if (answer.nStatus != 0)
        answer.strHeaders += CApiCors::Lines(m_cors.ForOrigin(head.Header("origin")));
    return answer;
}

// A browser asks this before a page's request with a token or a JSON body, and its question carries no
// token. Only a page of an allowed origin, naming this server and a known path, is answered; any other
// OPTIONS request goes on to be refused.
CApiHttpServer::T_Refusal CApiServer::AnswerPreflight(const CApiRequestHead& head,
                                                      const CApiHttpServer::T_Peer& peer) const
{
    QStringList listSegments;
    if (!m_cors.IsPreflight(head) ||
        !m_policy.NamesThisServer(head, QString::fromStdString(peer.strLocalAddress)) ||
        !PathSegments(head.Target(), listSegments))
        return {};
    const QStringList listMethods = MethodsOf(listSegments);
    if (listMethods.isEmpty())
        return {};
    return {204, {}, CApiCors::Lines(CApiCors::ForPreflight(listMethods))};
}

// Every refusal that needs no more than the head, before the library reads the body and before
// anything reaches the console: access (host, origin, token or ticket), the route, the body's type and
// size.
CApiHttpServer::T_Refusal CApiServer::AdmitRequest(const CApiRequestHead& head,
                                                   const CApiHttpServer::T_Peer& peer, bool bOverLimit)
{
    const CApiAccessPolicy::T_Verdict verdict =
        m_policy.Check(head, QString::fromStdString(peer.strLocalAddress), StreamTicket(head));
    if (verdict.nStatus != 0) {
        LogRefusal(head, peer, verdict);
        return Refusal(verdict.nStatus, verdict.strError,
                       verdict.nStatus == 401 ? "WWW-Authenticate: Bearer\r\n" : "");
    }
    // Past the connection limit only a client that proves itself with the token is served.
    if (bOverLimit && !(m_policy.HasToken() && m_policy.HasValidToken(head)))
        return Refusal(503, "too many connections");
    QStringList listSegments;
    if (!PathSegments(head.Target(), listSegments))
        return Refusal(400, "bad request target");
    QStringList listParams;
    QStringList listAllowed;
    if (FindEndpoint(head.Method(), listSegments, listParams, listAllowed) < 0) {
        if (listAllowed.isEmpty())
            return Refusal(404, "no such endpoint");
        return Refusal(405, "method not allowed",
                       "Allow: " + MethodsOf(listSegments).join(", ").toStdString() + "\r\n");
    }
    if (head.Method() == "POST" && MediaType(head.Header("content-type")) != "application/json")
        return Refusal(415, StatusWords(415));
    if (head.ContentLength() > kMaxBodyBytes)
        return Refusal(413, StatusWords(413));
    return {};
}

// With the request and the client, never with what the client sent as its token.
void CApiServer::LogRefusal(const CApiRequestHead& head, const CApiHttpServer::T_Peer& peer,
                            const CApiAccessPolicy::T_Verdict& verdict)
{
    const QString strPath = QString::fromStdString(head.Target()).section('?', 0, 0).left(kLoggedPathChars);
    const QString strRequest =
        QString::fromStdString(head.Method()).left(16) + " " + EscapeControlChars(strPath);
    const QString strClient = QString::fromStdString(peer.strAddress);
    const QString strSource = tr("Control API: requests refused from %1").arg(strClient);
    if (verdict.nStatus == 401)
        LogLater(strSource,
                 tr("Control API: refused %1 from %2 without a valid token.").arg(strRequest, strClient));
    else
        LogLater(strSource,
                 tr("Control API: refused %1 from %2: %3.").arg(strRequest, strClient, verdict.strError));
}

void CApiServer::Dispatch(const httplib::Request& req, httplib::Response& res, const std::string& strBody)
{
    QStringList listSegments;
    if (!PathSegments(req.target, listSegments)) {
        SetJson(res, 400, Compact(Error(400, "bad request target").body));
        return;
    }
    QStringList listParams;
    QStringList listAllowed;
    const int nEndpoint = FindEndpoint(req.method, listSegments, listParams, listAllowed);
    T_Reply reply;
    switch (nEndpoint) {
    case E_EP_HEALTH:
        reply = CallOnLoop([this] { return Health(); });
        break;
    case E_EP_DEVICES:
        reply = CallOnLoop([this] { return Devices(); });
        break;
    case E_EP_SCENES:
        reply = CallOnLoop([this] { return Scenes(); });
        break;
    case E_EP_SCENE:
        reply = CallOnLoop([this, strName = listParams.first()] { return Scene(strName); });
        break;
    case E_EP_APPLY:
        reply = CallOnLoop([this, strName = listParams.first()] { return ApplyScene(strName); });
        break;
    case E_EP_SEARCH: {
        const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(strBody));
        const QJsonValue restore = body.object().value("restore");
        if (!body.isObject() || !(restore.isBool() || restore.isUndefined()))
            reply = Error(400, "the body must be a JSON object such as {\"restore\": false}");
        else
            reply = CallOnLoop([this, bRestore = restore.toBool()] { return StartSearch(bRestore); });
        break;
    }
    case E_EP_ROUTES:
        reply = OnLoop([this] { return m_pRoutes->List(); });
        break;
    case E_EP_ROUTE:
        reply = OnLoop([this, body = QByteArray::fromStdString(strBody)] { return m_pRoutes->Route(body); });
        break;
    case E_EP_STATE:
        reply = OnLoop([this] { return m_pLiveState->State(); });
        break;
    case E_EP_CHECK:
        reply = OnLoop(
            [this, body = QByteArray::fromStdString(strBody)] { return m_pLiveState->StartCheck(body); });
        break;
    case E_EP_DRIFT:
        reply = OnLoop([this] { return m_pLiveState->Drift(); });
        break;
    case E_EP_DEVICE_CEC:
    case E_EP_DEVICE_IR:
    case E_EP_DEVICE_SERIAL:
    case E_EP_DEVICE_OSD:
        reply = OnLoop([this, strKey = listParams.first(), strAction = listSegments.last(),
                        body = QByteArray::fromStdString(strBody)] {
            return m_pActions->Device(strKey, strAction, body);
        });
        break;
    case E_EP_SCENE_CEC:
        reply = OnLoop([this, strName = listParams.first(), body = QByteArray::fromStdString(strBody)] {
            return m_pActions->SceneCec(strName, body);
        });
        break;
    case E_EP_EVENTS:
        if (req.method == "HEAD") {
            res.set_header("Content-Type", "text/event-stream");
            return;
        }
        if (m_pHttp->EnterStream()) {
            ServeEvents(res, req.get_header_value("Last-Event-ID"));
            return;
        }
        CApiHttpServer::CloseAfterAnswer();
        reply = Error(503, "too many event streams");
        break;
    case E_EP_TICKET:
        IssueTicket(res);
        return;
    default:
        // Admit has refused every other request.
        reply = Error(404, "no such endpoint");
        break;
    }
    if (reply.nStatus == 409)
        res.set_header("Retry-After", kRetryAfterSeconds);
    SetJson(res, reply.nStatus, BodyOf(reply));
}

QByteArray CApiServer::BodyOf(const T_Reply& reply)
{
    if (reply.fnBody)
        return Compact(reply.fnBody());
    if (reply.vecScenes.isEmpty() && !reply.bSceneArray)
        return Compact(reply.body);
    if (!reply.bSceneArray)
        return Compact(QJsonDocument(reply.vecScenes.first().ToJson()));
    QVector<T_ApiSceneSnapshot> vecCached;
    QByteArray cachedJson;
    {
        // Shared copies: the comparison runs without holding the other server threads up.
        std::lock_guard<std::mutex> lock(m_mutexSceneCache);
        vecCached = m_vecCachedScenes;
        cachedJson = m_cachedScenesJson;
    }
    if (!cachedJson.isEmpty() && vecCached == reply.vecScenes)
        return cachedJson;
    QJsonArray scenes;
    for (const T_ApiSceneSnapshot& scene : reply.vecScenes)
        scenes.append(scene.ToJson());
    const QByteArray json = Compact(QJsonDocument(scenes));
    std::lock_guard<std::mutex> lock(m_mutexSceneCache);
    m_vecCachedScenes = reply.vecScenes;
    m_cachedScenesJson = json;
    return json;
}

CApiServer::T_Reply CApiServer::CallOnLoop(LoopFn fn)
{
    auto pCall = std::make_shared<T_Call>();
    {
        std::lock_guard<std::mutex> lock(m_mutexCalls);
        if (m_bStopping)
            return Error(503, "the server is stopping");
        m_setCalls.insert(pCall);
    }
    QMetaObject::invokeMethod(
        this,
        [pCall, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> lock(pCall->mutex);
                if (pCall->bDone)
                    return;
                pCall->bStarted = true;
            }
            T_Reply reply = fn();
            {
                std::lock_guard<std::mutex> lock(pCall->mutex);
                pCall->reply = std::move(reply);
                pCall->bDone = true;
            }
            pCall->cond.notify_all();
        },
        Qt::QueuedConnection);

    T_Reply reply;
    {
        std::unique_lock<std::mutex> lock(pCall->mutex);
        const bool bDone = pCall->cond.wait_for(lock, std::chrono::milliseconds(m_nCallTimeoutMs),
                                                [&pCall] { return pCall->bDone; });
        if (!bDone && !pCall->bStarted) {
            pCall->bDone = true;
            pCall->reply = Error(503, "the console did not answer in time");
        }
        // A call the loop has begun runs to its end, so that the answer tells what it did.
        pCall->cond.wait(lock, [&pCall] { return pCall->bDone; });
        reply = pCall->reply;
    }
    std::lock_guard<std::mutex> lock(m_mutexCalls);
    m_setCalls.erase(pCall);
    return reply;
}

void CApiServer::CancelCalls()
{
    std::lock_guard<std::mutex> lock(m_mutexCalls);
    m_bStopping = true;
    for (const std::shared_ptr<T_Call>& pCall : m_setCalls) {
        {
            std::lock_guard<std::mutex> callLock(pCall->mutex);
            if (!pCall->bDone) {
                pCall->bDone = true;
                pCall->reply = Error(503, "the server is stopping");
            }
        }
        pCall->cond.notify_all();
    }
}

// A ticket for the event stream, for a client that cannot send the token there (a browser's EventSource
// sends no headers). Never stored by a cache: it is as good as the token until it is used.
void CApiServer::IssueTicket(httplib::Response& res)
{
    const QJsonObject ticket{{"ticket", QString::fromStdString(m_tickets.Issue())},
                             {"expires_in", m_tickets.LifetimeMs() / 1000}};
    SetJson(res, 201, Compact(QJsonDocument(ticket)));
    res.set_header("Cache-Control", "no-store");
}

void CApiServer::ServeEvents(httplib::Response& res, const std::string& strLastEventId)
{
    std::vector<std::string> replay;
    std::shared_ptr<CApiEventQueue> pQueue = m_hub.Subscribe(strLastEventId, replay);
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [pQueue, replay = std::move(replay), bFirst = true](size_t, httplib::DataSink& sink) mutable {
            // A comment at once, so that the client knows the stream is live before any event; then
            // what the client missed.
            static const std::string kHello = ": events of the console\n\n";
            static const std::string kHeartbeat = ": keep-alive\n\n";
            if (bFirst) {
                bFirst = false;
                std::string strStart = kHello;
                for (const std::string& strEvent : replay)
                    strStart += strEvent;
                replay.clear();
                return sink.write(strStart.data(), strStart.size());
            }
            bool bClosed = false;
            const std::string strEvents = pQueue->Take(kHeartbeatMs, bClosed);
            if (bClosed) {
                sink.done();
                return true;
            }
            if (strEvents.empty())
                return sink.write(kHeartbeat.data(), kHeartbeat.size());
            return sink.write(strEvents.data(), strEvents.size());
        },
        [this, pQueue](bool) { m_hub.Unsubscribe(pQueue); });
}

void CApiServer::LogLater(const QString& strSource, const QString& strLine)
{
    QMetaObject::invokeMethod(
        this, [this, strSource, strLine] { m_pDevMgr->EmitLimitedLog(strSource, strLine); },
        Qt::QueuedConnection);
}

CApiServer::T_Reply CApiServer::OnLoop(std::function<T_ApiResult()> fn)
{
    return CallOnLoop([fn = std::move(fn)] {
        const T_ApiResult result = fn();
        T_Reply reply = JsonReply(result.nStatus, result.body);
        reply.fnBody = result.fnBody;
        return reply;
    });
}

CApiServer::T_Reply CApiServer::JsonReply(int nStatus, const QJsonDocument& body)
{
    T_Reply reply;
    reply.nStatus = nStatus;
    reply.body = body;
    return reply;
}

CApiServer::T_Reply CApiServer::Error(int nStatus, const QString& strText)
{
    return JsonReply(nStatus, QJsonDocument(QJsonObject{{"error", strText}}));
}

// ---- event-loop thread --------------------------------------------------------------------------

bool CApiServer::IsBusy() const
{
    return m_pDevMgr->IsBusy();
}

CApiServer::T_Reply CApiServer::Health() const
{
    return JsonReply(200, QJsonDocument(QJsonObject{
                              {"version", HOI_VERSION_TEXT},
                              {"busy", IsBusy()},
                              {"searching", m_pDevMgr->IsSearching()},
                              {"devices", m_pDevMgr->DevCount()},
                              {"scenes", m_pDevMgr->SceneCount()},
                          }));
}

CApiServer::T_Reply CApiServer::Devices() const
{
    QJsonArray devices;
    for (int i = 0; i < m_pDevMgr->DevCount(); ++i)
        devices.append(ApiJson::Device(*m_pDevMgr, *m_pDevMgr->DevAt(i)));
    return JsonReply(200, QJsonDocument(devices));
}

CApiServer::T_Reply CApiServer::Scenes() const
{
    T_Reply reply;
    reply.bSceneArray = true;
    for (int i = 0; i < m_pDevMgr->SceneCount(); ++i)
        reply.vecScenes.append(T_ApiSceneSnapshot::Of(*m_pDevMgr->SceneAt(i), m_pDevMgr->ActiveScenes()));
    return reply;
}

CApiServer::T_Reply CApiServer::Scene(const QString& strName) const
{
    const CHOIScene* pScene = m_pDevMgr->FindScene(strName);
    if (!pScene)
        return Error(404, "no such scene");
    T_Reply reply;
    reply.vecScenes.append(T_ApiSceneSnapshot::Of(*pScene, m_pDevMgr->ActiveScenes()));
    return reply;
}

CApiServer::T_Reply CApiServer::ApplyScene(const QString& strName)
{
    CHOIScene* pScene = m_pDevMgr->FindScene(strName);
    if (!pScene)
        return Error(404, "no such scene");
    if (IsBusy())
        return Error(409, "the console is busy with a search or an apply");
    m_pDevMgr->EmitProgressLog(tr("Control API: apply scene '%1'.").arg(strName));
    pScene->Apply(E_ApplyMode::E_AM_BY_HAND);
    T_Reply reply;
    reply.nStatus = 202;
    reply.vecScenes.append(T_ApiSceneSnapshot::Of(*pScene, m_pDevMgr->ActiveScenes()));
    return reply;
}

CApiServer::T_Reply CApiServer::StartSearch(bool bRestore)
{
    if (IsBusy() || !m_pDevMgr->StartSearch(bRestore))
        return Error(409, "the console is busy with a search or an apply");
    return JsonReply(202, QJsonDocument(QJsonObject{{"searching", true}, {"restore", bRestore}}));
}

void CApiServer::ConnectEvents()
{
    connect(m_pDevMgr, &CHOIDevMgr::OnProgressLog, this, [this](QString strLog) {
        if (Publishing())
            m_hub.Publish("log", {{"line", strLog}});
    });
    connect(m_pDevMgr, &CHOIDevMgr::OnProgressNotify, this, [this](E_ProgressNotify eNotify, int nProgress) {
        if (Publishing())
            m_hub.Publish("progress", {{"kind", ApiJson::ProgressKind(eNotify)}, {"value", nProgress}});
    });
    connect(m_pDevMgr, &CHOIDevMgr::OnSceneStatusChange, this,
            [this](CHOIScene* pScene, E_SceneStatus eStatus) {
                if (Publishing() && pScene)
                    m_hub.Publish("scene", ApiJson::SceneStatus(*pScene, eStatus));
            });
    connect(m_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, [this](CHOIDev* pDev, E_DeviceNotify eNotify) {
        if (Publishing() && pDev)
            m_hub.Publish("device", {{"event", ApiJson::DeviceEvent(eNotify)},
                                     {"device", ApiJson::Device(*m_pDevMgr, *pDev)}});
    });
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStart, this, [this] {
        if (Publishing())
            m_hub.Publish("search", {{"state", "started"}});
    });
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStop, this, [this](int nDevFound, bool bRestore) {
        if (Publishing())
            m_hub.Publish("search", {{"state", "finished"}, {"found", nDevFound}, {"restore", bRestore}});
    });
}
