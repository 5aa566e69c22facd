// The control API's server on 127.0.0.1 with the real manager holding the demo project: what each
// endpoint answers, the token rules, limits on bodies, connections and idle clients, the log lines of
// refused requests, scene names in paths, the event stream and its resumption, cross-origin pages, event
// stream tickets, and the routes the OpenAPI file documents. Nothing here reaches a device.
#include "hoiapi/apicors.h"
#include "hoiapi/apieventqueue.h"
#include "hoiapi/apiserver.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoidev/logfilewriter.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/hoiglobal.h"
#include "httptestclient.h"
#include "simfixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <arpa/inet.h>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace HoiTest;

namespace {
const QString kOddScene = QString::fromUtf8("Stage #1 & 50%+\xc3\xbc");
const QByteArray kToken = "s3cret-T0ken";
constexpr int kIdleMs = 600;

QByteArray Get(const QByteArray& target, const QByteArray& extraHeaders = QByteArray())
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

bool OpenStream(CHttpConnection& stream, quint16 nPort, const QByteArray& extraHeaders = QByteArray())
{
    if (!stream.Connect(nPort, kShortMs))
        return false;
    stream.Write(Get("/api/v1/events", extraHeaders));
    return stream.WaitStreamStart(kShortMs);
}

bool IsLogLine(const T_StreamEvent& event, const QString& strText)
{
    return event.strType == "log" && event.data.value("line").toString().endsWith(" - " + strText);
}

// Whether the events are log lines "<prefix> <first>", "<prefix> <first + 1>", ... with ids rising by one
// from nFirstId.
bool AreConsecutive(const QList<T_StreamEvent>& events, qlonglong nFirstId, const QString& strPrefix,
                    int nFirst)
{
    for (int i = 0; i < events.size(); ++i) {
        if (events.at(i).nId != nFirstId + i ||
            !IsLogLine(events.at(i), strPrefix + QString::number(nFirst + i)))
            return false;
    }
    return true;
}

// Sends the request on nCount connections at once (within the server's connection limit); how many
// answers had the status.
int CountAnswersAtOnce(quint16 nPort, const QByteArray& request, int nCount, int nStatus)
{
    std::vector<std::unique_ptr<CHttpConnection>> connections;
    for (int i = 0; i < nCount; ++i) {
        connections.push_back(std::make_unique<CHttpConnection>());
        connections.back()->Socket().connectToHost(QHostAddress::LocalHost, nPort);
        connections.back()->Write(request);
    }
    int nMatching = 0;
    for (const std::unique_ptr<CHttpConnection>& pConnection : connections) {
        T_HttpAnswer answer;
        nMatching += pConnection->WaitAnswer(answer, kMediumMs) && answer.nStatus == nStatus ? 1 : 0;
    }
    return nMatching;
}
} // namespace

class TestApiServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void endpoints_data();
    void endpoints();
    void answersDescribeTheProject();
    void answersFollowChanges();
    void routeRefusals_data();
    void routeRefusals();
    void deviceIds_data();
    void deviceIds();
    void sceneNamesInPaths_data();
    void sceneNamesInPaths();
    void searchBodies_data();
    void searchBodies();
    void tokenRules_data();
    void tokenRules();
    void refusalsLogBounded();
    void refusesToStart_data();
    void refusesToStart();
    void tokenFromSettings();
    void startedBySettings_data();
    void startedBySettings();
    void oversizedBodies();
    void requestHeads_data();
    void requestHeads();
    void headDeadline();
    void tokenCutByComment_data();
    void tokenCutByComment();
    void connectionLimit();
    void eventStreamsHaveSlotsOfTheirOwn();
    void idleConnectionsClose();
    void stopEndsEveryConnection();
    void busyLoopCannotHoldRequests();
    void eventStream();
    void eventBacklogIsBounded();
    void resumeAfterLastEventId_data();
    void resumeAfterLastEventId();
    void resumeWhileEventsFlow();
    void crossOriginPages_data();
    void crossOriginPages();
    void streamTickets_data();
    void streamTickets();
    void methodsOfEveryRoute();
    void openApiListsEveryRoute();

private:
    // nHeadMs: the head deadline, by default the idle time.
    bool StartServer(const QString& strToken = QString(), int nIdleMs = kIdleMs, int nHeadMs = 0);
    quint16 Port() const { return m_pServer->Port(); }

    std::unique_ptr<CHOIDevMgr> m_pMgr;
    std::unique_ptr<CApiServer> m_pServer;
    QStringList m_log;
    // The log files of the manager.
    QTemporaryDir m_logDir;
};

void TestApiServer::initTestCase()
{
    m_pMgr = std::make_unique<CHOIDevMgr>();
    QVERIFY(m_pMgr->LoadProducts());
    QString strError;
    QVERIFY2(m_pMgr->ImportDevInfoFile(HOI_DEMO_PROJECT, &strError), qPrintable(strError));
    QVERIFY(m_pMgr->AddScene(kOddScene));
    connect(m_pMgr.get(), &CHOIDevMgr::OnProgressLog, this, [this](QString strLog) { m_log << strLog; });
    m_pMgr->Log().KeepOnDisk(m_logDir.path(), true);
}

void TestApiServer::init()
{
    m_log.clear();
    QVERIFY(StartServer());
}

void TestApiServer::cleanup()
{
    m_pServer.reset();
}

bool TestApiServer::StartServer(const QString& strToken, int nIdleMs, int nHeadMs)
{
    m_pServer = std::make_unique<CApiServer>(m_pMgr.get());
    m_pServer->SetIdleTimeoutMs(nIdleMs);
    m_pServer->SetHeadDeadlineMs(nHeadMs > 0 ? nHeadMs : nIdleMs);
    m_pServer->SetAllowedHosts({"console.example"});
    m_pServer->SetAllowedOrigins({"http://panel.example:8000"});
    QString strError;
    const bool bStarted = m_pServer->Start("127.0.0.1:0", strToken, &strError);
    if (!bStarted)
        qWarning() << strError;
    return bStarted && m_pServer->Port() != 0;
}

void TestApiServer::endpoints_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");

    QTest::newRow("health") << QByteArray("GET") << QByteArray("/api/v1/health") << 200;
    QTest::newRow("devices") << QByteArray("GET") << QByteArray("/api/v1/devices") << 200;
    QTest::newRow("scenes") << QByteArray("GET") << QByteArray("/api/v1/scenes") << 200;
    QTest::newRow("scene") << QByteArray("GET") << QByteArray("/api/v1/scenes/Lobby") << 200;
    QTest::newRow("query ignored") << QByteArray("GET") << QByteArray("/api/v1/scenes/Lobby?x=1") << 200;
    QTest::newRow("unknown scene") << QByteArray("GET") << QByteArray("/api/v1/scenes/Nowhere") << 404;
    QTest::newRow("apply unknown scene")
        << QByteArray("POST") << QByteArray("/api/v1/scenes/Nowhere/apply") << 404;
    QTest::newRow("apply by GET") << QByteArray("GET") << QByteArray("/api/v1/scenes/Lobby/apply") << 405;
    QTest::newRow("scenes by POST") << QByteArray("POST") << QByteArray("/api/v1/scenes") << 405;
    QTest::newRow("search by GET") << QByteArray("GET") << QByteArray("/api/v1/search") << 405;
    QTest::newRow("unknown endpoint") << QByteArray("GET") << QByteArray("/api/v1/nothing") << 404;
    QTest::newRow("other version") << QByteArray("GET") << QByteArray("/api/v2/health") << 404;
    QTest::newRow("trailing slash") << QByteArray("GET") << QByteArray("/api/v1/health/") << 404;
    QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << 404;
    QTest::newRow("other method") << QByteArray("DELETE") << QByteArray("/api/v1/scenes/Lobby") << 405;
    QTest::newRow("other method, unknown path") << QByteArray("PUT") << QByteArray("/api/v1/nothing") << 404;
    QTest::newRow("not a path") << QByteArray("GET") << QByteArray("api/v1/health") << 400;
    QTest::newRow("routes") << QByteArray("GET") << QByteArray("/api/v1/routes") << 200;
    QTest::newRow("state") << QByteArray("GET") << QByteArray("/api/v1/state") << 200;
    QTest::newRow("drift") << QByteArray("GET") << QByteArray("/api/v1/drift") << 200;
    QTest::newRow("route without devices") << QByteArray("POST") << QByteArray("/api/v1/routes") << 400;
    QTest::newRow("routes by DELETE") << QByteArray("DELETE") << QByteArray("/api/v1/routes") << 405;
    QTest::newRow("drift by POST") << QByteArray("POST") << QByteArray("/api/v1/drift") << 405;
    QTest::newRow("cec unknown device")
        << QByteArray("POST") << QByteArray("/api/v1/devices/Nobody/cec") << 404;
    QTest::newRow("cec without command")
        << QByteArray("POST") << QByteArray("/api/v1/devices/Lobby%20left/cec") << 400;
    QTest::newRow("unknown action") << QByteArray("POST") << QByteArray("/api/v1/devices/Lobby%20left/reboot")
                                    << 404;
    QTest::newRow("cec unknown scene")
        << QByteArray("POST") << QByteArray("/api/v1/scenes/Nowhere/cec") << 404;
}

// Every answer is JSON; every error says what went wrong in "error".
void TestApiServer::endpoints()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);

    const T_HttpAnswer answer = HttpRequest(Port(), method, target, method == "POST" ? "{}" : QByteArray());
    QCOMPARE(answer.nStatus, status);
    QVERIFY(answer.headers.value("content-type").startsWith("application/json"));
    QVERIFY(!answer.Json().isNull());
    QCOMPARE(answer.Json().object().contains("error"), status >= 400);
}

void TestApiServer::answersDescribeTheProject()
{
    const QJsonObject health = HttpRequest(Port(), "GET", "/api/v1/health").Json().object();
    QCOMPARE(health.value("devices").toInt(), 12);
    QCOMPARE(health.value("scenes").toInt(), 3);
    QCOMPARE(health.value("busy").toBool(true), false);
    QVERIFY(!health.value("version").toString().isEmpty());

    const QJsonArray devices = HttpRequest(Port(), "GET", "/api/v1/devices").Json().array();
    QCOMPARE(devices.size(), 12);
    const QJsonObject wallRight = devices.at(10).toObject();
    QCOMPARE(wallRight.value("alias").toString(), QString("Wall right"));
    QCOMPARE(wallRight.value("type").toString(), QString("RX"));
    QCOMPARE(wallRight.value("hostName").toString(), QString("ZRX300-0a1b2c000016"));
    QCOMPARE(wallRight.value("ip").toString(), QString("10.77.1.26"));
    QCOMPARE(wallRight.value("product").toObject().value("id").toString(), QString("ZRX300"));
    for (const char* szKey : {"mac", "online", "verified", "name"})
        QVERIFY2(wallRight.contains(szKey), szKey);

    const QJsonArray scenes = HttpRequest(Port(), "GET", "/api/v1/scenes").Json().array();
    QCOMPARE(scenes.size(), 3);
    const QJsonObject wall = HttpRequest(Port(), "GET", "/api/v1/scenes/Wall").Json().object();
    QCOMPARE(scenes.at(1).toObject(), wall);
    QCOMPARE(wall.value("rows").toInt(), 1);
    QCOMPARE(wall.value("cols").toInt(), 2);
    QCOMPARE(wall.value("status").toInt(), int(E_SS_EDIT));
    QCOMPARE(wall.value("statusText").toString(), QString("Edit"));
    QVERIFY(wall.value("autoApply").isBool());
    const QJsonObject cell = wall.value("cells").toArray().at(1).toObject();
    QCOMPARE(cell.value("col").toInt(), 1);
    QCOMPARE(cell.value("rx").toObject().value("name").toString(), QString("Wall right"));
    QCOMPARE(cell.value("tx").toArray().at(0).toObject().value("name").toString(), QString("Wall feed"));
    QCOMPARE(cell.value("wall").toString(), QString("Wall 1"));
    const QJsonObject videoWall = wall.value("walls").toArray().at(0).toObject();
    QCOMPARE(videoWall.value("name").toString(), QString("Wall 1"));
    QCOMPARE(videoWall.value("mode").toString(), QString("single host"));
    QCOMPARE(videoWall.value("monitor").toObject().value("outerWidth").toInt(), 100);
}

// The scene list is answered from the state of the moment, also after changes that send no signal.
void TestApiServer::answersFollowChanges()
{
    const auto lobby = [this] {
        return HttpRequest(Port(), "GET", "/api/v1/scenes").Json().array().at(0).toObject();
    };
    const QJsonObject before = lobby();
    CHOIScene* pScene = m_pMgr->FindScene("Lobby");
    CHOIDev* pRx = pScene->GetCell(0, 0).pRx;
    const QString strAlias = pRx->GetAlias();
    pScene->SetAutoApply(!pScene->IsAutoApply());
    pRx->SetAlias("Renamed");
    const QJsonObject after = lobby();
    pScene->SetAutoApply(!pScene->IsAutoApply());
    pRx->SetAlias(strAlias);
    QCOMPARE(after.value("autoApply").toBool(), !before.value("autoApply").toBool());
    QCOMPARE(after.value("cells").toArray().at(0).toObject().value("rx").toObject().value("name").toString(),
             QString("Renamed"));
    QCOMPARE(lobby(), before);
}

void TestApiServer::routeRefusals_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("no tx") << QByteArray(R"({"rx": "Lobby left"})") << 400 << QString();
    QTest::newRow("rx not text") << QByteArray(R"({"rx": 1, "tx": null})") << 400 << QString();
    QTest::newRow("unknown rx") << QByteArray(R"({"rx": "Nobody", "tx": null})") << 404
                                << QString("no such device");
    QTest::newRow("unknown tx") << QByteArray(R"({"rx": "Lobby left", "tx": "Nobody"})") << 404
                                << QString("no such device");
    QTest::newRow("unknown scene") << QByteArray(
                                          R"({"rx": "Lobby left", "tx": "Camera 2", "scene": "Nowhere"})")
                                   << 404 << QString("no such scene");
    QTest::newRow("rx is a TX") << QByteArray(R"({"rx": "Camera 1", "tx": "Camera 2"})") << 422
                                << QString("Device('Camera 1') is not an RX.");
    QTest::newRow("tx is an RX") << QByteArray(R"({"rx": "Lobby left", "tx": "Lobby right"})") << 422
                                 << QString("Device('Lobby right') is not a TX.");
    QTest::newRow("rx not in scene") << QByteArray(
                                            R"({"rx": "Wall left", "tx": "Camera 2", "scene": "Lobby"})")
                                     << 422 << QString("Device('Wall left') is not in scene 'Lobby'.");
    QTest::newRow("edit refused") << QByteArray(
                                         R"({"rx": "Lobby classic", "tx": "Quad feed", "scene": "Lobby"})")
                                  << 422
                                  << QString("Device ('Quad feed') can't make link with 'Lobby classic'.");
}

// Every refusal comes before any device is reached, and leaves the scenes and the project file as they
// were.
void TestApiServer::routeRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);

    const QByteArray before = HttpRequest(Port(), "GET", "/api/v1/scenes/Lobby").body;
    const T_HttpAnswer answer = HttpRequest(Port(), "POST", "/api/v1/routes", body);
    QCOMPARE(answer.nStatus, status);
    if (!error.isEmpty())
        QCOMPARE(answer.Json().object().value("error").toString(), error);
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/scenes/Lobby").body, before);
    QVERIFY(!QFile::exists(GetProjectFilePath()));
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/state").Json().object().value("busy").toBool(true), false);
}

void TestApiServer::deviceIds_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("status");

    QTest::newRow("id") << QByteArray("ZTX400-0a1b2c000004") << 400;
    QTest::newRow("host name") << QByteArray("ZTX400-0a1b2c000004%3A1") << 400;
    QTest::newRow("alias") << QByteArray("Quad%20feed") << 400;
    QTest::newRow("unknown") << QByteArray("ZTX400-0a1b2c000009") << 404;
}

// A device keeps its id when the online check gives the first interface of a multi-interface encoder
// its suffix, and every path takes the id, the host name or the alias (a body that asks for nothing
// keeps the device out of it).
void TestApiServer::deviceIds()
{
    QFETCH(QByteArray, key);
    QFETCH(int, status);

    CHOIDev* pQuad = m_pMgr->FindDevByHostName("ZTX400-0a1b2c000004");
    QVERIFY(pQuad);
    const auto quadId = [this] {
        return HttpRequest(Port(), "GET", "/api/v1/devices").Json().array().at(3).toObject().value("id");
    };
    QCOMPARE(quadId().toString(), QString("ZTX400-0a1b2c000004"));
    pQuad->SetHostName("ZTX400-0a1b2c000004:1", false);
    QCOMPARE(quadId().toString(), QString("ZTX400-0a1b2c000004"));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/devices/" + key + "/osd", "{}").nStatus, status);
    pQuad->SetHostName("ZTX400-0a1b2c000004", false);
}

void TestApiServer::sceneNamesInPaths_data()
{
    QTest::addColumn<QByteArray>("segment");
    QTest::addColumn<QString>("name"); // the scene it names, empty: none

    QTest::newRow("plain") << QByteArray("Lobby") << QString("Lobby");
    QTest::newRow("encoded letter") << QByteArray("%4Cobby") << QString("Lobby");
    QTest::newRow("every odd character") << QUrl::toPercentEncoding(kOddScene) << kOddScene;
    QTest::newRow("plus is no space") << QByteArray("Stage%20%231%20%26%2050%25%20%C3%BC") << QString();
    QTest::newRow("other case") << QByteArray("lobby") << QString();
    QTest::newRow("trailing space") << QByteArray("Lobby%20") << QString();
    QTest::newRow("nul") << QByteArray("Lobby%00") << QString();
    QTest::newRow("control characters") << QByteArray("Lobby%0d%0a%1b[2J") << QString();
    QTest::newRow("encoded slash") << QByteArray("Lobby%2Fapply") << QString();
    QTest::newRow("dot dot") << QByteArray("..%2F..%2Fetc%2Fpasswd") << QString();
    QTest::newRow("broken escape") << QByteArray("Lob%zzby%") << QString();
    QTest::newRow("invalid UTF-8") << QByteArray("%FF%FE%C3") << QString();
    QTest::newRow("shell text") << QByteArray("Lobby%3Breboot") << QString();
    QTest::newRow("long") << QByteArray(4000, 'A') << QString();
}

// Names are percent-decoded and compared whole, letter case and all; a name that is none of the scenes
// is 404 for reading and applying alike.
void TestApiServer::sceneNamesInPaths()
{
    QFETCH(QByteArray, segment);
    QFETCH(QString, name);

    const T_HttpAnswer answer = HttpRequest(Port(), "GET", "/api/v1/scenes/" + segment);
    QCOMPARE(answer.nStatus, name.isEmpty() ? 404 : 200);
    QCOMPARE(answer.Json().object().value("name").toString(), name);
    if (name.isEmpty())
        QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/" + segment + "/apply", "{}").nStatus, 404);
}

void TestApiServer::searchBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("none") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("not JSON") << QByteArray("restore=true");
    QTest::newRow("array") << QByteArray("[true]");
    QTest::newRow("number flag") << QByteArray("{\"restore\": 1}");
    QTest::newRow("text flag") << QByteArray("{\"restore\": \"yes\"}");
}

// A search body that is not an object with a boolean flag is refused before anything starts.
void TestApiServer::searchBodies()
{
    QFETCH(QByteArray, body);
    const T_HttpAnswer answer = HttpRequest(Port(), "POST", "/api/v1/search", body);
    QCOMPARE(answer.nStatus, 400);
    QVERIFY(answer.Json().object().value("error").toString().contains("restore"));
    QCOMPARE(m_pMgr->IsSearching(), false);
}

void TestApiServer::tokenRules_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");
    QTest::newRow("missing") << QByteArray() << 401;
    QTest::newRow("wrong") << QByteArray("Authorization: Bearer s3cret-T0kem\r\n") << 401;
    QTest::newRow("prefix of it") << QByteArray("Authorization: Bearer s3cret\r\n") << 401;
    QTest::newRow("longer") << QByteArray("Authorization: Bearer s3cret-T0ken2\r\n") << 401;
    QTest::newRow("other scheme") << QByteArray("Authorization: Basic czNjcmV0LVQwa2Vu\r\n") << 401;
    QTest::newRow("bare token") << QByteArray("Authorization: s3cret-T0ken\r\n") << 401;
    QTest::newRow("right") << QByteArray("Authorization: Bearer s3cret-T0ken\r\n") << 200;
    QTest::newRow("scheme in lower case") << QByteArray("Authorization: bearer s3cret-T0ken\r\n") << 200;
    QTest::newRow("scheme in upper case") << QByteArray("Authorization: BEARER s3cret-T0ken\r\n") << 200;
}

// With a token every request needs it; a refusal is logged with the request, never with a token.
void TestApiServer::tokenRules()
{
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    QVERIFY(StartServer(kToken));

    for (const QByteArray& target : {QByteArray("/api/v1/health"), QByteArray("/api/v1/scenes/Lobby")}) {
        const T_HttpAnswer answer = HttpRequest(Port(), "GET", target, QByteArray(), header);
        QCOMPARE(answer.nStatus, status);
        QVERIFY(!answer.body.contains("s3cret"));
    }
    // A ticket for the event stream takes the token, and the stream is refused like any other request.
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/events/ticket", QByteArray(), header).nStatus,
             status == 200 ? 201 : 401);
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/events", QByteArray(), status == 200 ? "" : header).nStatus,
             401);
    if (status == 401) {
        QTRY_COMPARE_WITH_TIMEOUT(m_log.filter("without a valid token").size(), 4, kShortMs);
        QVERIFY(m_log.last().contains("GET /api/v1/events from 127.0.0.1"));
        QVERIFY(m_log.filter("s3cret").isEmpty());
    }
    // Nor in the log files.
    m_pMgr->Log().FileWriter()->Flush();
    QFile file(CLogFolder(m_logDir.path()).FilePath(QDate::currentDate(), 1));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray logged = file.readAll();
    QVERIFY(!logged.contains("s3cret"));
    QVERIFY(logged.contains("Control API listening on 127.0.0.1:"));
}

// A client that keeps sending requests without the token gets a burst of log lines and events, then a
// few a second; the refusals held back are reported in summary lines of that client, every refusal once.
void TestApiServer::refusalsLogBounded()
{
    constexpr int kRefusals = 4 * CLogRateLimiter::kBurstLines;
    constexpr int kAtOnce = CApiServer::kMaxConnections / 2;
    static_assert(kRefusals % kAtOnce == 0, "whole rounds of requests");
    // A manager of its own: the refusals use up the budget of 127.0.0.1.
    CHOIDevMgr mgr;
    CApiServer server(&mgr);
    QVERIFY(server.Start("127.0.0.1:0", kToken));
    CHttpConnection stream;
    QVERIFY(stream.Connect(server.Port(), kShortMs));
    stream.Write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken +
                 "\r\n\r\n");
    QVERIFY(stream.WaitStreamStart(kShortMs));
    QStringList listLog;
    connect(&mgr, &CHOIDevMgr::OnProgressLog, this,
            [&listLog](const QString& strLine) { listLog << strLine.section(" - ", 1); });
    const QRegularExpression reSummary(
        "^Control API: requests refused from 127\\.0\\.0\\.1: (\\d+) similar lines suppressed$");
    auto countRefusals = [&] {
        int nCount = listLog.filter("without a valid token").size();
        for (const QString& strLine : qAsConst(listLog)) {
            const QRegularExpressionMatch match = reSummary.match(strLine);
            nCount += match.hasMatch() ? match.captured(1).toInt() : 0;
        }
        return nCount;
    };

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRefusals; i += kAtOnce)
        QCOMPARE(CountAnswersAtOnce(server.Port(), Get("/api/v1/health"), kAtOnce, 401), kAtOnce);
    QTRY_COMPARE_WITH_TIMEOUT(countRefusals(), kRefusals, kShortMs + CLogRateLimiter::kTickMs);
    const qint64 nElapsedMs = clock.elapsed();

    const int nTicks = int(nElapsedMs / CLogRateLimiter::kTickMs) + 1;
    const int nBound = CLogRateLimiter::kBurstLines + nTicks * (CLogRateLimiter::kLinesPerTick + 1);
    QVERIFY2(listLog.size() <= nBound,
             qPrintable(QString("%1 lines in %2 ms").arg(listLog.size()).arg(nElapsedMs)));
    QVERIFY(!listLog.filter(reSummary).isEmpty());
    // The stream client gets the same lines as events, and nothing more.
    QVERIFY(stream.WaitForEvent(
        [](const T_StreamEvent& e) {
            return e.data.value("line").toString().contains("similar lines suppressed");
        },
        kShortMs));
    QCOMPARE(stream.Events().size(), listLog.size());
    QCOMPARE(stream.Events().last().data.value("line").toString().section(" - ", 1), listLog.last());
}

void TestApiServer::refusesToStart_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("token");
    QTest::newRow("LAN address, one-character token") << "10.77.0.1:8420"
                                                      << "fewer than 16"
                                                      << "x";
    QTest::newRow("any address, 15 characters") << "0.0.0.0:0"
                                                << "fewer than 16"
                                                << "0123456789abcde";
    QTest::newRow("any address") << "0.0.0.0:0"
                                 << "api_token" << QString();
    QTest::newRow("any IPv6 address") << "[::]:0"
                                      << "api_token" << QString();
    QTest::newRow("LAN address") << "10.77.0.1:8420"
                                 << "api_token" << QString();
    QTest::newRow("no port") << "127.0.0.1"
                             << "ADDR:PORT" << QString();
    QTest::newRow("port too big") << "127.0.0.1:65536"
                                  << "ADDR:PORT" << QString();
    QTest::newRow("host name") << "example.org:8420"
                               << "ADDR:PORT" << QString();
    QTest::newRow("bare IPv6") << "::1:8420"
                               << "ADDR:PORT" << QString();
    QTest::newRow("empty") << ""
                           << "ADDR:PORT" << QString();
}

void TestApiServer::refusesToStart()
{
    QFETCH(QString, listen);
    QFETCH(QString, reason);
    QFETCH(QString, token);
    CApiServer server(m_pMgr.get());
    QString strError;
    QVERIFY(!server.Start(listen, token, &strError));
    QVERIFY2(strError.contains(reason), qPrintable(strError));
    QVERIFY(!server.IsRunning());
}

// The token is the whole value, also with a comma in it; listening needs no quotes.
void TestApiServer::tokenFromSettings()
{
    QTemporaryDir dir;
    const QString strIni = WriteTempFile(dir, "app.ini", "api_listen=[::1]:8421\napi_token=ab,cd=ef\n");
    const CAppSettings settings(strIni);
    QCOMPARE(settings.ApiListen(), QString("[::1]:8421"));
    QCOMPARE(settings.ApiToken(), QString("ab,cd=ef"));
    QHostAddress address;
    quint16 nPort = 0;
    QVERIFY(CApiServer::ParseListen(settings.ApiListen(), address, nPort));
    QCOMPARE(address, QHostAddress::LocalHostIPv6);
    QCOMPARE(nPort, quint16(8421));
}

void TestApiServer::startedBySettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("error");
    QTest::newRow("no key") << QByteArray("appendver=true\n") << false << QString();
    QTest::newRow("empty") << QByteArray("api_listen=\n") << false << QString();
    QTest::newRow("loopback") << QByteArray("api_listen=127.0.0.1:0\n") << true << QString();
    QTest::newRow("with token") << QByteArray("api_listen=127.0.0.1:0\napi_token=x\n") << true << QString();
    QTest::newRow("open without token") << QByteArray("api_listen=0.0.0.0:0\n") << false << "api_token";
    QTest::newRow("not an address") << QByteArray("api_listen=everywhere\n") << false << "ADDR:PORT";
}

// What the console starts from app.ini: nothing without api_listen, a refusal it can tell the user.
void TestApiServer::startedBySettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, running);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const CAppSettings settings(WriteTempFile(dir, "app.ini", ini));
    QString strError;
    const std::unique_ptr<CApiServer> pServer =
        CApiServer::StartConfigured(m_pMgr.get(), settings, &strError);
    QCOMPARE(pServer != nullptr, running);
    QVERIFY2(error.isEmpty() ? strError.isEmpty() : strError.contains(error), qPrintable(strError));
    if (running)
        QCOMPARE(HttpRequest(pServer->Port(), "GET", "/api/v1/health").nStatus,
                 ini.contains("token") ? 401 : 200);
}

// Bodies over 64 KB are refused whatever announces their size; at the limit the body is read.
void TestApiServer::oversizedBodies()
{
    const QByteArray atLimit(CApiServer::kMaxBodyBytes, ' ');
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/search", atLimit).nStatus, 400);
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/search", atLimit + ' ').nStatus, 413);
    // A length far beyond what is sent: answered at once, without waiting for the body.
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/search", QByteArray(), "Content-Length: 99999999999\r\n")
                 .nStatus,
             413);

    CHttpConnection chunked;
    QVERIFY(chunked.Connect(Port(), kShortMs));
    chunked.Write("POST /api/v1/search HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk(16 * 1024, ' ');
    for (int i = 0; i < 5; ++i)
        chunked.Write("4000\r\n" + chunk + "\r\n");
    chunked.Write("0\r\n\r\n");
    T_HttpAnswer answer;
    QVERIFY(chunked.WaitAnswer(answer, kMediumMs));
    QCOMPARE(answer.nStatus, 413);
    QVERIFY(answer.Json().object().contains("error"));
}

void TestApiServer::requestHeads_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");

    const QByteArray host = "Host: 127.0.0.1\r\n";
    const QByteArray json = "Content-Type: application/json\r\n";
    // The scene without devices, and a search body that starts nothing: a request let through by mistake
    // reaches no device and sends no probe.
    const QByteArray apply =
        "POST /api/v1/scenes/" + QUrl::toPercentEncoding(kOddScene) + "/apply HTTP/1.1\r\n";
    const QByteArray search = "POST /api/v1/search HTTP/1.1\r\n";
    const QByteArray bodyless = "Content-Length: 2\r\n\r\n[]";

    // The names a request may give for this server, and a page that rebinds its own name to it.
    QTest::newRow("host 127.0.0.1") << "GET /api/v1/health HTTP/1.1\r\n" + host + "\r\n" << 200;
    QTest::newRow("host localhost:8420")
        << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: localhost:8420\r\n\r\n") << 200;
    QTest::newRow("host [::1]") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: [::1]:8420\r\n\r\n")
                                << 200;
    QTest::newRow("host allowed by settings")
        << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: Console.example:80\r\n\r\n") << 200;
    QTest::newRow("HTTP/1.0 without host") << QByteArray("GET /api/v1/health HTTP/1.0\r\n\r\n") << 200;
    QTest::newRow("rebound name")
        << QByteArray("GET /api/v1/devices HTTP/1.1\r\nHost: attacker.example:8420\r\n\r\n") << 421;
    QTest::newRow("rebound name, events")
        << QByteArray("GET /api/v1/events HTTP/1.1\r\nHost: attacker.example:8420\r\n\r\n") << 421;
    QTest::newRow("other address") << QByteArray("GET /api/v1/devices HTTP/1.1\r\nHost: 192.0.2.7\r\n\r\n")
                                   << 421;
    QTest::newRow("no host") << QByteArray("GET /api/v1/health HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("two hosts") << "GET /api/v1/health HTTP/1.1\r\n" + host + host + "\r\n" << 400;

    // Pages of other origins, and the bodies a page can send without asking first.
    QTest::newRow("foreign origin") << apply + host + json + "Origin: http://attacker.example\r\n\r\n" << 403;
    QTest::newRow("origin null") << apply + host + json + "Origin: null\r\n\r\n" << 403;
    QTest::newRow("origin on another port")
        << apply + host + json + "Origin: http://panel.example:8001\r\n\r\n"
        << 403;
    QTest::newRow("allowed origin") << search + host + json + "Origin: http://panel.example:8000\r\n" +
                                           bodyless
                                    << 400;
    QTest::newRow("apply as text/plain") << apply + host + "Content-Type: text/plain\r\n\r\n" << 415;
    QTest::newRow("apply as form") << apply + host + "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
                                   << 415;
    QTest::newRow("apply without type") << apply + host + "\r\n" << 415;
    QTest::newRow("search as text/plain") << search + host + "Content-Type: text/plain\r\n" + bodyless << 415;
    QTest::newRow("JSON with charset")
        << search + host + "Content-Type: Application/JSON; charset=utf-8\r\n" + bodyless << 400;

    // Framing: one way to read each request, or none.
    QTest::newRow("two lengths") << search + host + json + "Content-Length: 2\r\n" + bodyless << 400;
    QTest::newRow("length not a number") << search + host + json + "Content-Length: abc\r\n\r\n" << 400;
    QTest::newRow("space before colon") << search + host + json + "Content-Length : 2\r\n\r\n[]" << 400;
    QTest::newRow("line without colon") << "GET /api/v1/health HTTP/1.1\r\n" + host + "Bogus\r\n\r\n" << 400;
    QTest::newRow("folded line") << "GET /api/v1/health HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n" << 400;
    QTest::newRow("length and chunks")
        << search + host + json + "Transfer-Encoding: chunked\r\n" + bodyless << 400;
    QTest::newRow("other transfer coding") << search + host + json + "Transfer-Encoding: gzip\r\n\r\n" << 400;
    QTest::newRow("GET with a body") << "GET /api/v1/health HTTP/1.1\r\n" + host +
                                            "Content-Length: 47\r\n\r\n" +
                                            "GET /api/v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                     << 400;
    QTest::newRow("bad request line, then a request")
        << "GARBAGE\r\n\r\nGET /api/v1/health HTTP/1.1\r\n" + host + "\r\n"
        << 400;
    QTest::newRow("HTTP/2.0") << QByteArray("GET /api/v1/health HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n") << 505;
    QTest::newRow("101 header lines")
        << "GET /api/v1/health HTTP/1.1\r\n" + host + QByteArray("X-A: 1\r\n").repeated(100) + "\r\n"
        << 431;
    QTest::newRow("head over 16 KB") << "GET /api/v1/health HTTP/1.1\r\n" + host +
                                            "X-A: " + QByteArray(16 * 1024, 'a') + "\r\n\r\n"
                                     << 431;
    QTest::newRow("100 header lines")
        << "GET /api/v1/health HTTP/1.1\r\n" + QByteArray("X-A: 1\r\n").repeated(99) + host + "\r\n"
        << 200;

    // Methods: a body the server takes nowhere is refused before it is read.
    QTest::newRow("HEAD") << "HEAD /api/v1/health HTTP/1.1\r\n" + host + "\r\n" << 200;
    QTest::newRow("PUT on a known path, huge")
        << "PUT /api/v1/scenes/Lobby HTTP/1.1\r\n" + host + "Content-Length: 1000000000\r\n\r\n"
        << 405;
    QTest::newRow("PATCH on a known path") << "PATCH /api/v1/health HTTP/1.1\r\n" + host + "\r\n" << 405;
    QTest::newRow("DELETE, chunked") << "DELETE /api/v1/scenes/Lobby HTTP/1.1\r\n" + host +
                                            "Transfer-Encoding: chunked\r\n\r\n"
                                     << 405;
    QTest::newRow("PUT on no path") << "PUT /api/v1/nothing HTTP/1.1\r\n" + host + "Content-Length: 9\r\n\r\n"
                                    << 404;
    QTest::newRow("expecting continue, too large")
        << search + host + json + "Content-Length: 99999999\r\nExpect: 100-continue\r\n\r\n"
        << 413;
}

// Each request is answered once, from its head, by the first rule it breaks; a refused request closes its
// connection, so that nothing after it is read as a request, and a refusal never starts with "100
// Continue".
void TestApiServer::requestHeads()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);

    CHttpConnection connection;
    QVERIFY(connection.Connect(Port(), kShortMs));
    connection.Write(request);
    T_HttpAnswer answer;
    if (request.startsWith("HEAD")) {
        // The head alone: the next answer on the connection follows it at once.
        QVERIFY(connection.WaitHead(answer, kMediumMs));
        QCOMPARE(answer.nStatus, status);
        connection.Write(Get("/api/v1/scenes/Lobby"));
        QVERIFY(connection.WaitAnswer(answer, kMediumMs));
        QCOMPARE(answer.Json().object().value("name").toString(), QString("Lobby"));
        return;
    }
    QVERIFY(connection.WaitAnswer(answer, kMediumMs));
    QCOMPARE(answer.nStatus, status);
    QVERIFY(answer.headers.value("content-type").startsWith("application/json"));
    QCOMPARE(answer.Json().object().contains("error"), status >= 400);
    if (status == 405)
        QVERIFY(!answer.headers.value("allow").isEmpty());
    if (status >= 400) {
        QVERIFY(connection.WaitClosed(kShortMs));
        T_HttpAnswer more;
        QVERIFY(!connection.WaitAnswer(more, 0));
    }
    QCOMPARE(m_pMgr->IsSearching(), false);
    QVERIFY(m_log.filter("apply scene").isEmpty());
}

// The head has one deadline however its bytes come: one byte now and then does not keep the connection.
void TestApiServer::headDeadline()
{
    QVERIFY(StartServer(QString(), kLongMs, kIdleMs));
    CHttpConnection trickle;
    QVERIFY(trickle.Connect(Port(), kShortMs));
    const QByteArray head = Get("/api/v1/health");
    int nSent = 0;
    QTimer drip;
    connect(&drip, &QTimer::timeout, &trickle, [&] { trickle.Write(head.mid(nSent++ % 10, 1)); });
    drip.start(kIdleMs / 10);
    QElapsedTimer timer;
    timer.start();
    T_HttpAnswer answer;
    QVERIFY(trickle.WaitAnswer(answer, kMediumMs));
    QCOMPARE(answer.nStatus, 408);
    QVERIFY(trickle.WaitClosed(kShortMs));
    QVERIFY(timer.elapsed() >= kIdleMs - 50);
}

void TestApiServer::tokenCutByComment_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("cut");
    QTest::newRow("semicolon") << QByteArray("api_token=abc;def") << "abc" << true;
    QTest::newRow("semicolon after spaces") << QByteArray("api_token = abc ; def") << "abc" << true;
    QTest::newRow("quoted") << QByteArray("api_token=\"abc;def\"") << "abc;def" << false;
    QTest::newRow("plain") << QByteArray("api_token=abcdef") << "abcdef" << false;
    QTest::newRow("ends in a semicolon") << QByteArray("api_token=abc;") << "abc" << false;
    QTest::newRow("other key") << QByteArray("telnet_password=abc;def") << QString() << false;
}

// A token the INI reader cut at a ';' is told of once when the server starts from the settings.
void TestApiServer::tokenCutByComment()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, token);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    const CAppSettings settings(WriteTempFile(dir, "app.ini", "[General]\n" + line + "\n"));
    QCOMPARE(settings.ApiToken(), token);
    QCOMPARE(settings.IsApiTokenCut(), cut);
    CApiServer server(m_pMgr.get());
    m_log.clear();
    QVERIFY(server.Start("127.0.0.1:0", settings));
    QCOMPARE(m_log.filter("ends at a ';'").size(), cut ? 1 : 0);
}

// 40 clients at once: 32 are served and keep their connections, the others are told 503 and closed;
// once the first ones go, new clients are served again.
void TestApiServer::connectionLimit()
{
    QVERIFY(StartServer(QString(), kLongMs));
    std::vector<std::unique_ptr<CHttpConnection>> connections;
    for (int i = 0; i < 40; ++i) {
        connections.push_back(std::make_unique<CHttpConnection>());
        QVERIFY(connections.back()->Connect(Port(), kShortMs));
        connections.back()->Write(Get("/api/v1/health"));
    }
    QMap<int, int> mapStatusCount;
    for (auto& pConnection : connections) {
        T_HttpAnswer answer;
        QVERIFY(pConnection->WaitAnswer(answer, kMediumMs));
        ++mapStatusCount[answer.nStatus];
        if (answer.nStatus == 503)
            QVERIFY(pConnection->WaitClosed(kShortMs));
    }
    QCOMPARE(mapStatusCount.value(200), CApiServer::kMaxConnections);
    QCOMPARE(mapStatusCount.value(503), 40 - CApiServer::kMaxConnections);
    connections.clear();
    QTRY_COMPARE_WITH_TIMEOUT(HttpRequest(Port(), "GET", "/api/v1/health").nStatus, 200, kMediumMs);
}

// Event streams have slots of their own: with every one of them taken, every request slot still serves,
// and one stream more is told 503.
void TestApiServer::eventStreamsHaveSlotsOfTheirOwn()
{
    QVERIFY(StartServer(QString(), kLongMs));
    std::vector<std::unique_ptr<CHttpConnection>> streams;
    for (int i = 0; i < CApiServer::kMaxEventStreams; ++i) {
        streams.push_back(std::make_unique<CHttpConnection>());
        QVERIFY(streams.back()->Connect(Port(), kShortMs));
        streams.back()->Write(Get("/api/v1/events"));
        QVERIFY(streams.back()->WaitStreamStart(kShortMs));
    }
    std::vector<std::unique_ptr<CHttpConnection>> requests;
    for (int i = 0; i < CApiServer::kMaxConnections; ++i) {
        requests.push_back(std::make_unique<CHttpConnection>());
        QVERIFY(requests.back()->Connect(Port(), kShortMs));
        requests.back()->Write(Get("/api/v1/health"));
    }
    for (auto& pConnection : requests) {
        T_HttpAnswer answer;
        QVERIFY(pConnection->WaitAnswer(answer, kMediumMs));
        QCOMPARE(answer.nStatus, 200);
    }
    requests.clear();
    CHttpConnection extra;
    QVERIFY(extra.Connect(Port(), kShortMs));
    extra.Write(Get("/api/v1/events"));
    T_HttpAnswer answer;
    QVERIFY(extra.WaitAnswer(answer, kMediumMs));
    QCOMPARE(answer.nStatus, 503);
}

// A connection that sends nothing, or stops after an answer or halfway through a request, is closed after
// the idle time; one that keeps sending is not.
void TestApiServer::idleConnectionsClose()
{
    CHttpConnection silent, afterAnswer, halfway, busy;
    for (CHttpConnection* pConnection : {&silent, &afterAnswer, &halfway, &busy})
        QVERIFY(pConnection->Connect(Port(), kShortMs));
    afterAnswer.Write(Get("/api/v1/health"));
    T_HttpAnswer answer;
    QVERIFY(afterAnswer.WaitAnswer(answer, kShortMs));
    halfway.Write("GET /api/v1/hea");
    QElapsedTimer timer;
    timer.start();
    QTimer keepBusy;
    connect(&keepBusy, &QTimer::timeout, &busy, [&busy] { busy.Write(Get("/api/v1/health")); });
    keepBusy.start(kIdleMs / 6);
    for (CHttpConnection* pConnection : {&silent, &afterAnswer, &halfway})
        QVERIFY(pConnection->WaitClosed(kMediumMs));
    QVERIFY(timer.elapsed() >= kIdleMs - 50);
    QCOMPARE(busy.Socket().state(), QAbstractSocket::ConnectedState);
}

// Stopping the server ends stream clients and clients that send one byte now and then at once, rather
// than after their idle time.
void TestApiServer::stopEndsEveryConnection()
{
    QVERIFY(StartServer(QString(), kLongMs));
    CHttpConnection stream, slow;
    QVERIFY(stream.Connect(Port(), kShortMs));
    stream.Write(Get("/api/v1/events"));
    QVERIFY(stream.WaitStreamStart(kShortMs));
    QVERIFY(slow.Connect(Port(), kShortMs));
    slow.Write("GET /api/v1/scenes HTTP/1.1\r\nHo");
    QTRY_VERIFY_WITH_TIMEOUT(slow.Socket().bytesToWrite() == 0, kShortMs);

    QElapsedTimer timer;
    timer.start();
    m_pServer->Stop();
    QVERIFY(timer.elapsed() < kShortMs);
    QVERIFY(stream.WaitClosed(kShortMs));
    QVERIFY(slow.WaitClosed(kShortMs));
    QVERIFY(!m_pServer->IsRunning());
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/health").nStatus, 0);
}

// A request whose call the event loop does not take up in time is answered 503 all the same, and the
// call is dropped rather than run late. The loop is held here by waiting for the client's answer, which
// a plain blocking client on a thread of its own receives.
void TestApiServer::busyLoopCannotHoldRequests()
{
    m_pServer->SetCallTimeoutMs(200);
    const quint16 nPort = Port();
    // The scene without devices: an apply made by mistake would reach no device.
    const QByteArray target = "/api/v1/scenes/" + QUrl::toPercentEncoding(kOddScene) + "/apply";
    std::promise<QByteArray> answer;
    std::thread client([nPort, target, &answer] {
        const int nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(nPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray received;
        if (::connect(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const QByteArray request = "POST " + target +
                                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                       "Connection: close\r\n\r\n";
            ::send(nSocket, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            char buf[4096];
            for (ssize_t n = 0; (n = ::recv(nSocket, buf, sizeof buf, 0)) > 0;)
                received.append(buf, int(n));
        }
        ::close(nSocket);
        answer.set_value(received);
    });
    std::future<QByteArray> future = answer.get_future();
    const QByteArray received = future.get();
    client.join();
    QVERIFY2(received.startsWith("HTTP/1.1 503"), received.constData());
    QVERIFY(received.contains("did not answer in time"));
    // The queued apply comes too late and is not made.
    QCoreApplication::processEvents();
    QVERIFY(m_log.filter("apply scene").isEmpty());
    QVERIFY(m_log.filter("Apply scene").isEmpty());
}

// What the manager reports reaches every stream client as typed events with rising ids.
void TestApiServer::eventStream()
{
    CHttpConnection first, second;
    for (CHttpConnection* pStream : {&first, &second}) {
        QVERIFY(pStream->Connect(Port(), kShortMs));
        pStream->Write(Get("/api/v1/events"));
        QVERIFY(pStream->WaitStreamStart(kShortMs));
    }
    CHOIScene* pScene = m_pMgr->FindScene("Wall");
    m_pMgr->EmitProgressLog("first line");
    emit m_pMgr->OnProgressNotify(E_PN_SCENE, 40);
    emit m_pMgr->OnSceneStatusChange(pScene, E_SS_APPLIED);
    emit m_pMgr->OnDeviceNotify(m_pMgr->DevAt(0), E_DN_ONLINE_CHANGED);
    for (CHttpConnection* pStream : {&first, &second}) {
        QVERIFY(
            pStream->WaitForEvent([](const T_StreamEvent& e) { return e.strType == "device"; }, kShortMs));
        const QList<T_StreamEvent>& events = pStream->Events();
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.at(0).strType, QString("log"));
        QVERIFY(events.at(0).data.value("line").toString().endsWith(" - first line"));
        QCOMPARE(events.at(1).strType, QString("progress"));
        QCOMPARE(events.at(1).data, (QJsonObject{{"kind", "scene"}, {"value", 40}}));
        QCOMPARE(events.at(2).strType, QString("scene"));
        QCOMPARE(events.at(2).data,
                 (QJsonObject{{"name", "Wall"}, {"status", 2}, {"statusText", "Applied successfully"}}));
        QCOMPARE(events.at(3).data.value("event").toString(), QString("online"));
        QCOMPARE(events.at(3).data.value("device").toObject().value("alias").toString(), QString("Camera 1"));
        for (int i = 1; i < events.size(); ++i)
            QCOMPARE(events.at(i).nId, events.at(i - 1).nId + 1);
    }
}

// A client that does not read loses its oldest events, and is told how many, instead of growing the queue.
void TestApiServer::eventBacklogIsBounded()
{
    CApiEventQueue queue(3);
    std::vector<CApiEventQueue::Event> events;
    for (int i = 1; i <= 5; ++i)
        events.push_back(std::make_shared<const std::string>("event " + std::to_string(i) + "\n"));
    queue.Push({events.begin(), events.begin() + 2});
    queue.Push({events.begin() + 2, events.end()});
    bool bClosed = true;
    QCOMPARE(QString::fromStdString(queue.Take(0, bClosed)),
             QString("event: dropped\ndata: {\"count\":2}\n\nevent 3\nevent 4\nevent 5\n"));
    QVERIFY(!bClosed);
    QVERIFY(queue.Take(0, bClosed).empty());
    queue.Close();
    queue.Push({events.front()});
    QVERIFY(queue.Take(0, bClosed).empty());
    QVERIFY(bClosed);
}

void TestApiServer::resumeAfterLastEventId_data()
{
    QTest::addColumn<int>("missed");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("reset");
    QTest::newRow("nothing missed") << 0 << "last seen" << false;
    QTest::newRow("some missed") << 5 << "last seen" << false;
    QTest::newRow("as many missed as are kept") << CApiServer::kEventsKept << "last seen" << false;
    QTest::newRow("one more than are kept") << CApiServer::kEventsKept + 1 << "last seen" << true;
    QTest::newRow("newer than any given") << 0 << "newer" << true;
    QTest::newRow("not a number") << 0 << "not a number" << true;
    QTest::newRow("of an earlier run") << 3 << "earlier run" << true;
}

// A client that comes back with the id of the last event it saw gets every event it missed, then the live
// ones. When the missed ones are not all kept, or the id is not one of this server run's, it gets one
// "reset" event instead, whose id is a valid one to come back with.
void TestApiServer::resumeAfterLastEventId()
{
    QFETCH(int, missed);
    QFETCH(QString, given);
    QFETCH(bool, reset);
    qlonglong nLastSeen = 0;
    {
        CHttpConnection first;
        QVERIFY(OpenStream(first, Port()));
        m_pMgr->EmitProgressLog("seen");
        const auto isSeen = [](const T_StreamEvent& e) { return IsLogLine(e, "seen"); };
        QVERIFY(first.WaitForEvent(isSeen, kShortMs));
        nLastSeen = std::find_if(first.Events().cbegin(), first.Events().cend(), isSeen)->nId;
    }
    for (int i = 0; i < missed; ++i)
        m_pMgr->EmitProgressLog(QString("missed %1").arg(i));
    if (given == "earlier run")
        QVERIFY(StartServer());
    const QByteArray id = given == "newer"          ? QByteArray::number(nLastSeen + 1)
                          : given == "not a number" ? QByteArray("12ab")
                                                    : QByteArray::number(nLastSeen);
    CHttpConnection second;
    QVERIFY(OpenStream(second, Port(), "Last-Event-ID: " + id + "\r\n"));
    m_pMgr->EmitProgressLog("live");
    QVERIFY(second.WaitForEvent([](const T_StreamEvent& e) { return IsLogLine(e, "live"); }, kMediumMs));
    QList<T_StreamEvent> events = second.Events();
    const T_StreamEvent live = events.takeLast();
    if (reset) {
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().strType, QString("reset"));
        QCOMPARE(live.nId, events.first().nId + 1);
    } else {
        QCOMPARE(events.size(), missed);
        QVERIFY(AreConsecutive(events, nLastSeen + 1, "missed ", 0));
        QCOMPARE(live.nId, nLastSeen + missed + 1);
    }
}

// Events go on being published while a client comes back: what it is sent again and what comes live
// meet without a gap or a repeat.
void TestApiServer::resumeWhileEventsFlow()
{
    int nTick = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this,
            [&] { m_pMgr->EmitProgressLog(QString("tick %1").arg(nTick++)); });
    CHttpConnection first;
    QVERIFY(OpenStream(first, Port()));
    ticker.start(1);
    QVERIFY(first.WaitForEvent([](const T_StreamEvent& e) { return IsLogLine(e, "tick 9"); }, kShortMs));
    const T_StreamEvent lastSeen = first.Events().last();
    first.Socket().abort();

    CHttpConnection second;
    QVERIFY(OpenStream(second, Port(), "Last-Event-ID: " + QByteArray::number(lastSeen.nId) + "\r\n"));
    const QString strLater = QString("tick %1").arg(nTick + 20);
    QVERIFY(second.WaitForEvent([&strLater](const T_StreamEvent& e) { return IsLogLine(e, strLater); },
                                kMediumMs));
    ticker.stop();
    const int nNextTick = lastSeen.data.value("line").toString().section(' ', -1).toInt() + 1;
    QVERIFY(AreConsecutive(second.Events(), lastSeen.nId + 1, "tick ", nNextTick));
}

void TestApiServer::crossOriginPages_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cors");
    // For a preflight: the methods it allows.
    QTest::addColumn<QByteArray>("methods");

    const QByteArray host = "Host: 127.0.0.1\r\n";
    const QByteArray page = "Origin: http://panel.example:8000\r\n";
    const QByteArray token = "Authorization: Bearer " + kToken + "\r\n";
    const QByteArray health = "GET /api/v1/health HTTP/1.1\r\n" + host;
    const QByteArray search = "POST /api/v1/search HTTP/1.1\r\n" + host + "Content-Length: 2\r\n";
    const auto preflight = [&](const QByteArray& target, const QByteArray& method) {
        return "OPTIONS " + target + " HTTP/1.1\r\n" + host + "Access-Control-Request-Method: " + method +
               "\r\nAccess-Control-Request-Headers: authorization, content-type, last-event-id\r\n";
    };

    QTest::newRow("page of an allowed origin") << health + page + token << 200 << true << QByteArray();
    QTest::newRow("same page, no token") << health + page << 401 << true << QByteArray();
    QTest::newRow("same page, text/plain") << search + page + token + "Content-Type: text/plain\r\n"
                                           << 415 << true << QByteArray();
    QTest::newRow("no page") << health + token << 200 << false << QByteArray();
    QTest::newRow("page of another origin") << health + token + "Origin: http://attacker.example\r\n"
                                            << 403 << false << QByteArray();
    QTest::newRow("preflight of an apply")
        << preflight("/api/v1/scenes/Lobby/apply", "POST") + page << 204 << true << QByteArray("POST");
    QTest::newRow("preflight of the events")
        << preflight("/api/v1/events", "GET") + page << 204 << true << QByteArray("GET, HEAD");
    QTest::newRow("preflight of another origin")
        << preflight("/api/v1/search", "POST") + "Origin: http://attacker.example\r\n"
        << 403 << false << QByteArray();
    QTest::newRow("preflight of no endpoint")
        << preflight("/api/v1/nothing", "GET") + page << 401 << true << QByteArray();
    QTest::newRow("preflight naming another host")
        << preflight("/api/v1/search", "POST").replace("127.0.0.1", "attacker.example") + page << 421 << true
        << QByteArray();
    QTest::newRow("OPTIONS of a page, no preflight")
        << "OPTIONS /api/v1/health HTTP/1.1\r\n" + host + page << 401 << true << QByteArray();
    QTest::newRow("OPTIONS without a page")
        << preflight("/api/v1/health", "GET") + token << 405 << false << QByteArray();
}

// A page of an allowed origin may read every answer, refusals too, and its browser's preflight is
// answered without a token (it carries none); pages of other origins get no such headers, and OPTIONS is
// refused as any other method unless it is such a preflight.
void TestApiServer::crossOriginPages()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, cors);
    QFETCH(QByteArray, methods);
    QVERIFY(StartServer(kToken));

    CHttpConnection connection;
    QVERIFY(connection.Connect(Port(), kShortMs));
    connection.Write(request + "\r\n" + (request.startsWith("POST") ? "[]" : ""));
    T_HttpAnswer answer;
    QVERIFY(connection.WaitAnswer(answer, kMediumMs));
    QCOMPARE(answer.nStatus, status);
    QCOMPARE(answer.headers.value("access-control-allow-origin"),
             cors ? QByteArray("http://panel.example:8000") : QByteArray());
    QCOMPARE(answer.headers.value("vary"), cors ? QByteArray("Origin") : QByteArray());
    QCOMPARE(answer.headers.value("access-control-allow-methods"), methods);
    if (status == 204) {
        QCOMPARE(answer.headers.value("access-control-allow-headers"),
                 QByteArray("Authorization, Content-Type, Last-Event-ID"));
        QCOMPARE(answer.headers.value("access-control-max-age").toInt(), CApiCors::kMaxAgeS);
        QVERIFY(!answer.headers.contains("content-length"));
    }
    QCOMPARE(m_pMgr->IsSearching(), false);
    QVERIFY(m_log.filter("apply scene").isEmpty());
}

void TestApiServer::streamTickets_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("usedBefore");
    QTest::addColumn<int>("lifetimeMs");
    QTest::addColumn<int>("status");

    const QByteArray events = "/api/v1/events";
    const int nLife = CApiTicketBook::kLifetimeMs;
    QTest::newRow("ticket") << events + "?ticket=TICKET" << false << nLife << 200;
    QTest::newRow("ticket among other parameters")
        << events + "?a=1&ticket=TICKET&b" << false << nLife << 200;
    QTest::newRow("ticket used before") << events + "?ticket=TICKET" << true << nLife << 401;
    QTest::newRow("ticket expired") << events + "?ticket=TICKET" << false << 0 << 401;
    QTest::newRow("ticket on another endpoint")
        << QByteArray("/api/v1/devices?ticket=TICKET") << false << nLife << 401;
    QTest::newRow("made-up ticket") << events + "?ticket=0123456789abcdef0123456789abcdef" << false << nLife
                                    << 401;
    QTest::newRow("token as ticket") << events + "?ticket=TOKEN" << false << nLife << 401;
    QTest::newRow("token in the query") << events + "?token=TOKEN" << false << nLife << 401;
    QTest::newRow("access_token in the query") << events + "?access_token=TOKEN" << false << nLife << 401;
}

// A ticket, asked for with the token, opens one event stream without it, for a page of an allowed
// origin too; used once, expired, or anywhere else it is refused, and nothing else in a URL stands in for
// the token. Neither a ticket nor the token is ever logged.
void TestApiServer::streamTickets()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, usedBefore);
    QFETCH(int, lifetimeMs);
    QFETCH(int, status);
    QVERIFY(StartServer(kToken));
    m_pServer->SetTicketLifetimeMs(lifetimeMs);

    const T_HttpAnswer issued = HttpRequest(Port(), "POST", "/api/v1/events/ticket", QByteArray(),
                                            "Authorization: Bearer " + kToken + "\r\n");
    QCOMPARE(issued.nStatus, 201);
    QCOMPARE(issued.headers.value("cache-control"), QByteArray("no-store"));
    const QByteArray ticket = issued.Json().object().value("ticket").toString().toLatin1();
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(ticket).hasMatch());
    QCOMPARE(issued.Json().object().value("expires_in").toInt(), lifetimeMs / 1000);

    const QByteArray page = "http://panel.example:8000";
    const QByteArray request =
        Get(target.replace("TICKET", ticket).replace("TOKEN", kToken), "Origin: " + page + "\r\n");
    T_HttpAnswer head;
    if (usedBefore) {
        CHttpConnection before;
        QVERIFY(before.Connect(Port(), kShortMs));
        before.Write(request);
        QVERIFY(before.WaitHead(head, kShortMs));
        QCOMPARE(head.nStatus, 200);
    }
    CHttpConnection stream;
    QVERIFY(stream.Connect(Port(), kShortMs));
    stream.Write(request);
    QVERIFY(stream.WaitHead(head, kShortMs));
    QCOMPARE(head.nStatus, status);
    if (status == 200) {
        QCOMPARE(head.headers.value("access-control-allow-origin"), page);
        m_pMgr->EmitProgressLog("through the ticket");
        QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsLogLine(e, "through the ticket"); },
                                    kShortMs));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!m_log.filter("without a valid token").isEmpty(), kShortMs);
    }
    QVERIFY(m_log.filter(QString::fromLatin1(ticket)).isEmpty());
    QVERIFY(m_log.filter(QString::fromLatin1(kToken)).isEmpty());
}

// HEAD is answered on every GET route as GET is, without the body; every route's path refuses another
// method with 405 and names the methods it takes in Allow.
void TestApiServer::methodsOfEveryRoute()
{
    QMap<QByteArray, QStringList> mapMethods;
    for (const CApiServer::T_Route& route : CApiServer::Routes())
        mapMethods[QByteArray(route.szPath).replace("{name}", "Lobby")] << route.szMethod;
    for (auto it = mapMethods.cbegin(); it != mapMethods.cend(); ++it) {
        QStringList listAllow = it.value();
        if (listAllow.contains("GET")) {
            listAllow << "HEAD";
            const T_HttpAnswer got = HttpRequest(Port(), "GET", it.key());
            CHttpConnection connection;
            QVERIFY(connection.Connect(Port(), kShortMs));
            connection.Write("HEAD " + it.key() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            T_HttpAnswer head;
            QVERIFY(connection.WaitHead(head, kShortMs));
            QCOMPARE(head.nStatus, 200);
            QVERIFY(connection.Socket().bytesAvailable() == 0);
            if (!it.key().endsWith("/events")) {
                QCOMPARE(head.headers.value("content-type"), got.headers.value("content-type"));
                QCOMPARE(head.headers.value("content-length"), got.headers.value("content-length"));
            }
        }
        const T_HttpAnswer refused = HttpRequest(Port(), "PATCH", it.key());
        QCOMPARE(refused.nStatus, 405);
        QCOMPARE(refused.headers.value("allow"), listAllow.join(", ").toLatin1());
    }
}

// docs/openapi.yaml documents exactly the routes the server dispatches.
void TestApiServer::openApiListsEveryRoute()
{
    QFile file(HOI_OPENAPI_FILE);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> setDocumented;
    QString strPath;
    bool bInPaths = false;
    static const QRegularExpression kPath("^  (/[^:]*):\\s*$");
    static const QRegularExpression kMethod("^    (get|post|put|patch|delete):\\s*$");
    while (!file.atEnd()) {
        const QString strLine = QString::fromUtf8(file.readLine()).chopped(1);
        // Blank lines (inside a text example) leave the section as it is.
        if (!strLine.isEmpty() && !strLine.startsWith(' '))
            bInPaths = strLine.startsWith("paths:");
        if (!bInPaths)
            continue;
        if (const QRegularExpressionMatch path = kPath.match(strLine); path.hasMatch())
            strPath = path.captured(1);
        else if (const QRegularExpressionMatch method = kMethod.match(strLine); method.hasMatch())
            setDocumented.insert(method.captured(1).toUpper() + " " + strPath);
    }
    QSet<QString> setServed;
    for (const CApiServer::T_Route& route : CApiServer::Routes())
        setServed.insert(QString("%1 %2").arg(route.szMethod, route.szPath));
    QCOMPARE(setDocumented, setServed);
    // And the server knows every route (a scene of no name and a body that starts nothing keep the
    // devices out of it; the events route streams).
    for (const CApiServer::T_Route& route : CApiServer::Routes()) {
        if (QByteArray(route.szPath).endsWith("/events"))
            continue;
        const QByteArray target = QByteArray(route.szPath).replace("{name}", "Nowhere");
        const T_HttpAnswer answer = HttpRequest(Port(), route.szMethod, target,
                                                QByteArray(route.szMethod) == "POST" ? "[]" : QByteArray());
        QVERIFY2(answer.nStatus != 405 && answer.Json().object().value("error") != "no such endpoint",
                 route.szPath);
    }
}

HOI_TEST_GUILESS_MAIN(TestApiServer)
#include "tst_apiserver.moc"
