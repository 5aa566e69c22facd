// What a button panel does through the control API, against the simulated demo installation inside the
// sandbox: routes outside and inside a scene, a route refused for a wall of an active scene, CEC for a
// scene's screens, and the events of an apply in the order a panel relies on.
#include "hoiapi/apiserver.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiirctrl/ircodedb.h"
#include "hoiprod/hoiglobal.h"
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

bool IsOperationEnd(const T_StreamEvent& event, const QString& strKind)
{
    return event.strType == "operation" && event.data.value("state") == "ended" &&
           event.data.value("kind") == strKind;
}

QJsonObject FirstWhere(CHttpConnection& stream, const std::function<bool(const T_StreamEvent&)>& pred)
{
    const QList<T_StreamEvent>& events = stream.Events();
    const auto it = std::find_if(events.cbegin(), events.cend(), pred);
    return it == events.cend() ? QJsonObject() : it->data;
}

// The data of the operation's end event on the stream.
QJsonObject EndOf(CHttpConnection& stream, const QString& strKind)
{
    return FirstWhere(stream, [&strKind](const T_StreamEvent& e) { return IsOperationEnd(e, strKind); });
}

QJsonObject FirstOf(CHttpConnection& stream, const QString& strType)
{
    return FirstWhere(stream, [&strType](const T_StreamEvent& e) { return e.strType == strType; });
}

QJsonObject LiveOperation(const QString& strKind, const QString& strScene)
{
    return QJsonObject{{"operation", QJsonObject{{"kind", strKind}, {"scene", strScene}}}};
}

// What a device received after the last mark, one line per write, event or save.
QStringList WritesSinceMark(CSimJournalReader& journal, const QString& strHost)
{
    journal.Refresh();
    QStringList listLines;
    for (const QJsonObject& entry : journal.Entries()) {
        const QString strKind = entry.value("kind").toString();
        if (strKind == "mark")
            listLines.clear();
        if (entry.value("host").toString() != strHost)
            continue;
        if (strKind == "param_write" || strKind == "option_write")
            listLines << QString("%1 %2=%3")
                             .arg(strKind, entry.value("name").toString(), entry.value("value").toString());
        else if (strKind == "event")
            listLines << "event " + entry.value("event").toString();
        else if (strKind == "param_save")
            listLines << strKind;
        else if (strKind == "cec" || strKind == "osd")
            listLines << strKind + (entry.value("on").toBool() ? " on" : " off");
        else if (strKind == "serial")
            listLines << "serial " + entry.value("settings").toString() + " " +
                             entry.value("text").toString();
        else if (strKind == "ir_frame")
            listLines << QString("ir_frame valid ") + (entry.value("valid").toBool() ? "true" : "false");
    }
    return listLines;
}
} // namespace

// The journal may trail the device's answer a little: waits until the device's lines are the expected ones
// (or the time is up), and returns them.
QStringList WaitForWrites(CSimJournalReader& journal, const QString& strHost, const QStringList& listExpected)
{
    WaitUntil([&] { return WritesSinceMark(journal, strHost) == listExpected; }, kShortMs);
    return WritesSinceMark(journal, strHost);
}

class TestApiControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void routeOutsideScenes_data();
    void routeOutsideScenes();
    void routeToUnreachableDecoder();
    void routeIntoScene();
    void routeRefusedForActiveWall();
    void deviceActions_data();
    void deviceActions();
    void cecForScene();
    void checkFindsDrift();
    void applyEventsInOrder();

private:
    bool OpenStream(CHttpConnection& stream);
    bool Mark();
    // Applies the scene through the API and waits until it is active.
    bool ApplyUntilActive(CHttpConnection& stream, const QString& strScene);
    quint16 Port() const { return m_pServer->Port(); }

    CTestInstallation m_installation;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    std::unique_ptr<CApiServer> m_pServer;
};

void TestApiControl::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestApiControl::init()
{
    m_pSim = std::make_unique<CSimProcess>();
    QVERIFY(m_installation.Load(CSandboxEnv::Config()));
    m_pMgr = std::make_unique<CHOIDevMgr>();
    QVERIFY(m_pMgr->LoadProducts());
    QString strError;
    QVERIFY2(m_pMgr->ImportDevInfoFile(HOI_DEMO_PROJECT, &strError), qPrintable(strError));
    QVERIFY2(m_installation.Start(*m_pSim, {}, {}, &strError), qPrintable(strError));
    QFile::remove(GetProjectFilePath());
    m_pServer = std::make_unique<CApiServer>(m_pMgr.get());
    QVERIFY2(m_pServer->Start("127.0.0.1:0", QString(), &strError), qPrintable(strError));
}

void TestApiControl::cleanup()
{
    m_pServer.reset();
    m_pMgr.reset();
    m_pSim->Stop();
    m_pSim.reset();
    QFile::remove(GetProjectFilePath());
}

bool TestApiControl::OpenStream(CHttpConnection& stream)
{
    if (!stream.Connect(Port(), kShortMs))
        return false;
    stream.Write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return stream.WaitStreamStart(kShortMs);
}

bool TestApiControl::Mark()
{
    return m_pSim->Control({{"cmd", "mark"}, {"text", QTest::currentTestFunction()}}).value("ok").toBool();
}

bool TestApiControl::ApplyUntilActive(CHttpConnection& stream, const QString& strScene)
{
    if (HttpRequest(Port(), "POST", "/api/v1/scenes/" + strScene.toUtf8() + "/apply").nStatus != 202)
        return false;
    if (!stream.WaitForEvent([](const T_StreamEvent& e) { return IsOperationEnd(e, "apply"); }, kApplyMs))
        return false;
    return stream.WaitForEvent(
        [&strScene](const T_StreamEvent& e) {
            return e.strType == "active" && e.data.value("scene") == strScene &&
                   e.data.value("active") == true;
        },
        kApplyMs);
}

void TestApiControl::routeOutsideScenes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QStringList>("rxLines");
    QTest::addColumn<QStringList>("txLines");

    // The decoder is named by its alias, the encoder by its id.
    QTest::newRow("route") << QByteArray(R"({"rx": "Lobby left", "tx": "ZTX100-0a1b2c000002"})")
                           << "ZTX100-0a1b2c000002"
                           << QStringList{"option_write vi=1 0a1b2c000002:hdmi0 ",
                                          "param_write hostnamebydipswitch=n",
                                          "param_write multicast_on=y",
                                          "param_write ch_select=0a1b2c000002",
                                          "param_write reset_ch_on_boot=n",
                                          "param_write en_video_wall=n",
                                          "event e_vw_moninfo_0_0_0_0",
                                          "event e_vw_enable_0_0_0_0",
                                          "param_save",
                                          "event e_reconnect"}
                           << QStringList{"param_write multicast_on=y",        "param_write en_video_wall=n",
                                          "event e_vw_moninfo_0_0_0_0",        "event e_vw_enable_0_0_0_0",
                                          "param_write hostnamebydipswitch=n", "event e_chg_hostname",
                                          "param_write reset_ch_on_boot=n",    "param_save"};
    QTest::newRow("stop") << QByteArray(R"({"rx": "ZRX200-0a1b2c000011", "tx": null})") << QString()
                          << QStringList{"param_write ch_select=", "option_write vi=", "event e_stop_link",
                                         "event e_vw_moninfo_0_0_0_0", "event e_vw_enable_0_0_0_0"}
                          << QStringList();
}

// A route outside the scenes sends exactly the link lines, tells its end, shows in the route list, and
// changes no scene.
void TestApiControl::routeOutsideScenes()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, tx);
    QFETCH(QStringList, rxLines);
    QFETCH(QStringList, txLines);

    QVERIFY(Mark());
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    const T_HttpAnswer started = HttpRequest(Port(), "POST", "/api/v1/routes", body);
    QCOMPARE(started.nStatus, 202);
    const QJsonObject planned = started.Json().object().value("route").toObject();
    QCOMPARE(started.Json().object().value("operation").toObject(),
             (QJsonObject{{"kind", "route"}, {"scene", QJsonValue::Null}}));
    QCOMPARE(planned.value("rx").toString(), QString("ZRX200-0a1b2c000011"));
    QCOMPARE(planned.value("tx").toString(), tx);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsOperationEnd(e, "route"); }, kApplyMs));
    QCOMPARE(EndOf(stream, "route").value("result").toString(), QString("ok"));

    QCOMPARE(WaitForWrites(m_pSim->Journal(), "ZRX200-0a1b2c000011", rxLines), rxLines);
    QCOMPARE(WaitForWrites(m_pSim->Journal(), tx.isEmpty() ? "ZTX100-0a1b2c000002" : tx, txLines), txLines);
    const QJsonArray routes = HttpRequest(Port(), "GET", "/api/v1/routes").Json().array();
    const QJsonObject entry = routes.at(0).toObject();
    QCOMPARE(entry.value("rx").toString(), QString("ZRX200-0a1b2c000011"));
    QCOMPARE(entry.value("tx").toString(), tx);
    QCOMPARE(entry.value("known").toString(), QString("applied"));
    QVERIFY(entry.value("scene").isNull());
    QVERIFY(QDateTime::fromString(entry.value("since").toString(), Qt::ISODate).isValid());
    QVERIFY(std::any_of(stream.Events().cbegin(), stream.Events().cend(), [&entry](const T_StreamEvent& e) {
        return e.strType == "route" && e.data == entry;
    }));
    QCOMPARE(m_pMgr->FindScene("Lobby")->GetCell(0, 0).listTx.first()->GetAlias(), QString("Camera 1"));
    QVERIFY(!QFile::exists(GetProjectFilePath()));
}

// A decoder that cannot be reached ends the route as failed, and the route list no longer claims to know
// what it shows.
void TestApiControl::routeToUnreachableDecoder()
{
    m_pMgr->DevFactory().Options().nConnectRetryMs = 50;
    QVERIFY(m_pSim
                ->Control({{"cmd", "faults"},
                           {"host", "ZRX200-0a1b2c000011"},
                           {"set", QJsonObject{{"refuse_tcp", true}}}})
                .value("ok")
                .toBool());
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    const QByteArray body = R"({"rx": "Lobby left", "tx": "Camera 2"})";
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/routes", body).nStatus, 202);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsOperationEnd(e, "route"); }, kApplyMs));
    QCOMPARE(EndOf(stream, "route").value("result").toString(), QString("failed"));
    const QJsonObject entry = HttpRequest(Port(), "GET", "/api/v1/routes").Json().array().at(0).toObject();
    QCOMPARE(entry.value("known").toString(), QString("unknown"));
    QVERIFY(entry.value("tx").isNull());
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/state").Json().object().value("busy").toBool(true), false);
}

// A route in a scene changes the scene's cell through its edit, saves the project and sends the cell's
// partial link update.
void TestApiControl::routeIntoScene()
{
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    const QByteArray body = R"({"rx": "Lobby right", "tx": "Camera 1", "scene": "Lobby"})";
    const T_HttpAnswer started = HttpRequest(Port(), "POST", "/api/v1/routes", body);
    QCOMPARE(started.nStatus, 202);
    QCOMPARE(started.Json().object().value("route").toObject().value("cell").toObject(),
             (QJsonObject{{"row", 0}, {"col", 1}}));
    QCOMPARE(m_pMgr->FindScene("Lobby")->GetCell(0, 1).listTx.first()->GetAlias(), QString("Camera 1"));
    QFile saved(GetProjectFilePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains(R"(rx="ZRX200-0a1b2c000012" tx="ZTX100-0a1b2c000001|")"));

    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsOperationEnd(e, "route"); }, kApplyMs));
    QCOMPARE(EndOf(stream, "route").value("scene").toString(), QString("Lobby"));
    const QJsonObject entry = HttpRequest(Port(), "GET", "/api/v1/routes").Json().array().at(1).toObject();
    QCOMPARE(entry.value("tx").toString(), QString("ZTX100-0a1b2c000001"));
    QCOMPARE(entry.value("scene").toString(), QString("Lobby"));
    QCOMPARE(entry.value("cell").toObject(), (QJsonObject{{"row", 0}, {"col", 1}}));
    m_pSim->Journal().Refresh();
    QVERIFY(m_pSim->Journal().Fields("ZRX200-0a1b2c000012", "param_write", "value").contains("0a1b2c000001"));
}

// An RX that is part of a wall of an active scene is not routed alone: 422 with the reason, and nothing
// reaches any device.
void TestApiControl::routeRefusedForActiveWall()
{
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QVERIFY(ApplyUntilActive(stream, "Wall"));
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/scenes/Wall").Json().object().value("active").toBool(),
             true);
    QVERIFY(Mark());
    const T_HttpAnswer refused =
        HttpRequest(Port(), "POST", "/api/v1/routes", R"({"rx": "Wall left", "tx": "Camera 1"})");
    QCOMPARE(refused.nStatus, 422);
    QCOMPARE(refused.Json().object().value("error").toString(),
             QString("Device('Wall left') is part of video wall 'Wall 1' of the active scene 'Wall'."));
    QVERIFY(Mark());
    m_pSim->Journal().Refresh();
    const QList<QJsonObject>& entries = m_pSim->Journal().Entries();
    QCOMPARE(entries.at(entries.size() - 2).value("kind").toString(), QString("mark"));
}

void TestApiControl::deviceActions_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");

    QTest::newRow("cec") << QByteArray("cec") << QByteArray(R"({"command": "standby"})") << "cec off";
    QTest::newRow("serial") << QByteArray("serial")
                            << QByteArray(
                                   R"({"text": "PWR ON", "baud": 19200, "parity": "even", "dataBits": 7,
                                             "stopBits": 2})")
                            << "serial 19200-7e2 PWR ON";
    QTest::newRow("osd") << QByteArray("osd") << QByteArray(R"({"on": true})") << "osd on";
    QTest::newRow("ir") << QByteArray("ir") << QByteArray() << "ir_frame valid true";
}

// Each action reaches the device through its own operation, and its result comes as an event.
void TestApiControl::deviceActions()
{
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, body);
    QFETCH(QString, line);

    CHOIDev* pDev = m_pMgr->FindDevByHostName("ZRX200-0a1b2c000011");
    if (action == "ir") {
        // The remote type chosen for the device, and one of its keys.
        const CIrCodeDb db;
        pDev->SetIrDev(db.GetCtrlIds().value(0));
        body = QJsonDocument(QJsonObject{{"key", db.GetKeyValues(pDev->GetIrDev()).value(0)}}).toJson();
    }
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QVERIFY(Mark());
    const T_HttpAnswer started = HttpRequest(Port(), "POST", "/api/v1/devices/Lobby%20left/" + action, body);
    QCOMPARE(started.nStatus, 202);
    const QJsonObject expected{{"device", "ZRX200-0a1b2c000011"}, {"action", QString(action)}};
    QCOMPARE(started.Json().object(), expected);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return e.strType == "action"; }, kApplyMs));
    QJsonObject ended = expected;
    ended.insert("result", "ok");
    QCOMPARE(FirstOf(stream, "action"), ended);
    QCOMPARE(WaitForWrites(m_pSim->Journal(), "ZRX200-0a1b2c000011", {line}), QStringList{line});
}

// "All displays on": one CEC line for each RX of the scene that takes CEC, and an action event for each.
void TestApiControl::cecForScene()
{
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QVERIFY(Mark());
    const T_HttpAnswer started =
        HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/cec", R"({"command": "on"})");
    QCOMPARE(started.nStatus, 202);
    const QJsonArray devices = started.Json().object().value("devices").toArray();
    QVERIFY(!devices.isEmpty());
    for (const QJsonValue& device : devices) {
        const QString strId = device.toString();
        QVERIFY(stream.WaitForEvent(
            [&strId](const T_StreamEvent& e) {
                return e.strType == "action" && e.data.value("device") == strId &&
                       e.data.value("result") == "ok";
            },
            kApplyMs));
        QCOMPARE(WaitForWrites(m_pSim->Journal(), strId, {"cec on"}), QStringList{"cec on"});
    }
    for (const T_SceneCell& cell : m_pMgr->FindScene("Lobby")->GetCells()) {
        const bool bCec = m_pMgr->DevCaps().IsCecEnable(cell.pRx);
        QCOMPARE(devices.contains(cell.pRx->GetHostName()), bCec);
    }
}

// A decoder re-routed by hand after an apply: the check of the scene reports it as drift, in its event and
// in the drift list, and the scene is no longer active.
void TestApiControl::checkFindsDrift()
{
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QVERIFY(ApplyUntilActive(stream, "Lobby"));
    const QJsonObject reroute{{"cmd", "reroute"},
                              {"host", "ZRX200-0a1b2c000012"},
                              {"if", 1},
                              {"tx", "ZTX100-0a1b2c000003"},
                              {"tx_if", 1}};
    QVERIFY(m_pSim->Control(reroute).value("ok").toBool());
    const T_HttpAnswer started = HttpRequest(Port(), "POST", "/api/v1/check", R"({"scene": "Lobby"})");
    QCOMPARE(started.nStatus, 202);
    QCOMPARE(started.Json().object(), LiveOperation("check", "Lobby"));
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return e.strType == "drift"; }, kApplyMs));
    const QJsonObject drift = FirstOf(stream, "drift");
    QCOMPARE(drift.value("scene").toString(), QString("Lobby"));
    const QJsonArray entries = drift.value("drift").toArray();
    QCOMPARE(entries.size(), 1);
    const QJsonObject entry = entries.at(0).toObject();
    QCOMPARE(entry.value("device").toString(), QString("ZRX200-0a1b2c000012"));
    QCOMPARE(entry.value("cell").toObject(), (QJsonObject{{"row", 0}, {"col", 1}}));
    QCOMPARE(entry.value("unreachable").toBool(true), false);
    QVERIFY(!entry.value("expected").toString().isEmpty());
    QVERIFY(!entry.value("reported").toString().isEmpty());
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/drift").Json().array(), entries);
    QVERIFY(stream.WaitForEvent([](const T_StreamEvent& e) { return IsOperationEnd(e, "check"); }, kShortMs));
    QVERIFY(stream.WaitForEvent(
        [](const T_StreamEvent& e) { return e.strType == "active" && e.data.value("active") == false; },
        kShortMs));
    QCOMPARE(HttpRequest(Port(), "GET", "/api/v1/scenes/Lobby").Json().object().value("active").toBool(true),
             false);
}

// An apply tells its operation's start, its progress, the scene's status and then the scene's active
// flag; the state answer shows it running meanwhile.
void TestApiControl::applyEventsInOrder()
{
    const QJsonObject delay{{"reply_delay_ms", 1000}, {"match", "e_reconnect"}};
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", "ZRX200-0a1b2c000011"}, {"set", delay}})
                .value("ok")
                .toBool());
    CHttpConnection stream;
    QVERIFY(OpenStream(stream));
    QCOMPARE(HttpRequest(Port(), "POST", "/api/v1/scenes/Lobby/apply").nStatus, 202);
    const QJsonObject state = HttpRequest(Port(), "GET", "/api/v1/state").Json().object();
    QCOMPARE(state.value("busy").toBool(), true);
    QCOMPARE(state.value("operation").toObject().value("kind").toString(), QString("apply"));
    const T_HttpAnswer busy =
        HttpRequest(Port(), "POST", "/api/v1/routes", R"({"rx": "Lobby left", "tx": null})");
    QCOMPARE(busy.nStatus, 409);
    QVERIFY(busy.headers.contains("retry-after"));
    QVERIFY(stream.WaitForEvent(
        [](const T_StreamEvent& e) { return e.strType == "active" && e.data.value("scene") == "Lobby"; },
        kApplyMs));

    QStringList listOrder;
    for (const T_StreamEvent& event : stream.Events()) {
        const QString strState = event.data.value("state").toString();
        if (event.strType == "operation" && (listOrder.isEmpty() || listOrder.last() != strState))
            listOrder << strState;
        else if (event.strType == "scene" && event.data.value("status") == int(E_SS_APPLIED))
            listOrder << "scene";
        else if (event.strType == "active")
            listOrder << (event.data.value("active").toBool() ? "active" : "inactive");
    }
    QCOMPARE(listOrder, QStringList({"started", "progress", "scene", "ended", "active"}));
    const QJsonObject after = HttpRequest(Port(), "GET", "/api/v1/state").Json().object();
    QCOMPARE(after, (QJsonObject{
                        {"busy", false}, {"active", QJsonArray{"Lobby"}}, {"operation", QJsonValue::Null}}));
}

HOI_TEST_GUILESS_MAIN(TestApiControl)
#include "tst_apicontrol.moc"
