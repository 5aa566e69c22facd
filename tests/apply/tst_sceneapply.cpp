// Applying scenes to the simulated installation and rebuilding them from what the devices report, inside
// the sandbox. The command lines and events every device must receive are written out here by hand.
#include "hoicomm/devcommands.h"
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "testinstallation.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kT1 = "ZTX100-0c0000000001";
const QString kT2 = "ZTX100-0c0000000002";
const QString kQuad = "ZTX400-0c0000000003"; // four inputs, prefix ast_
const QString kR[] = {"ZRX200-0c00000000a1", "ZRX200-0c00000000a2", "ZRX200-0c00000000a3",
                      "ZRX200-0c00000000a4", "ZRX200-0c00000000a5", "ZRX200-0c00000000a6"};
const QString kIp[] = {"10.77.3.11", "10.77.3.12", "10.77.3.13", "10.77.3.14", "10.77.3.15", "10.77.3.16"};

constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 1000;
constexpr int kSearchMs = 30000;

// The lines an apply queues on a TX outside any wall, before any wall command.
QStringList PlainTxLines(const QString& strScene, const QString& strName, int nRows, int nCols)
{
    return {"param s 1 multicast_on y",
            "param s 1 en_video_wall n",
            "e 1 e_vw_moninfo_0_0_0_0",
            "e 1 e_vw_enable_0_0_0_0",
            "param s 1 hostnamebydipswitch n",
            "param s 1 scene " + strScene,
            "param s 1 name " + strName,
            QString("param s 1 s_row_count %1").arg(nRows),
            QString("param s 1 s_col_count %1").arg(nCols),
            "e 1 e_chg_hostname",
            "param s 1 reset_ch_on_boot n",
            "param save 1"};
}
} // namespace

class TestSceneApply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneRowOfTwo();
    void halfFilledCells();
    void singleHostWall();
    void multiHostWall();
    void oneDeviceFails();
    void allDevicesFail();
    void unknownCommandsFailDevice();
    void emptyScene();
    void unreachableDeviceAborts();
    void unusableHostNameId_data();
    void unusableHostNameId();
    void projectFileCannotTypeCommands();
    void restoreRoundTrip();

private:
    void StartSim(const QMap<QString, QJsonObject>& faults = {});
    // A device as a search would make it, not in the manager's registry.
    CHOIDev* MakeDev(const QString& strHostName, const QString& strIp);
    CHOIDev* Tx1() { return MakeDev(kT1, "10.77.3.1"); }
    CHOIDev* Tx2() { return MakeDev(kT2, "10.77.3.2"); }
    CHOIDev* Rx(int i) { return MakeDev(kR[i], kIp[i]); }
    CHOIScene* MakeScene(const QString& strName, int nRows, int nCols);
    static void SetCell(CHOIScene* pScene, int nRow, int nCol, CHOIDev* pTx, CHOIDev* pRx);
    static CHOIVideoWall* AddWall(CHOIScene* pScene, int nMode, int nRow, int nCol, int nRows, int nCols);
    // Applies and waits for the final status; the status signals arrive in m_statuses.
    bool ApplyAndWait(CHOIScene* pScene);
    QStringList Commands(const QString& strHost);
    QStringList Events(const QString& strHost, int nIf = 1);
    bool SetParams(const QString& strHost, int nIf, const QJsonObject& params);

    CTestInstallation m_installation;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    std::unique_ptr<QObject> m_pDevices; // parent of the devices made here; goes before the manager
    QMap<QString, CHOIDev*> m_mapDevs;
    QStringList m_log;
    QList<QPair<int, int>> m_progress;
    QList<E_SceneStatus> m_statuses;
    QTemporaryDir m_dir;
};

void TestSceneApply::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    QVERIFY(m_installation.Load(HOI_APPLY_TEST_CONFIG));
}

void TestSceneApply::init()
{
    m_log.clear();
    m_progress.clear();
    m_statuses.clear();
    m_mapDevs.clear();
    m_pMgr = std::make_unique<CHOIDevMgr>();
    m_pMgr->DevFactory().Options().nConnectRetryMs = kRetryMs;
    m_pMgr->DevFactory().Options().nReplyTimeoutMs = kReplyTimeoutMs;
    m_pDevices = std::make_unique<QObject>();
    QVERIFY(m_pMgr->LoadProducts());
}

void TestSceneApply::cleanup()
{
    m_pDevices.reset();
    m_pMgr.reset();
    if (m_pSim)
        m_pSim->Stop();
    m_pSim.reset();
}

void TestSceneApply::StartSim(const QMap<QString, QJsonObject>& faults)
{
    QMap<QString, QJsonObject> changes;
    for (auto it = faults.begin(); it != faults.end(); ++it)
        changes.insert(it.key(), QJsonObject{{"faults", it.value()}});
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_installation.Start(*m_pSim, {}, changes, &strError), qPrintable(strError));
}

CHOIDev* TestSceneApply::MakeDev(const QString& strHostName, const QString& strIp)
{
    if (CHOIDev* pDev = m_mapDevs.value(strHostName))
        return pDev;
    CHOIDev* pDev = m_pMgr->DevFactory().MakeDeviceByHostName(strHostName, m_pDevices.get());
    pDev->SetIpAddr(strIp);
    m_mapDevs.insert(strHostName, pDev);
    return pDev;
}

CHOIScene* TestSceneApply::MakeScene(const QString& strName, int nRows, int nCols)
{
    CHOIScene* pScene = m_pMgr->AddScene(strName);
    pScene->SetSize(nRows, nCols);
    connect(pScene, &CHOIScene::OnProgressLog, this, [this](const QString& strLine) { m_log << strLine; });
    connect(pScene, &CHOIScene::OnProgressNotify, this, [this](E_ProgressNotify eNotify, int nProgress) {
        m_progress << qMakePair(int(eNotify), nProgress);
    });
    connect(pScene, &CHOIScene::OnStatusChange, this,
            [this](CHOIScene*, E_SceneStatus eStatus) { m_statuses << eStatus; });
    return pScene;
}

void TestSceneApply::SetCell(CHOIScene* pScene, int nRow, int nCol, CHOIDev* pTx, CHOIDev* pRx)
{
    QVERIFY(pScene->RestoreCell(nRow, nCol, pTx ? QList<CHOIDev*>{pTx} : QList<CHOIDev*>(), pRx));
}

CHOIVideoWall* TestSceneApply::AddWall(CHOIScene* pScene, int nMode, int nRow, int nCol, int nRows, int nCols)
{
    auto* pWall = new CHOIVideoWall;
    pWall->m_nMode = nMode;
    pWall->m_nRow = nRow;
    pWall->m_nCol = nCol;
    pWall->m_nRowCount = nRows;
    pWall->m_nColCount = nCols;
    pWall->m_nOw = 100;
    pWall->m_nOh = 60;
    pWall->m_nVw = 90;
    pWall->m_nVh = 50;
    pWall->m_strName = "W 1";
    return pScene->AddVideoWall(pWall) ? pWall : nullptr;
}

bool TestSceneApply::ApplyAndWait(CHOIScene* pScene)
{
    return pScene->Apply(E_ApplyMode::E_AM_BY_HAND) &&
           WaitUntil([this] { return !m_statuses.isEmpty(); }, kSearchMs);
}

QStringList TestSceneApply::Commands(const QString& strHost)
{
    return m_pSim->Journal().Fields(strHost, "command", "text");
}

QStringList TestSceneApply::Events(const QString& strHost, int nIf)
{
    m_pSim->Journal().Refresh();
    QStringList events;
    for (const QJsonObject& e : m_pSim->Journal().Select(strHost, "event")) {
        if (e.value("if").toInt(1) == nIf)
            events << e.value("event").toString();
    }
    return events;
}

bool TestSceneApply::SetParams(const QString& strHost, int nIf, const QJsonObject& params)
{
    const QJsonObject request{{"cmd", "set"}, {"host", strHost}, {"if", nIf}, {"params", params}};
    return m_pSim->Control(request).value("ok").toBool();
}

void TestSceneApply::oneRowOfTwo()
{
    StartSim();
    CHOIScene* pScene = MakeScene("Row One", 1, 2);
    SetCell(pScene, 0, 0, Tx1(), Rx(0));
    SetCell(pScene, 0, 1, Tx1(), Rx(1));
    QVERIFY(pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    QCOMPARE(pScene->GetApplyMode(), E_ApplyMode::E_AM_BY_HAND);
    QVERIFY(pScene->IsBusy());
    // A report of the infrared link is not the end of the device's commands.
    pScene->slotOnDevCmdCompleted(Tx1(), E_CO_IR, E_CR_SUCCEED);
    QVERIFY(WaitUntil([this] { return !m_statuses.isEmpty(); }, kSearchMs));

    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_APPLIED});
    QCOMPARE(pScene->GetStatus(), E_SS_APPLIED);
    QCOMPARE(pScene->GetApplyMode(), E_ApplyMode::E_AM_NONE);
    QVERIFY(!pScene->IsBusy());
    const QList<QPair<int, int>> progress{
        {E_PN_SCENE, 1}, {E_PN_SCENE, 33}, {E_PN_SCENE, 66}, {E_PN_SCENE, 100}, {E_PN_IDLE, 100}};
    QCOMPARE(m_progress, progress);
    QCOMPARE(m_log.first(), QString("Apply scene ..."));
    QCOMPARE(m_log.last(), QString("Scene('Row One') is applied."));
    for (const char* szName :
         {"Zorvik TX-100-0c0000000001", "Zorvik RX-200-0c00000000a1", "Zorvik RX-200-0c00000000a2"})
        QCOMPARE(m_log.count(QString("Device('%1') is applied.").arg(szName)), 1);

    // The TX is configured once, although both cells show it.
    QCOMPARE(Commands(kT1), PlainTxLines("Row%20One", "Zorvik%20TX-100-0c0000000001", 1, 2));
    const QStringList rx2{"set -vi 1 0c0000000001:hdmi0 ",
                          "param s 1 scene Row%20One",
                          "param s 1 name Zorvik%20RX-200-0c00000000a2",
                          "param s 1 s_row_count 1",
                          "param s 1 s_col_count 2",
                          "param s 1 s_row 0",
                          "param s 1 s_col 1",
                          "param s 1 hostnamebydipswitch n",
                          "param s 1 multicast_on y",
                          "param s 1 ch_select 0c0000000001",
                          "param s 1 reset_ch_on_boot n",
                          "param s 1 en_video_wall n",
                          "e 1 e_vw_moninfo_0_0_0_0",
                          "e 1 e_vw_enable_0_0_0_0",
                          "param save 1",
                          "e 1 e_reconnect"};
    QCOMPARE(Commands(kR[1]), rx2);
}

void TestSceneApply::halfFilledCells()
{
    StartSim();
    CHOIScene* pScene = MakeScene("Half", 1, 2);
    SetCell(pScene, 0, 0, Tx1(), nullptr);
    SetCell(pScene, 0, 1, nullptr, Rx(0));
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_APPLIED});
    // The TX alone stops its link and keeps the scene information, saved.
    const QStringList tx{"e 1 e_stop_link",
                         "e 1 e_vw_moninfo_0_0_0_0",
                         "e 1 e_vw_enable_0_0_0_0",
                         "param s 1 scene Half",
                         "param s 1 name Zorvik%20TX-100-0c0000000001",
                         "param s 1 s_row_count 1",
                         "param s 1 s_col_count 2",
                         "param save 1"};
    QCOMPARE(Commands(kT1), tx);
    // The RX alone is a plain cell without source: its link stops there, and the cell is not seen again.
    const QStringList rx{"param s 1 en_video_wall n",
                         "e 1 e_vw_moninfo_0_0_0_0",
                         "e 1 e_vw_enable_0_0_0_0",
                         "param s 1 ch_select ",
                         "set -vi ",
                         "e 1 e_stop_link"};
    QCOMPARE(Commands(kR[0]), rx);
}

void TestSceneApply::singleHostWall()
{
    StartSim();
    CHOIScene* pScene = MakeScene("Wall", 2, 2);
    for (int i = 0; i < 4; ++i)
        SetCell(pScene, i / 2, i % 2, Tx1(), Rx(i));
    QVERIFY(AddWall(pScene, CHOIVideoWall::E_VWM_SINGLE_HOST, 0, 0, 2, 2));
    T_VwDevSetup setup;
    setup.vshift = -5;
    setup.hshift = 3;
    setup.hscale = -2;
    setup.vscale = 4;
    setup.delay_kick = 7;
    pScene->SetDevSetup(Rx(2), setup);
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_APPLIED});

    // The source of a wall is not taken out of wall mode, and is configured once.
    const QStringList tx{"param s 1 multicast_on y",
                         "param s 1 hostnamebydipswitch n",
                         "param s 1 scene Wall",
                         "param s 1 name Zorvik%20TX-100-0c0000000001",
                         "param s 1 s_row_count 2",
                         "param s 1 s_col_count 2",
                         "e 1 e_chg_hostname",
                         "param s 1 reset_ch_on_boot n",
                         "param save 1",
                         "param s 1 s_vw_name W%201",
                         "param s 1 s_vw_mode 0",
                         "param s 1 s_vw_pos_row 0",
                         "param s 1 s_vw_pos_col 0",
                         "param s 1 s_vw_row_count 2",
                         "param s 1 s_vw_col_count 2",
                         "param s 1 s_vw_row 0",
                         "param s 1 en_video_wall y",
                         "e 1 e_vw_pos_layout_1_1",
                         "e 1 e_vw_moninfo_90_100_50_60",
                         "e 1 e_vw_enable_0_0_0_0",
                         "e 1 e_vw_refresh_pos_idx_force_0_0",
                         "e 1 e_vw_v_shift_d_0"};
    QCOMPARE(Commands(kT1), tx);
    // The screen at wall position (1, 0), with a setup of negative values.
    const QStringList rx{"param s 1 scene Wall",
                         "param s 1 name Zorvik%20RX-200-0c00000000a3",
                         "param s 1 s_row_count 2",
                         "param s 1 s_col_count 2",
                         "param s 1 s_row 1",
                         "param s 1 s_col 0",
                         "param s 1 hostnamebydipswitch n",
                         "param s 1 en_video_wall y",
                         "param s 1 s_vw_name W%201",
                         "param s 1 multicast_on y",
                         "param s 1 ch_select 0c0000000001",
                         "set -vi 1 0c0000000001:hdmi0 ",
                         "param s 1 reset_ch_on_boot n",
                         "e 1 e_vw_pos_layout_1_1",
                         "e 1 e_reconnect",
                         "e 1 e_vw_moninfo_90_100_50_60",
                         "e 1 e_vw_enable_1_1_1_0",
                         "e 1 e_vw_refresh_pos_idx_1_0",
                         "e 1 e_vw_v_shift_u_5",
                         "e 1 e_vw_h_shift_r_3",
                         "e 1 e_vw_h_scale_-2",
                         "e 1 e_vw_v_scale_4",
                         "e 1 e_vw_delay_kick_7",
                         "param save 1"};
    QCOMPARE(Commands(kR[2]), rx);
    QCOMPARE(Events(kR[1]).mid(3, 2),
             (QStringList{CDevCommands::VwEnableEvent(1, 1, 0, 1), CDevCommands::VwRefreshPosEvent(0, 1)}));
}

void TestSceneApply::multiHostWall()
{
    StartSim();
    CHOIScene* pScene = MakeScene("Multi", 2, 3);
    for (int i = 0; i < 6; ++i)
        SetCell(pScene, i / 3, i % 3, i < 3 ? Tx1() : Tx2(), Rx(i));
    QVERIFY(AddWall(pScene, CHOIVideoWall::E_VWM_MULTI_HOST, 0, 0, 2, 3));
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_APPLIED});

    // The two TX of the wall differ only in their place in it.
    for (int nPlace = 0; nPlace < 2; ++nPlace) {
        const QStringList tx{CDevCommands::kChangeHostNameEvent,
                             CDevCommands::VwPosLayoutEvent(1, 2),
                             CDevCommands::VwMonInfoEvent(90, 100, 50, 60),
                             CDevCommands::VwEnableEvent(1, 2, nPlace, 0),
                             CDevCommands::VwRefreshPosForceEvent(nPlace, 2),
                             CDevCommands::VwVShiftEvent(0)};
        QCOMPARE(Events(nPlace == 0 ? kT1 : kT2), tx);
    }
    const CDevCommands commands(QString(), "1");
    QVERIFY(Commands(kT2).contains(commands.WriteParam("s_vw_row", "1")));
    QVERIFY(Commands(kT2).contains(commands.WriteParam("s_vw_mode", "1")));
    const QStringList rx{CDevCommands::VwPosLayoutEvent(1, 2),
                         CDevCommands::kReconnectEvent,
                         CDevCommands::VwMonInfoEvent(90, 100, 50, 60),
                         CDevCommands::VwEnableEvent(1, 2, 0, 2),
                         CDevCommands::VwRefreshPosEvent(1, 2),
                         CDevCommands::VwVShiftEvent(0),
                         CDevCommands::VwHShiftEvent(0),
                         CDevCommands::VwHScaleEvent(0),
                         CDevCommands::VwVScaleEvent(0),
                         CDevCommands::VwDelayKickEvent(0)};
    QCOMPARE(Events(kR[5]), rx);
    QVERIFY(Commands(kR[5]).contains(commands.WriteParam("ch_select", "0c0000000002")));
}

void TestSceneApply::oneDeviceFails()
{
    StartSim({{kR[1], QJsonObject{{"no_prompt", true}}}});
    CHOIScene* pScene = MakeScene("Some", 1, 2);
    SetCell(pScene, 0, 0, Tx1(), Rx(0));
    SetCell(pScene, 0, 1, Tx1(), Rx(1));
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_FAILED});
    QCOMPARE(pScene->GetStatus(), E_SS_FAILED);
    QVERIFY(m_log.contains("Device('Zorvik RX-200-0c00000000a2') fails to be applied."));
    QCOMPARE(m_log.last(), QString("Scene('Some') is applied with errors encountered."));
    QCOMPARE(m_progress.last(), qMakePair(int(E_PN_IDLE), 100));
}

void TestSceneApply::allDevicesFail()
{
    // A refused connection fails the queue; an address where nothing answers never connects.
    StartSim({{kT1, QJsonObject{{"offline", true}}}});
    CHOIScene* pScene = MakeScene("None", 1, 1);
    SetCell(pScene, 0, 0, Tx1(), MakeDev(kR[0], "10.77.3.99"));
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_FAILED});
    QVERIFY(m_log.contains("Device('Zorvik TX-100-0c0000000001') fails to be applied."));
    QVERIFY(m_log.contains("Device('Zorvik RX-200-0c00000000a1') fails to be connected."));
    QCOMPARE(m_log.last(), QString("Scene('None') fails to be applied."));
}

// A decoder taken for another model (its commands carry a prefix its firmware lacks): its shell answers
// "sh: mv_param: not found", and that device is not applied. Each failed command is named once, and
// the device is not tried again, so it receives every command once.
void TestSceneApply::unknownCommandsFailDevice()
{
    StartSim();
    CHOIDev* pOther = MakeDev("ZRX300-0c00000000a2", kIp[1]);
    QStringList devLog;
    connect(pOther, &CHOIDev::OnProgressLog, this, [&devLog](const QString& strLine) { devLog << strLine; });
    CHOIScene* pScene = MakeScene("Two", 1, 2);
    SetCell(pScene, 0, 0, Tx1(), Rx(0));
    SetCell(pScene, 0, 1, Tx1(), pOther);
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_FAILED});
    QVERIFY(m_log.contains("Device('Zorvik RX-300 Multiview-0c00000000a2') fails to be applied."));
    QVERIFY(m_log.contains("Device('Zorvik RX-200-0c00000000a1') is applied."));
    QCOMPARE(m_log.last(), QString("Scene('Two') is applied with errors encountered."));

    const QStringList commands = Commands(kR[1]);
    const QStringList unknown = commands.filter(QRegularExpression("^mv_"));
    QVERIFY(unknown.contains("mv_param s 1 scene Two"));
    QStringList named;
    for (const QString& strCmd : unknown)
        named << QString("Device('Zorvik RX-300 Multiview-0c00000000a2') does not know the command '%1'.")
                     .arg(strCmd);
    QCOMPARE(devLog.filter("does not know"), named);
    QStringList once = commands;
    QCOMPARE(once.removeDuplicates(), 0);
    m_pSim->Journal().Refresh();
    QCOMPARE(m_pSim->Journal().Select(kR[1], "connect").size(), 1);
}

void TestSceneApply::emptyScene()
{
    CHOIScene* pScene = MakeScene("Empty", 2, 2);
    QVERIFY(!pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_FAILED});
    QCOMPARE(m_log, (QStringList{"Apply scene ...", "Scene('Empty') fails to be applied."}));
    QVERIFY(m_progress.isEmpty());
    QCOMPARE(pScene->GetApplyMode(), E_ApplyMode::E_AM_NONE);
}

void TestSceneApply::unreachableDeviceAborts()
{
    StartSim();
    CHOIScene* pScene = MakeScene("Cut", 1, 2);
    SetCell(pScene, 0, 0, Tx1(), Rx(0));
    SetCell(pScene, 0, 1, Tx1(), Rx(1));
    Rx(1)->SetMaxConnectCount(0);
    QSignalSpy txSpy(Tx1(), &CHOIDev::OnCmdCompleted);
    QVERIFY(!pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_FAILED});
    QCOMPARE(pScene->GetStatus(), E_SS_EDIT);
    QVERIFY(!pScene->IsBusy());
    QCOMPARE(m_log,
             (QStringList{"Apply scene ...",
                          "Device('Zorvik RX-200-0c00000000a2') fails to be connected. The operation is "
                          "interrupted.",
                          "Scene('Cut') fails to be applied."}));
    // The devices queued before still report, but to nobody.
    QVERIFY(txSpy.wait(kSearchMs));
    QCOMPARE(m_statuses.size(), 1);
    QVERIFY(m_progress.isEmpty());
}

using Spoil = std::function<void(CHOIDev*)>;
Q_DECLARE_METATYPE(Spoil)

void TestSceneApply::unusableHostNameId_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<bool>("wall");
    const QMap<QString, Spoil> spoils{
        {"MAC address fallback",
         [](CHOIDev* pTx) {
             pTx->SetHostName("ZTX100", true);
             pTx->SetHostNameId(QString());
             pTx->SetEthAddr("aa\nreboot\n");
         }},
        {"stored id", [](CHOIDev* pTx) { pTx->SetHostNameId("0c01;reboot"); }},
        {"id after the dash", [](CHOIDev* pTx) { pTx->SetHostName("ZTX100-a$(reboot)", true); }},
    };
    for (auto it = spoils.cbegin(); it != spoils.cend(); ++it) {
        QTest::addRow("%s, cell", qPrintable(it.key())) << it.value() << false;
        QTest::addRow("%s, wall", qPrintable(it.key())) << it.value() << true;
    }
}

// A TX whose host name id is not plain text cannot be named to a screen, wherever the id came from: the
// apply fails before any device is sent anything.
void TestSceneApply::unusableHostNameId()
{
    QFETCH(Spoil, spoil);
    QFETCH(bool, wall);
    CHOIScene* pScene = MakeScene("Bad", 1, 2);
    SetCell(pScene, 0, 0, Tx1(), Rx(0));
    SetCell(pScene, 0, 1, Tx1(), Rx(1));
    if (wall)
        QVERIFY(AddWall(pScene, CHOIVideoWall::E_VWM_SINGLE_HOST, 0, 0, 1, 2));
    spoil(Tx1());
    QVERIFY(!pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_FAILED});
    QVERIFY(m_log.contains(QString("Device('%1') has no valid host name id. The operation is interrupted.")
                               .arg(Tx1()->GetName())));
    for (CHOIDev* pDev : {Tx1(), Rx(0), Rx(1)})
        QVERIFY(!pDev->GetComm() || pDev->GetComm()->SendQueueCount() == 0);
}

// A project file whose host name has nothing after its dash and whose MAC address carries line breaks.
void TestSceneApply::projectFileCannotTypeCommands()
{
    const QByteArray project =
        "<hoi><devices><item comm_type=\"E_CT_TELNET\" hostname=\"ZTX100\" ipaddr=\"10.77.3.1\" "
        "ethaddr=\"aa&#10;reboot&#10;\"/><item comm_type=\"E_CT_TELNET\" hostname=\"" +
        kR[0].toUtf8() + "\" ipaddr=\"" + kIp[0].toUtf8() +
        "\"/></devices><scenes><item name=\"S\" row_count=\"1\" col_count=\"1\"><devices><item "
        "pos_row=\"0\" pos_col=\"0\" rx=\"" +
        kR[0].toUtf8() + "\" tx=\"ZTX100|\"/></devices></item></scenes></hoi>";
    QVERIFY(m_pMgr->ImportDevInfoFile(WriteTempFile(m_dir, "inject.hoi", project)));
    CHOIScene* pScene = m_pMgr->FindScene("S");
    QVERIFY(pScene);
    QCOMPARE(pScene->GetCell(0, 0).listTx.size(), 1);
    QVERIFY(!pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    QCOMPARE(pScene->GetStatus(), E_SS_EDIT);
    for (int i = 0; i < m_pMgr->DevCount(); ++i) {
        CHOIDev* pDev = m_pMgr->DevAt(i);
        QVERIFY(!pDev->GetComm() || pDev->GetComm()->SendQueueCount() == 0);
    }
}

void TestSceneApply::restoreRoundTrip()
{
    StartSim();
    // A 2 x 2 wall of one source, the second input of the quad TX beside it, and a third source below.
    CHOIDev* pQuad2 = MakeDev(kQuad + ":2", "10.77.3.3");
    CHOIScene* pScene = MakeScene("Hall", 2, 3);
    SetCell(pScene, 0, 0, Tx1(), Rx(0));
    SetCell(pScene, 0, 1, Tx1(), Rx(1));
    SetCell(pScene, 1, 0, Tx1(), Rx(2));
    SetCell(pScene, 1, 1, Tx1(), Rx(3));
    SetCell(pScene, 0, 2, pQuad2, Rx(4));
    SetCell(pScene, 1, 2, Tx2(), Rx(5));
    QVERIFY(AddWall(pScene, CHOIVideoWall::E_VWM_SINGLE_HOST, 0, 0, 2, 2));
    T_VwDevSetup setup;
    setup.vshift = -5;
    setup.hshift = 3;
    setup.hscale = -2;
    setup.vscale = 4;
    setup.delay_kick = 7;
    pScene->SetDevSetup(Rx(2), setup);
    QVERIFY(ApplyAndWait(pScene));
    QCOMPARE(m_statuses, QList<E_SceneStatus>{E_SS_APPLIED});
    QVERIFY(Commands(kR[4]).contains("set -vi 1 0c0000000003:hdmi1 "));
    // The firmware keeps the monitor sizes and adjustments it receives as events in parameters; the
    // simulator only records events, so they are set here as the devices would hold them.
    QVERIFY(SetParams(kT1, 1,
                      {{"vw_moninfo_ht", "100"},
                       {"vw_moninfo_vt", "60"},
                       {"vw_moninfo_ha", "90"},
                       {"vw_moninfo_va", "50"}}));
    QVERIFY(SetParams(kR[2], 1,
                      {{"vw_v_shift", "-5"},
                       {"vw_h_shift", "3"},
                       {"vw_h_scale", "-2"},
                       {"vw_v_scale", "4"},
                       {"vw_delay_kick", "7"}}));
    // A TX that reports a scene of its own, which no RX shows.
    QVERIFY(SetParams(kQuad, 3, {{"scene", "Solo"}, {"s_row_count", "1"}, {"s_col_count", "1"}}));

    // A second console, with an empty configuration, on the same running installation.
    m_pDevices.reset();
    m_pMgr.reset();
    init();
    QStringList log;
    connect(m_pMgr.get(), &CHOIDevMgr::OnProgressLog, this,
            [&log](const QString& strLine) { log << strLine.section(" - ", 1); });
    QSignalSpy restoreSpy(m_pMgr.get(), &CHOIDevMgr::OnRestoreScene);
    QSignalSpy stopSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    QVERIFY(m_pMgr->StartSearch(true));
    QVERIFY(stopSpy.wait(kSearchMs));
    QCOMPARE(restoreSpy.count(), 1);
    const int nStart = log.indexOf("Start restoring scene...");
    QVERIFY(nStart >= 0);
    QCOMPARE(log.mid(nStart), (QStringList{"Start restoring scene...", "Create new scene 'Hall'.",
                                           "The scene is restored.", "The search is complete."}));
    QCOMPARE(m_pMgr->SceneCount(), 1);
    QVERIFY(!m_pMgr->FindScene("Solo"));

    CHOIScene* pRestored = m_pMgr->FindScene("Hall");
    QVERIFY(pRestored);
    QCOMPARE(pRestored->GetStatus(), E_SS_UPDATED);
    QCOMPARE(pRestored->GetRowCount(), 2);
    QCOMPARE(pRestored->GetColCount(), 3);
    auto host = [](const CHOIDev* pDev) { return pDev ? pDev->GetHostName() : QString(); };
    const QString strTx[2][3] = {{kT1, kT1, kQuad + ":2"}, {kT1, kT1, kT2}};
    const QString strRx[2][3] = {{kR[0], kR[1], kR[4]}, {kR[2], kR[3], kR[5]}};
    for (int i = 0; i < 6; ++i) {
        const T_SceneCell& cell = pRestored->GetCell(i / 3, i % 3);
        QCOMPARE(host(cell.pRx), strRx[i / 3][i % 3]);
        QCOMPARE(cell.listTx.size(), 1);
        QCOMPARE(host(cell.listTx.first()), strTx[i / 3][i % 3]);
    }
    QCOMPARE(pRestored->GetVideoWalls().size(), 1);
    const CHOIVideoWall* pWall = pRestored->GetVideoWalls().first();
    QCOMPARE(QList<int>({pWall->m_nMode, pWall->m_nRow, pWall->m_nCol, pWall->m_nRowCount, pWall->m_nColCount,
                         pWall->m_nOw, pWall->m_nOh, pWall->m_nVw, pWall->m_nVh}),
             QList<int>({0, 0, 0, 2, 2, 100, 60, 90, 50}));
    QCOMPARE(pWall->m_strName, QString("W 1"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pRestored->GetCell(i / 2, i % 2).pVideoWall, pWall);
    const T_VwDevSetup restored = pRestored->GetDevSetup(m_pMgr->FindDevByHostName(kR[2]));
    QCOMPARE(
        QList<int>({restored.hshift, restored.vshift, restored.hscale, restored.vscale, restored.delay_kick}),
        QList<int>({3, -5, -2, 4, 7}));
    // The read-back tells what every screen shows, and they show the restored scene.
    const T_Route route = m_pMgr->Routing().Route(m_pMgr->FindDevByHostName(kR[4]));
    QCOMPARE(route.eSource, T_Route::E_RS_REPORTED);
    QCOMPARE(host(route.pTx), kQuad + ":2");
    QVERIFY(m_pMgr->ActiveScenes().IsActive(pRestored));
}

HOI_TEST_GUILESS_MAIN(TestSceneApply)
#include "tst_sceneapply.moc"
