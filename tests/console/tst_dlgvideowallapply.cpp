// The video wall properties dialog applying what it edits, against the simulator inside the sandbox: what
// each Apply button makes the devices receive, the names it sends in the devices' encoding whatever the
// name field holds, the operation log, and the dialog held disabled until the scene has finished. Each
// case starts its own simulator, so its journal holds that case alone.
#include "consolefixture.h"
#include "dialogdriver.h"
#include "dlgvideovallprop.h"
#include "hoicomm/devcommands.h"
#include "hoidev/hoiscene.h"
#include "scenebuilder.h"
#include "simfixture.h"
#include "testinstallation.h"
#include "testmain.h"
#include "testsupport.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

using namespace HoiTest;

namespace {
const QString kTx = "ZTX100-0c0000000d01";
const QString kRx1 = "ZRX200-0c0000000d11";
const QString kRx2 = "ZRX500-0c0000000d12";
const QMap<QString, QString> kAddresses{{kTx, "10.77.7.1"}, {kRx1, "10.77.7.11"}, {kRx2, "10.77.7.12"}};
const QString kRx1Item = "[RX] Zorvik RX-200-0c0000000d11";
const QString kRx2Item = "[RX] Zorvik RX-500 Wall-0c0000000d12";

constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 1000;
// Log lines start with the time stamp "yyyy-MM-dd hh:mm:ss - ".
constexpr int kStampLength = 22;

// One step of a progress report: the notification, its value and whether the dialog could be used then.
struct T_Step
{
    int nNotify = 0;
    int nProgress = 0;
    bool bEnabled = false;
    bool operator==(const T_Step& other) const
    {
        return nNotify == other.nNotify && nProgress == other.nProgress && bEnabled == other.bEnabled;
    }
};

char* toString(const T_Step& step)
{
    return QTest::toString(QString("(%1, %2, %3)")
                               .arg(step.nNotify)
                               .arg(step.nProgress)
                               .arg(step.bEnabled ? "enabled" : "disabled"));
}

T_VwDevSetup Setup(const QList<int>& listValues)
{
    T_VwDevSetup setup;
    setup.hshift = listValues.value(0);
    setup.vshift = listValues.value(1);
    setup.hscale = listValues.value(2);
    setup.vscale = listValues.value(3);
    setup.delay_kick = listValues.value(4);
    return setup;
}

QList<int> Values(const T_VwDevSetup& setup)
{
    return {setup.hshift, setup.vshift, setup.hscale, setup.vscale, setup.delay_kick};
}
} // namespace
Q_DECLARE_METATYPE(T_Step)

class TestDlgVideoWallApply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void applyBasic_data();
    void applyBasic();
    void applyAdjustment_data();
    void applyAdjustment();
    void memberThatRefuses();

private:
    // Scene "Wall": TX kTx feeding RX kRx1 and kRx2 in a 1 x 2 single-host wall of the name given, shown in
    // the browse dialog.
    CDialogDriver ShowWall(const QString& strWallName);
    bool WaitForStatus();
    QStringList Commands(const QString& strHost)
    {
        return m_pSim->Journal().Fields(strHost, "command", "text");
    }
    // The scene's own log lines, in order, without their stamps.
    QStringList SceneLog() const;

    CTestInstallation m_installation;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CConsoleFixture> m_pFixture;
    std::unique_ptr<CDlgVideoVallProp> m_pDialog;
    CHOIScene* m_pScene = nullptr;
    QStringList m_listLog;
    QList<T_Step> m_listSteps;
    QList<E_SceneStatus> m_listStatuses;
};

void TestDlgVideoWallApply::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    QVERIFY(m_installation.Load(HOI_WALL_APPLY_CONFIG));
}

void TestDlgVideoWallApply::init()
{
    m_listLog.clear();
    m_listSteps.clear();
    m_listStatuses.clear();
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_installation.Start(*m_pSim, {}, {}, &strError), qPrintable(strError));
    m_pFixture = std::make_unique<CConsoleFixture>();
    m_pFixture->SetTimeoutsMs(kRetryMs, kReplyTimeoutMs);
    QVERIFY(m_pFixture->IsValid());
}

void TestDlgVideoWallApply::cleanup()
{
    m_pDialog.reset();
    m_pFixture.reset();
    if (m_pSim)
        m_pSim->Stop();
    m_pSim.reset();
}

CDialogDriver TestDlgVideoWallApply::ShowWall(const QString& strWallName)
{
    m_pScene = BuildScene(*m_pFixture, "Wall", QString("%1>%2 %1>%3").arg(kTx, kRx1, kRx2), "s0,0,1x2",
                          {strWallName}, kAddresses);
    m_pDialog = std::make_unique<CDlgVideoVallProp>(m_pScene->GetVideoWalls().first(), nullptr);
    m_pDialog->show();
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    // Connected after the dialog: each step sees the state the dialog took on it.
    connect(&mgr, &CHOIDevMgr::OnProgressNotify, this, [this](E_ProgressNotify eNotify, int nProgress) {
        m_listSteps << T_Step{eNotify, nProgress, m_pDialog->isEnabled()};
    });
    connect(&mgr, &CHOIDevMgr::OnProgressLog, this, [this](const QString& strLine) { m_listLog << strLine; });
    connect(&mgr, &CHOIDevMgr::OnSceneStatusChange, this,
            [this](CHOIScene*, E_SceneStatus eStatus) { m_listStatuses << eStatus; });
    return CDialogDriver(m_pDialog.get());
}

bool TestDlgVideoWallApply::WaitForStatus()
{
    return WaitUntil([this] { return !m_listStatuses.isEmpty(); }, kLongMs);
}

QStringList TestDlgVideoWallApply::SceneLog() const
{
    static const QRegularExpression reScene(
        R"(^(Update Cell link|Apply VideoWall|Scene\(|Device\('.*'\) (is|fails)))");
    QStringList listLines;
    for (const QString& strLine : m_listLog) {
        const QString strText = strLine.mid(kStampLength);
        if (reScene.match(strText).hasMatch())
            listLines << strText;
    }
    return listLines;
}

// Apply sends the wall with its name and monitor sizes to all three devices. The name goes out in the
// devices' encoding: typed with characters that need it, or stored with characters the field refuses.
void TestDlgVideoWallApply::applyBasic_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // empty: the field is left as it is
    QTest::addColumn<QString>("sent");
    QTest::newRow("typed") << "Main" << QString::fromUtf8("Hall & Ü") << "Hall%20%26%20%C3%9C";
    QTest::newRow("stored from a file, refused by the field")
        << "Main (2)/x" << QString() << "Main%20%282%29%2Fx";
}

void TestDlgVideoWallApply::applyBasic()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    CDialogDriver dlg = ShowWall(stored);
    if (!typed.isEmpty())
        dlg.Type("edtName", typed);
    dlg.Type("sbOW", "1950");
    dlg.Type("sbOH", "1110");
    dlg.Type("sbVW", "1920");
    dlg.Type("sbVH", "1080");
    dlg.Click("btnApplyBasic");
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_APPLIED});

    for (const QString& strHost : {kTx, kRx1, kRx2}) {
        const QStringList listCommands = Commands(strHost);
        const CDevCommands commands(QString(), "1");
        QVERIFY2(listCommands.contains(commands.WriteParam("s_vw_name", sent)), qPrintable(strHost));
        QVERIFY2(
            listCommands.contains(commands.SendEvent(CDevCommands::VwMonInfoEvent(1920, 1950, 1080, 1110))),
            qPrintable(strHost));
    }
    QCOMPARE(m_pScene->GetVideoWalls().first()->m_strName, typed.isEmpty() ? stored : typed);
    const QStringList listLog = SceneLog();
    QCOMPARE(listLog.size(), 5);
    QCOMPARE(listLog.first(), QString("Update Cell link ..."));
    QStringList listDevices = listLog.mid(1, 3);
    listDevices.sort();
    QCOMPARE(listDevices, QStringList({"Device('Zorvik RX-200-0c0000000d11') is applied.",
                                       "Device('Zorvik RX-500 Wall-0c0000000d12') is applied.",
                                       "Device('Zorvik TX-100-0c0000000d01') is applied."}));
    QCOMPARE(listLog.last(), QString("Scene('Wall') is applied."));
    // A link update sends no start progress: the dialog is held from the first device's report on.
    QCOMPARE(m_listSteps, QList<T_Step>({{E_PN_SCENE, 33, false},
                                         {E_PN_SCENE, 66, false},
                                         {E_PN_SCENE, 100, true},
                                         {E_PN_IDLE, 100, true}}));
}

// Each Apply of the Advanced tab stores and sends its own value alone, to the chosen RX. Stored before:
// hshift -5, vshift 2, hscale 1, vscale 1, delay 10; the form is changed as listed ("box=value" types,
// "button" clicks), then the group's Apply button is clicked.
void TestDlgVideoWallApply::applyAdjustment_data()
{
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("apply");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QList<int>>("storedAfter");

    const QList<int> listShown{5, 2, 1, 1, 10};
    QTest::newRow("a left shift of 5 applied as a right shift")
        << listShown << QStringList{"rbHShiftRight"} << "btnApplyHShift"
        << "e 1 e_vw_h_shift_r_5" << QList<int>{5, 2, 1, 1, 10};
    QTest::newRow("vertical shift up")
        << listShown << QStringList{"rbVShiftUp", "sbVShift=3", "sbHShift=9"} << "btnApplyVShift"
        << "e 1 e_vw_v_shift_u_3" << QList<int>{-5, -3, 1, 1, 10};
    QTest::newRow("horizontal scale")
        << listShown << QStringList{"sbHScale=12", "sbVScale=8"} << "btnApplyHScale"
        << "e 1 e_vw_h_scale_12" << QList<int>{-5, 2, 12, 1, 10};
    QTest::newRow("vertical scale") << listShown << QStringList{"sbVScale=7"} << "btnApplyVScale"
                                    << "e 1 e_vw_v_scale_7" << QList<int>{-5, 2, 1, 7, 10};
    QTest::newRow("tearing delay") << listShown << QStringList{"sbTearingDelay=250"} << "btnApplyTearingDelay"
                                   << "e 1 e_vw_delay_kick_250" << QList<int>{-5, 2, 1, 1, 250};
}

void TestDlgVideoWallApply::applyAdjustment()
{
    QFETCH(QList<int>, shown);
    QFETCH(QStringList, changes);
    QFETCH(QString, apply);
    QFETCH(QString, sent);
    QFETCH(QList<int>, storedAfter);
    CDialogDriver dlg = ShowWall("Main");
    CHOIDev* pRx = m_pFixture->Mgr().FindDevByHostName(kRx1);
    m_pScene->SetDevSetup(pRx, Setup({-5, 2, 1, 1, 10}));
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QCOMPARE(CDialogDriver::ComboTexts(dlg.Get<QWidget>("cbDevList")), QStringList({kRx1Item, kRx2Item}));
    QVERIFY(dlg.Choose("cbDevList", kRx1Item));
    QList<int> listShown;
    for (const char* szBox : {"sbHShift", "sbVShift", "sbHScale", "sbVScale", "sbTearingDelay"})
        listShown << dlg.Get<QSpinBox>(szBox)->value();
    QCOMPARE(listShown, shown);
    QVERIFY(dlg.Get<QRadioButton>("rbHShiftleft")->isChecked());
    QVERIFY(dlg.Get<QRadioButton>("rbVShiftDown")->isChecked());
    for (const QString& strChange : changes) {
        const QByteArray name = strChange.section('=', 0, 0).toLatin1();
        if (strChange.contains('='))
            dlg.Type(name.constData(), strChange.section('=', 1));
        else
            dlg.Click(name.constData());
    }
    dlg.Click(apply.toLatin1().constData());
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_APPLIED});
    QCOMPARE(Commands(kRx1), QStringList{sent});
    QCOMPARE(Values(m_pScene->GetDevSetup(pRx)), storedAfter);
    QCOMPARE(SceneLog(),
             QStringList({"Apply VideoWall Device Setup ...",
                          "Device('Zorvik RX-200-0c0000000d11') is applied.", "Scene('Wall') is applied."}));
    QCOMPARE(m_listSteps,
             QList<T_Step>({{E_PN_SCENE, 1, false}, {E_PN_SCENE, 100, true}, {E_PN_IDLE, 100, true}}));
    QVERIFY(Commands(kTx).isEmpty());
    QVERIFY(Commands(kRx2).isEmpty());
}

// A member that refuses connections: the scene reports the failure, the dialog only follows and can be used
// again afterwards.
void TestDlgVideoWallApply::memberThatRefuses()
{
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", kRx2}, {"set", QJsonObject{{"refuse_tcp", true}}}})
                .value("ok")
                .toBool());
    CDialogDriver dlg = ShowWall("Main");
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(dlg.Choose("cbDevList", kRx2Item));
    dlg.Type("sbTearingDelay", "40");
    dlg.Click("btnApplyTearingDelay");
    QVERIFY(!m_pDialog->isEnabled());
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_FAILED});
    QCOMPARE(SceneLog(), QStringList({"Apply VideoWall Device Setup ...",
                                      "Device('Zorvik RX-500 Wall-0c0000000d12') fails to be applied.",
                                      "Scene('Wall') fails to be applied."}));
    QVERIFY(WaitUntil([this] { return m_pDialog->isEnabled(); }, kLongMs));
    QCOMPARE(m_listSteps.last(), (T_Step{E_PN_IDLE, 100, true}));
    // The value stays stored for the next apply of the scene.
    QCOMPARE(m_pScene->GetDevSetup(m_pFixture->Mgr().FindDevByHostName(kRx2)).delay_kick, 40);
}

HOI_TEST_MAIN(TestDlgVideoWallApply)
#include "tst_dlgvideowallapply.moc"
