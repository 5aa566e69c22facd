// The control API against the simulated demo installation, inside the sandbox: an apply followed on the
// event stream to its end, the busy answers while it runs, a client sending one byte a second meanwhile,
// a search started through the API, requests of web pages that reach no device, and a stream that
// resumes during an apply.
#include "hoiapi/apiserver.h"
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/appsettings.h"
#include "httptestclient.h"
#include "simfixture.h"
#include "testinstallation.h"
#include "testmain.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
constexpr int kApplyMs = 30000;
constexpr int kSearchMs = 60000;

QByteArray Get(const QByteArray& target, const QByteArray& extraHeaders = QByteArray())
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

bool IsFinalStatus(const T_StreamEvent& event, const QString& strScene)
{
    const int nStatus = event.data.value("status").toInt();
    return event.strType == "scene" && event.data.value("name").toString() == strScene &&
           (nStatus == E_SS_APPLIED || nStatus == E_SS_FAILED);
}
} // namespace

class TestApiSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void applyUntilApplied();
    void slowClientWhileApplying();
    void searchThroughApi();
    void passwordNeverShown();
    void connectionCaps();
    void refusedPagesReachNoDevice_data();
    void refusedPagesReachNoDevice();
    void resumeDuringApply();

private:
    bool OpenStream(CHttpConnection& stream, const QByteArray& extraHeaders = QByteArray());
    // Starts the simulator on the demo installation, with the given fields of every device replaced.
    bool StartSim(const QJsonObject& allDevices = {});
    quint16 Port() const { return m_pServer->Port(); }

    CTestInstallation m_installation;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    std::unique_ptr<CApiServer> m_pServer;
};

void TestApiSandbox::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestApiSandbox::init()
{
    m_pSim = std::make_unique<CSimProcess>();
    QVERIFY(m_installation.Load(CSandboxEnv::Config()));
    m_pMgr = std::make_unique<CHOIDevMgr>();
    QVERIFY(m_pMgr->LoadProducts());
    QString strError;
    QVERIFY2(m_pMgr->ImportDevInfoFile(HOI_DEMO_PROJECT, &strError), qPrintable(strError));
    m_pServer = std::make_unique<CApiServer>(m_pMgr.get());
    QVERIFY2(m_pServer->Start("127.0.0.1:0", QString(), &strError), qPrintable(strError));
}

void TestApiSandbox::cleanup()
{
    m_pServer.reset();
    m_pMgr.reset();
    m_pSim->Stop();
    m_pSim.reset();
}

bool TestApiSandbox::StartSim(const QJsonObject& allDevices)
{
    QMap<QString, QJsonObject> mapChanges;
    for (int i = 0; i < m_pMgr->DevCount(); ++i)
        mapChanges.insert(m_pMgr->DevAt(i)->GetHostName(), allDevices);
    QString strError;
    const bool bStarted = m_installation.Start(*m_pSim, {}, mapChanges, &strError);
    if (!bStarted)
        qWarning().noquote() << strError;
    return bStarted;
}

bool TestApiSandbox::OpenStream(CHttpConnection& stream, const QByteArray& extraHeaders)
{
    if (!stream.Connect(Port(), kShortMs))
        return false;
    stream.Write(Get("/api/v1/events", extraHeaders));
    return stream.WaitStreamStart(kShortMs);
}

// While the apply runs, another apply and a search are refused with 409; its events arrive in order: the
// start, rising progress, the scene's own line, then its status "Applied successfully", then idle.
void TestApiSandbox::applyUntilApplied()
{
    QVERIFY(StartSim());
    // One device answers its last line late, so that the apply is surely still running when it is asked
    // about.
    const QJsonObject delay{{"reply_delay_ms", 1500}, {"match", "e_reconnect"}};
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", "ZRX200-0a1b2c000011"}, {"set", delay}})
                .value("ok")
                .toBool());
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));

    const T_HttpAnswer started = HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/apply");
    QCOMPARE(started.nStatus, 202);
    QCOMPARE(started.Json().object().value("name").toString(), QString("Lobby"));
    QCOMPARE(started.Json().object().value("busy").toBool(), true);
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Wall/apply", "{}").nStatus, 409);
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/search", "{\"restore\": false}").nStatus, 409);
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/health").Json().object().value("busy").toBool(), true);

    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsFinalStatus(e, "Lobby"); }, kApplyMs));
    QVERIFY(
        stream.WaitForEvent([](const T_StreamEvent& e) { return e.data.value("kind") == "idle"; }, kShortMs));
    const QList<T_StreamEvent> events = stream.Events();
    QStringList listOrder;
    int nLastProgress = 0;
    for (int i = 0; i < events.size(); ++i) {
        const T_StreamEvent& event = events.at(i);
        if (i > 0)
            QVERIFY(event.nId > events.at(i - 1).nId);
        const QString strLine = event.data.value("line").toString();
        if (strLine.endsWith("Control API: apply scene 'Lobby'."))
            listOrder << "api";
        else if (strLine.endsWith(" - Apply scene ..."))
            listOrder << "start";
        else if (strLine.endsWith("Scene('Lobby') is applied."))
            listOrder << "applied line";
        else if (event.strType == "scene")
            listOrder << event.data.value("statusText").toString();
        else if (event.strType == "progress" && event.data.value("kind") == "idle")
            listOrder << "idle";
        if (event.strType == "progress" && event.data.value("kind") == "scene") {
            QVERIFY(event.data.value("value").toInt() >= nLastProgress);
            nLastProgress = event.data.value("value").toInt();
        }
    }
    QCOMPARE(listOrder, QStringList({"api", "start", "applied line", "Applied successfully", "idle"}));
    QCOMPARE(nLastProgress, 100);

    const QJsonObject lobby = HttpRequest(Port(), "GET", "/api/v1/scenes/Lobby").Json().object();
    QCOMPARE(lobby.value("status").toInt(), int(E_SS_APPLIED));
    QCOMPARE(lobby.value("statusText").toString(), QString("Applied successfully"));
    QCOMPARE(lobby.value("busy").toBool(), false);
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/health").Json().object().value("busy").toBool(), false);
}

// A client that sends its request one byte a second holds only its own connection: an apply started by
// another client goes through meanwhile.
void TestApiSandbox::slowClientWhileApplying()
{
    QVERIFY(StartSim());
    CHttpConnection slow;
    QVERIFY(slow.Connect(Port(), kShortMs));
    const QByteArray request = Get("/api/v1/scenes");
    int nSent = 0;
    QTimer oneByteASecond;
    connect(&oneByteASecond, &QTimer::timeout, &slow, [&] {
        if (nSent < request.size())
            slow.Write(request.mid(nSent++, 1));
    });
    oneByteASecond.start(1000);

    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Wall/apply").nStatus, 202);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsFinalStatus(e, "Wall"); }, kApplyMs));
    QCOMPARE(m_pMgr->FindScene("Wall")->GetStatus(), E_SS_APPLIED);
    QVERIFY(nSent < request.size());
    QCOMPARE(slow.Socket().state(), QAbstractSocket::ConnectedState);
    QCOMPARE(slow.Socket().bytesAvailable(), 0);
}

// A search started through the API is refused a second time while it runs, reports its start and end on
// the stream, and leaves the installation's devices online.
void TestApiSandbox::searchThroughApi()
{
    QVERIFY(StartSim());
    const auto idsByAddress = [this] {
        QMap<QString, QStringList> mapIds;
        for (const QJsonValue& device : HttpRequest(Port(), "GET", "/api/v1/devices").Json().array())
            mapIds[device.toObject().value("ip").toString()] << device.toObject().value("id").toString();
        return mapIds;
    };
    const QMap<QString, QStringList> mapIdsBefore = idsByAddress();
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    const T_HttpAnswer started = HttpRequest(Port(), "POST", "/api/v1/search", "{\"restore\": true}");
    QCOMPARE(started.nStatus, 202);
    QCOMPARE(started.Json().object(), (QJsonObject{{"searching", true}, {"restore", true}}));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/search", "{}").nStatus, 409);
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/apply").nStatus, 409);

    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return e.data.value("state") == "finished"; },
                                kSearchMs));
    const QList<T_StreamEvent> events = stream.Events();
    QCOMPARE(events.first().strType, QString("log"));
    const auto search = std::find_if(events.cbegin(), events.cend(),
                                     [](const T_StreamEvent& e) { return e.strType == "search"; });
    QVERIFY(search != events.cend());
    QCOMPARE(search->data.value("state").toString(), QString("started"));
    const auto finished = std::find_if(events.cbegin(), events.cend(), [](const T_StreamEvent& e) {
        return e.strType == "search" && e.data.value("state") == "finished";
    });
    QVERIFY(finished != events.cend());
    QVERIFY(finished->data.value("found").toInt() >= 12);
    QVERIFY(std::any_of(events.cbegin(), events.cend(), [](const T_StreamEvent& e) {
        return e.strType == "device" && e.data.value("event") == "added";
    }));

    const QJsonArray devices = HttpRequest(Port(), "GET", "/api/v1/devices").Json().array();
    QVERIFY(devices.size() >= 12);
    for (const QJsonValue& device : devices)
        QVERIFY2(device.toObject().value("online").toBool(),
                 qPrintable(device.toObject().value("name").toString()));
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/health").Json().object().value("searching").toBool(), false);
    // The devices of the project keep their ids, the four-interface encoder's first interface too.
    const QMap<QString, QStringList> mapIdsAfter = idsByAddress();
    QCOMPARE(mapIdsAfter.value("10.77.1.14").size(), 4);
    for (auto it = mapIdsBefore.cbegin(); it != mapIdsBefore.cend(); ++it)
        QCOMPARE(mapIdsAfter.value(it.key()).first(), it.value().first());
}

// Devices whose login asks for a password: the apply goes through, and the password is in no answer, no
// event and no log line.
void TestApiSandbox::passwordNeverShown()
{
    const QByteArray kPassword = "Pw-7q!unseen";
    QTemporaryDir dir;
    const QString strIni =
        WriteTempFile(dir, "app.ini", "telnet_user=root\ntelnet_password=" + kPassword + "\n");
    m_pMgr->DevFactory().Options().fnMakeChannel = [strIni](const QString& strPrefix,
                                                            const QString& strIfIndex, CHOIDev* pDev) {
        return new CTelnetComm(strPrefix, strIfIndex, pDev->GetIpAddr(), T_DevOptions::kTelnetPort, pDev,
                               CAppSettings(strIni));
    };
    QVERIFY(StartSim(QJsonObject{{"password", QString(kPassword)}}));

    QStringList listLog;
    connect(m_pMgr.get(), &CHOIDevMgr::OnProgressLog, this,
            [&listLog](QString strLog) { listLog << strLog; });

    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/apply").nStatus, 202);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsFinalStatus(e, "Lobby"); }, kApplyMs));
    QCOMPARE(m_pMgr->FindScene("Lobby")->GetStatus(), E_SS_APPLIED);
    m_pSim->Journal().Refresh();
    QVERIFY(m_pSim->Journal().Fields("ZRX200-0a1b2c000011", "login", "step").contains("password"));
    QVERIFY(!listLog.isEmpty());
    QVERIFY(listLog.filter(kPassword).isEmpty());
    for (const T_StreamEvent& event : stream.Events())
        QVERIFY(!QJsonDocument(event.data).toJson().contains(kPassword));
    for (const QByteArray& target :
         {QByteArray("/api/v1/devices"), QByteArray("/api/v1/scenes"), QByteArray("/api/v1/health")})
        QVERIFY(!HttpRequest(Port(), "GET", target).body.contains(kPassword));
}

// On an address other machines reach: no address holds more than its share of the connections, and
// with every slot taken a client on this machine that sends the token is still served, and one without it
// is not.
void TestApiSandbox::connectionCaps()
{
    const QByteArray kToken = "a-token-of-24-characters";
    m_pServer->SetIdleTimeoutMs(kLongMs);
    QVERIFY(m_pServer->Start("0.0.0.0:0", QString(kToken)));
    const QByteArray authorized = "Authorization: Bearer " + kToken + "\r\n";
    const QByteArray health = "GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QHostAddress console = CSandboxEnv::ConsoleAddress();
    const int nAddresses = CApiServer::kMaxConnections / CApiServer::kMaxConnectionsPerAddress;
    std::vector<std::unique_ptr<CHttpConnection>> held;
    // Connects from the address and asks once; the answer's status, 0 for none.
    const auto ask = [&](const QHostAddress& server, const QHostAddress& from, const QByteArray& request) {
        held.push_back(std::make_unique<CHttpConnection>());
        T_HttpAnswer answer;
        if (held.back()->Connect(server, Port(), kShortMs, from)) {
            held.back()->Write(request + "\r\n");
            held.back()->WaitAnswer(answer, kMediumMs);
        }
        return answer.nStatus;
    };
    QVERIFY(m_pMgr->DevCount() > nAddresses);
    for (int i = 0; i < nAddresses; ++i) {
        const QHostAddress from(m_pMgr->DevAt(i)->GetIpAddr());
        for (int n = 0; n < CApiServer::kMaxConnectionsPerAddress; ++n)
            QCOMPARE(ask(console, from, health + authorized), 200);
        QCOMPARE(ask(console, from, health + authorized), 503);
    }
    const QHostAddress other(m_pMgr->DevAt(nAddresses)->GetIpAddr());
    QCOMPARE(ask(console, other, health + authorized), 503);
    const QHostAddress loopback(QHostAddress::LocalHost);
    QCOMPARE(ask(loopback, {}, health), 401);
    QCOMPARE(ask(loopback, {}, health + authorized), 200);
}

void TestApiSandbox::refusedPagesReachNoDevice_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    const QByteArray host = "Host: 127.0.0.1\r\n";
    const QByteArray json = "Content-Type: application/json\r\n";
    QTest::newRow("rebound name") << "Host: attacker.example:8420\r\n" + json << 421;
    QTest::newRow("page of another origin") << host + json + "Origin: http://attacker.example\r\n" << 403;
    QTest::newRow("form of another origin")
        << host + "Content-Type: text/plain\r\nOrigin: http://attacker.example\r\n"
        << 403;
    QTest::newRow("text/plain of an allowed page")
        << host + "Content-Type: text/plain\r\nOrigin: http://panel.example:8000\r\n"
        << 415;
    QTest::newRow("form without origin") << host + "Content-Type: application/x-www-form-urlencoded\r\n"
                                         << 415;
}

// A scene's apply sent by a web page that may not call the API, or in a form a page may send to any
// origin without asking first, reaches no device: once it was refused, the devices have had no
// connection, and the same apply sent properly starts at once.
void TestApiSandbox::refusedPagesReachNoDevice()
{
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    m_pServer->Stop();
    m_pServer->SetAllowedOrigins({"http://panel.example:8000"});
    QVERIFY(m_pServer->Start("127.0.0.1:0", QString()));
    QVERIFY(StartSim());

    CHttpConnection page;
    QVERIFY(page.Connect(Port(), kShortMs));
    page.Write("POST /api/v1/scenes/Lobby/apply HTTP/1.1\r\n" + headers + "Content-Length: 2\r\n\r\n{}");
    T_HttpAnswer refused;
    QVERIFY(page.WaitAnswer(refused, kMediumMs));
    QCOMPARE(refused.nStatus, status);
    QVERIFY(m_pSim->Control({{"cmd", "mark"}, {"text", "refused"}}).value("ok").toBool());

    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/apply").nStatus, 202);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsFinalStatus(e, "Lobby"); }, kApplyMs));
    m_pSim->Journal().Refresh();
    const QList<QJsonObject>& entries = m_pSim->Journal().Entries();
    const auto mark = std::find_if(entries.cbegin(), entries.cend(),
                                   [](const QJsonObject& entry) { return entry.value("kind") == "mark"; });
    QVERIFY(mark != entries.cend());
    QVERIFY(std::none_of(entries.cbegin(), mark,
                         [](const QJsonObject& e) { return e.value("kind") == "connect"; }));
    QVERIFY(
        std::any_of(mark, entries.cend(), [](const QJsonObject& e) { return e.value("kind") == "connect"; }));
}

// A client whose stream breaks off during an apply and that comes back with the id of the last event it
// saw ends up with exactly the events of a client that stayed.
void TestApiSandbox::resumeDuringApply()
{
    QVERIFY(StartSim());
    // One device answers its last line late, so that the apply still runs when the stream breaks off.
    const QJsonObject delay{{"reply_delay_ms", 1500}, {"match", "e_reconnect"}};
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", "ZRX200-0a1b2c000011"}, {"set", delay}})
                .value("ok")
                .toBool());
    CHttpConnection stayed, broken;
    QVERIFY(OpenStream(stayed));
    QVERIFY(OpenStream(broken));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/apply").nStatus, 202);
    QVERIFY(broken.WaitForEvent([](const T_StreamEvent& e) { return e.strType == "progress"; }, kApplyMs));
    QList<T_StreamEvent> events = broken.Events();
    broken.Socket().abort();
    // Something happens while it is away.
    QSignalSpy progress(m_pMgr.get(), &CHOIDevMgr::OnProgressNotify);
    QVERIFY(progress.wait(kApplyMs));

    CHttpConnection back;
    QVERIFY(OpenStream(back, "Last-Event-ID: " + QByteArray::number(events.last().nId) + "\r\n"));
    const auto isEnd = [](const T_StreamEvent& e) { return IsFinalStatus(e, "Lobby"); };
    QVERIFY(stayed.WaitForEvent(isEnd, kApplyMs));
    QVERIFY(back.WaitForEvent(isEnd, kApplyMs));
    // Up to the apply's end: what follows it may not have reached both yet.
    const auto upToEnd = [&isEnd](const QList<T_StreamEvent>& list) {
        return list.mid(0, int(std::find_if(list.cbegin(), list.cend(), isEnd) - list.cbegin()) + 1);
    };
    events += upToEnd(back.Events());
    const QList<T_StreamEvent> expected = upToEnd(stayed.Events());
    QCOMPARE(events.size(), expected.size());
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(events.at(i).nId, expected.at(i).nId);
        QCOMPARE(events.at(i).strType, expected.at(i).strType);
        QCOMPARE(events.at(i).data, expected.at(i).data);
    }
}

HOI_TEST_GUILESS_MAIN(TestApiSandbox)
#include "tst_apisandbox.moc"
