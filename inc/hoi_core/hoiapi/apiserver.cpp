#include "apiserver.h"

#include "hoiapi/apihttpserver.h"
#include "hoiapi/apijson.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/hoiglobal.h"
#include "hoiversion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>

#include <chrono>
#include <cstdlib>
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
};

// Longest part of a request path a log line repeats.
constexpr int kLoggedPathChars = 120;

// Compares without an early exit, so that the time taken says nothing about how much of a guess was right.
bool EqualInConstantTime(const std::string& strA, const std::string& strB)
{
    unsigned char nDiff = strA.size() == strB.size() ? 0 : 1;
    const size_t nLen = std::max(strA.size(), strB.size());
    for (size_t i = 0; i < nLen; ++i) {
        const unsigned char a = i < strA.size() ? static_cast<unsigned char>(strA[i]) : 0;
        const unsigned char b = i < strB.size() ? static_cast<unsigned char>(strB[i]) : 0;
        nDiff |= a ^ b;
    }
    return nDiff == 0;
}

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

// The index of the route for the method and path, or -1; bPathKnown tells whether some route has the path.
int FindEndpoint(const std::string& strMethod, const QStringList& listSegments, QStringList& listParams,
                 bool& bPathKnown)
{
    const QVector<CApiServer::T_Route>& routes = CApiServer::Routes();
    for (int i = 0; i < routes.size(); ++i) {
        if (!MatchPath(routes.at(i).szPath, listSegments, listParams))
            continue;
        bPathKnown = true;
        if (strMethod == routes.at(i).szMethod)
            return i;
    }
    return -1;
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
    if (!pServer->Start(settings.ApiListen(), settings.ApiToken(), pStrError))
        return nullptr;
    return pServer;
}

CApiServer::CApiServer(CHOIDevMgr* pDevMgr, QObject* pParent) : QObject(pParent), m_pDevMgr(pDevMgr)
{
    ConnectEvents();
}

CApiServer::~CApiServer()
{
    Stop();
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

    auto pHttp = std::make_unique<CApiHttpServer>(kMaxConnections);
    pHttp->SetIdleTimeoutMs(m_nIdleTimeoutMs);
    // Only SO_REUSEADDR: a second server on the same port must fail rather than share it.
    pHttp->set_socket_options([](socket_t nSocket) {
        const int nYes = 1;
        ::setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &nYes, sizeof nYes);
    });
    pHttp->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return Authorize(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                   : httplib::Server::HandlerResponse::Handled;
    });
    pHttp->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            SetJson(res, res.status, Compact(QJsonDocument(QJsonObject{{"error", StatusWords(res.status)}})));
            return httplib::Server::HandlerResponse::Handled;
        }));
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

    m_strToken = strToken;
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
                                   .arg(m_strToken.isEmpty() ? QString() : tr(", token required")));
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

bool CApiServer::Authorize(const httplib::Request& req, httplib::Response& res)
{
    // HTTP/1.1: a request with neither length nor chunks has no body. The library would wait for the
    // client to close instead (curl -X POST sends no length), so the rule is written into the request.
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
        const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
    const std::string strLength = req.get_header_value("Content-Length");
    if (!strLength.empty() && std::strtoull(strLength.c_str(), nullptr, 10) > kMaxBodyBytes) {
        CApiHttpServer::CloseAfterAnswer();
        SetJson(res, 413, Compact(Error(413, StatusWords(413)).body));
        return false;
    }
    if (m_strToken.isEmpty())
        return true;
    const std::string strExpected = "Bearer " + m_strToken.toStdString();
    if (EqualInConstantTime(req.get_header_value("Authorization"), strExpected))
        return true;
    CApiHttpServer::CloseAfterAnswer();
    res.set_header("WWW-Authenticate", "Bearer");
    SetJson(res, 401, Compact(Error(401, "a valid bearer token is required").body));
    const QString strPath = QString::fromStdString(req.path).left(kLoggedPathChars);
    const QString strClient = QString::fromStdString(req.remote_addr);
    LogLater(tr("Control API: requests refused from %1").arg(strClient),
             tr("Control API: refused %1 %2 from %3 without a valid token.")
                 .arg(QString::fromStdString(req.method).left(16), EscapeControlChars(strPath), strClient));
    return false;
}

void CApiServer::Dispatch(const httplib::Request& req, httplib::Response& res, const std::string& strBody)
{
    QStringList listSegments;
    if (!PathSegments(req.target, listSegments)) {
        SetJson(res, 400, Compact(Error(400, "bad request target").body));
        return;
    }
    bool bPathKnown = false;
    QStringList listParams;
    const int nEndpoint = FindEndpoint(req.method, listSegments, listParams, bPathKnown);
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
    case E_EP_EVENTS:
        ServeEvents(res);
        return;
    default:
        reply = bPathKnown ? Error(405, "method not allowed") : Error(404, "no such endpoint");
        break;
    }
    SetJson(res, reply.nStatus, BodyOf(reply));
}

QByteArray CApiServer::BodyOf(const T_Reply& reply)
{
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

void CApiServer::ServeEvents(httplib::Response& res)
{
    std::shared_ptr<CApiEventQueue> pQueue = m_hub.Subscribe();
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [pQueue, bFirst = true](size_t, httplib::DataSink& sink) mutable {
            // A comment at once, so that the client knows the stream is live before any event.
            static const std::string kHello = ": events of the console\n\n";
            static const std::string kHeartbeat = ": keep-alive\n\n";
            if (bFirst) {
                bFirst = false;
                return sink.write(kHello.data(), kHello.size());
            }
            bool bClosed = false;
            const std::vector<std::string> events = pQueue->Take(kHeartbeatMs, bClosed);
            if (bClosed) {
                sink.done();
                return true;
            }
            if (events.empty())
                return sink.write(kHeartbeat.data(), kHeartbeat.size());
            for (const std::string& strEvent : events) {
                if (!sink.write(strEvent.data(), strEvent.size()))
                    return false;
            }
            return true;
        },
        [this, pQueue](bool) { m_hub.Unsubscribe(pQueue); });
}

void CApiServer::LogLater(const QString& strSource, const QString& strLine)
{
    QMetaObject::invokeMethod(
        this, [this, strSource, strLine] { m_pDevMgr->EmitLimitedLog(strSource, strLine); },
        Qt::QueuedConnection);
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
    if (m_pDevMgr->IsSearching())
        return true;
    for (int i = 0; i < m_pDevMgr->SceneCount(); ++i) {
        if (m_pDevMgr->SceneAt(i)->IsBusy())
            return true;
    }
    return false;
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
        reply.vecScenes.append(T_ApiSceneSnapshot::Of(*m_pDevMgr->SceneAt(i)));
    return reply;
}

CApiServer::T_Reply CApiServer::Scene(const QString& strName) const
{
    const CHOIScene* pScene = m_pDevMgr->FindScene(strName);
    if (!pScene)
        return Error(404, "no such scene");
    T_Reply reply;
    reply.vecScenes.append(T_ApiSceneSnapshot::Of(*pScene));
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
    pScene->Apply(1);
    T_Reply reply;
    reply.nStatus = 202;
    reply.vecScenes.append(T_ApiSceneSnapshot::Of(*pScene));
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
