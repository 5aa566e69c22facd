// Edits in the grid of a scene that applies automatically reach the devices at once, through the scene's
// partial operations; with auto apply off nothing but the on-screen display goes out. Against the
// simulator, inside the sandbox; each case starts its own simulator, so its journal holds that case alone.
#include "gridfixture.h"
#include "hoicomm/devcommands.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/gpcellitem.h"
#include "hoiwidget/tablegraphicsview.h"
#include "simfixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QMimeData>
#include <QtTest>

using namespace HoiTest;

namespace {
const QString kTx1 = "ZTX100-0c0000000b01";
const QString kRx1 = "ZRX200-0c0000000b11";
const QString kRx2 = "ZRX200-0c0000000b12";
const QMap<QString, QString> kAddresses{{kTx1, "10.77.4.1"}, {kRx1, "10.77.4.11"}, {kRx2, "10.77.4.12"}};

constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 1000;

// The command lines of the simulated devices' first interface.
const CDevCommands kIf1(QString(), "1");

// The kinds of journal entry that change what a device shows.
const QStringList kChanges{"param_write", "param_save", "option_write", "event"};

QStringList StopLinkLines(bool bClearScene)
{
    QStringList listLines{"param s 1 ch_select ", "set -vi "};
    if (bClearScene)
        listLines << "param s 1 scene ";
    return listLines << "e 1 e_stop_link"
                     << "e 1 e_vw_moninfo_0_0_0_0"
                     << "e 1 e_vw_enable_0_0_0_0";
}

const QStringList kLeaveWallLines{"param s 1 en_video_wall n", "e 1 e_vw_moninfo_0_0_0_0",
                                  "e 1 e_vw_enable_0_0_0_0"};
} // namespace

class TestGridApply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void txDrop();
    void rxDropStopsTheReplacedRx();
    void nothingWithoutAutoApply();
    void removeAllSendsNothing();
    void combineAppliesTheWall();
    void splitLeavesWallMode();
    void removeRxStopsItsLink();

private:
    // Grid text with {T1}, {R1} and {R2} for the devices.
    CHOIScene* ShowScene(const QString& strGrid, const QString& strWalls, bool bAutoApply);
    CHOIDev* Dev(const QString& strHost) { return m_pFixture->Dev(strHost, kAddresses.value(strHost)); }
    QStringList Commands(const QString& strHost);
    QStringList Changes(const QString& strHost);
    bool WaitForStatus();
    // Sends each device the on-screen display command, after whatever the grid queued on it, and waits
    // until all have it: everything the grid sent has arrived by then.
    bool Fence(const QStringList& listHosts);
    bool Drop(CHOIDev* pDev, int nRow, int nCol);

    QByteArray m_catalogue;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CGridFixture> m_pFixture;
    CHOIScene* m_pScene = nullptr;
    QList<E_SceneStatus> m_listStatuses;
};

void TestGridApply::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    QFile file(QCoreApplication::applicationDirPath() + "/config.xml");
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_catalogue = file.readAll();
}

void TestGridApply::init()
{
    m_listStatuses.clear();
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), HOI_GRID_APPLY_CONFIG, {}, &strError),
             qPrintable(strError));
    m_pFixture = std::make_unique<CGridFixture>(m_catalogue);
    m_pFixture->SetTimeoutsMs(kRetryMs, kReplyTimeoutMs);
    QVERIFY(m_pFixture->IsValid());
}

void TestGridApply::cleanup()
{
    m_pFixture.reset();
    if (m_pSim)
        m_pSim->Stop();
    m_pSim.reset();
}

CHOIScene* TestGridApply::ShowScene(const QString& strGrid, const QString& strWalls, bool bAutoApply)
{
    for (const QString& strHost : kAddresses.keys())
        Dev(strHost);
    m_pScene = m_pFixture->ShowScene(
        QString(strGrid).replace("{T1}", kTx1).replace("{R1}", kRx1).replace("{R2}", kRx2), strWalls);
    if (m_pScene) {
        m_pScene->SetAutoApply(bAutoApply);
        connect(m_pScene, &CHOIScene::OnStatusChange, this,
                [this](CHOIScene*, E_SceneStatus eStatus) { m_listStatuses << eStatus; });
    }
    return m_pScene;
}

QStringList TestGridApply::Commands(const QString& strHost)
{
    return m_pSim->Journal().Fields(strHost, "command", "text");
}

QStringList TestGridApply::Changes(const QString& strHost)
{
    m_pSim->Journal().Refresh();
    QStringList listKinds;
    for (const QJsonObject& entry : m_pSim->Journal().Select(strHost, QString())) {
        if (kChanges.contains(entry.value("kind").toString()))
            listKinds << entry.value("kind").toString();
    }
    return listKinds;
}

bool TestGridApply::WaitForStatus()
{
    return WaitUntil([this] { return !m_listStatuses.isEmpty(); }, kLongMs);
}

bool TestGridApply::Fence(const QStringList& listHosts)
{
    for (const QString& strHost : listHosts) {
        if (!Dev(strHost)->SetOsd(true) || !m_pSim->Journal().WaitFor(strHost, "osd", kLongMs))
            return false;
    }
    return true;
}

bool TestGridApply::Drop(CHOIDev* pDev, int nRow, int nCol)
{
    const std::unique_ptr<QMimeData> pData = CGridFixture::DevData(pDev);
    return m_pFixture->Drop(pData.get(), nRow, nCol);
}

// A TX dropped on a cell links that cell: the TX and the cell's RX get their link commands, nothing else.
void TestGridApply::txDrop()
{
    QVERIFY(ShowScene(">{R1} >{R2}", QString(), true));
    QVERIFY(Drop(Dev(kTx1), 0, 0));
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_APPLIED});

    const QStringList listTx{"param s 1 multicast_on y",
                             "param s 1 en_video_wall n",
                             "e 1 e_vw_moninfo_0_0_0_0",
                             "e 1 e_vw_enable_0_0_0_0",
                             "param s 1 hostnamebydipswitch n",
                             "param s 1 scene Scene%201",
                             "param s 1 name Zorvik%20TX-100-0c0000000b01",
                             "param s 1 s_row_count 1",
                             "param s 1 s_col_count 2",
                             "e 1 e_chg_hostname",
                             "param s 1 reset_ch_on_boot n",
                             "param save 1"};
    QCOMPARE(Commands(kTx1), listTx);
    const QStringList listRx{"set -vi 1 0c0000000b01:hdmi0 ",
                             "param s 1 scene Scene%201",
                             "param s 1 name Zorvik%20RX-200-0c0000000b11",
                             "param s 1 s_row_count 1",
                             "param s 1 s_col_count 2",
                             "param s 1 s_row 0",
                             "param s 1 s_col 0",
                             "param s 1 hostnamebydipswitch n",
                             "param s 1 multicast_on y",
                             "param s 1 ch_select 0c0000000b01",
                             "param s 1 reset_ch_on_boot n",
                             "param s 1 en_video_wall n",
                             "e 1 e_vw_moninfo_0_0_0_0",
                             "e 1 e_vw_enable_0_0_0_0",
                             "param save 1",
                             "e 1 e_reconnect"};
    QCOMPARE(Commands(kRx1), listRx);
    QVERIFY(Fence({kRx2}));
    QCOMPARE(Changes(kRx2), QStringList());
}

// The RX a drop replaces stops its link and forgets the scene.
void TestGridApply::rxDropStopsTheReplacedRx()
{
    QVERIFY(ShowScene("{T1}>{R1}", QString(), true));
    QVERIFY(Drop(Dev(kRx2), 0, 0));
    QVERIFY(WaitForStatus());
    QCOMPARE(m_pFixture->Grid(m_pScene), kTx1 + ">" + kRx2);
    QVERIFY(Commands(kRx2).contains(kIf1.WriteParam("ch_select", "0c0000000b01")));
    QVERIFY(m_pSim->Journal().WaitFor(kRx1, "event", kLongMs, [](const QJsonObject& entry) {
        return entry.value("event").toString() == CDevCommands::VwEnableEvent(0, 0, 0, 0);
    }));
    QCOMPARE(Commands(kRx1), StopLinkLines(true));
}

// Without auto apply the grid only edits the scene; the on-screen display still goes to the RX.
void TestGridApply::nothingWithoutAutoApply()
{
    QVERIFY(ShowScene(">{R1} {T1}>{R2}", QString(), false));
    QVERIFY(Drop(Dev(kTx1), 0, 0));
    const std::unique_ptr<QMimeData> pCell = CGridFixture::CellData(m_pFixture->Tile(0, 0));
    QVERIFY(m_pFixture->Drop(pCell.get(), 0, 1));
    QCOMPARE(m_pFixture->Grid(m_pScene), QString("%1>%2 %1>%3").arg(kTx1, kRx2, kRx1));
    m_pFixture->Select({"0,0"});
    m_pFixture->Popups().m_strMenuPath = "Turn OSD On";
    m_pFixture->RightClick(0, 0);
    QVERIFY(m_pSim->Journal().WaitFor(kRx2, "osd", kLongMs,
                                      [](const QJsonObject& entry) { return entry.value("on").toBool(); }));
    QVERIFY(Fence({kTx1, kRx1}));
    for (const QString& strHost : {kTx1, kRx1, kRx2})
        QCOMPARE(Changes(strHost), QStringList());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>());
}

void TestGridApply::removeAllSendsNothing()
{
    QVERIFY(ShowScene("{T1}>{R1} {T1}>{R2}", "s0,0,1x2", true));
    m_pFixture->Popups().m_eAnswer = QMessageBox::Yes;
    m_pFixture->Popups().m_strMenuPath = "Remove All";
    m_pFixture->RightClick(0, 0);
    QCOMPARE(m_pFixture->Grid(m_pScene), QString(". ."));
    QVERIFY(Fence({kTx1, kRx1, kRx2}));
    for (const QString& strHost : {kTx1, kRx1, kRx2})
        QCOMPARE(Changes(strHost), QStringList());
}

// A new wall is applied at once: each RX learns its place in the wall.
void TestGridApply::combineAppliesTheWall()
{
    QVERIFY(ShowScene("{T1}>{R1} >{R2}", QString(), true));
    connect(&m_pFixture->View(), &CTableGraphicsView::OnVideoWallEditWanted, this,
            [](CHOIScene*, CHOIVideoWall* pWall, bool* pbAccepted) {
                pWall->m_strName = "Front";
                *pbAccepted = true;
            });
    m_pFixture->Select({"0,0", "0,1"});
    m_pFixture->Popups().m_strMenuPath = "Combine";
    m_pFixture->RightClick(0, 1);
    QCOMPARE(CGridFixture::Walls(m_pScene), QString("s0,0,1x2"));
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_APPLIED});
    QVERIFY(Commands(kRx2).contains(kIf1.SendEvent(CDevCommands::VwEnableEvent(0, 1, 0, 1))));
    QVERIFY(Commands(kRx1).contains(kIf1.SendEvent(CDevCommands::VwEnableEvent(0, 1, 0, 0))));
    QVERIFY(Commands(kTx1).contains(kIf1.WriteParam("s_vw_name", "Front")));
}

void TestGridApply::splitLeavesWallMode()
{
    QVERIFY(ShowScene("{T1}>{R1} {T1}>{R2}", "s0,0,1x2", true));
    m_pFixture->Select({"0,1"});
    m_pFixture->Popups().m_strMenuPath = "Split";
    m_pFixture->RightClick(0, 1);
    QCOMPARE(CGridFixture::Walls(m_pScene), QString());
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_APPLIED});
    for (const QString& strHost : {kTx1, kRx1, kRx2})
        QCOMPARE(Commands(strHost), kLeaveWallLines);
}

// Remove RX stops the links of the RX devices removed, with their scene.
void TestGridApply::removeRxStopsItsLink()
{
    QVERIFY(ShowScene("{T1}>{R1} {T1}>{R2}", QString(), true));
    m_pFixture->Select({"0,0"});
    m_pFixture->Popups().m_strMenuPath = "Remove RX/" + Dev(kRx1)->GetName();
    m_pFixture->RightClick(0, 0);
    QCOMPARE(m_pFixture->Grid(m_pScene), QString("%1 %1>%2").arg(kTx1, kRx2));
    QVERIFY(WaitForStatus());
    QCOMPARE(m_listStatuses, QList<E_SceneStatus>{E_SS_APPLIED});
    QCOMPARE(Commands(kRx1), StopLinkLines(true));
    QVERIFY(Fence({kTx1, kRx2}));
    QCOMPARE(Changes(kTx1), QStringList());
    QCOMPARE(Changes(kRx2), QStringList());
}

HOI_TEST_MAIN(TestGridApply)
#include "tst_gridapply.moc"
