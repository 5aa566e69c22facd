// The check of scenes against the simulated installation, inside the sandbox: a decoder that someone
// re-routed by hand at the device is found, and re-applying the drifted devices puts the scene back.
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
const QStringList kR = {"ZRX200-0c00000000a1", "ZRX200-0c00000000a2", "ZRX200-0c00000000a3",
                        "ZRX200-0c00000000a4", "ZRX200-0c00000000a5", "ZRX200-0c00000000a6"};
const QMap<QString, QString> kIps = {{kT1, "10.77.3.1"},    {kT2, "10.77.3.2"},    {kR[0], "10.77.3.11"},
                                     {kR[1], "10.77.3.12"}, {kR[2], "10.77.3.13"}, {kR[3], "10.77.3.14"},
                                     {kR[4], "10.77.3.15"}, {kR[5], "10.77.3.16"}};

constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 1000;
constexpr int kOperationMs = 30000;

// A re-route by hand: the decoder and the encoder it shows now (empty: the link stopped).
using Reroutes = QList<QPair<QString, QString>>;
} // namespace

class TestSceneCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void driftAndReapply_data();
    void driftAndReapply();
    void overlappingScenes();
    void unreachableDecoder();

private:
    CHOIDev* Dev(const QString& strHostName);
    // Row 0: T1 on R1 and R2, T2 on R3; row 1: a single-host wall of T2 over R4 and R5, T1 on R6.
    CHOIScene* MakeLobby();
    bool Apply(CHOIScene* pScene);
    // Runs a check and waits for its one completion.
    QList<T_Drift> Check(CHOIScene* pScene);
    bool Reroute(const QString& strRx, const QString& strTx);
    // The decoders that received commands other than reads since the journal's last mark, and the
    // number of reads all devices received.
    QStringList RxWrittenSinceMark(int* pReads = nullptr);
    static QStringList Hosts(const QList<T_Drift>& listDrift);

    CTestInstallation m_installation;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
};

void TestSceneCheck::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    QVERIFY(m_installation.Load(HOI_APPLY_TEST_CONFIG));
}

void TestSceneCheck::init()
{
    m_pMgr = std::make_unique<CHOIDevMgr>();
    m_pMgr->DevFactory().Options().nConnectRetryMs = kRetryMs;
    m_pMgr->DevFactory().Options().nReplyTimeoutMs = kReplyTimeoutMs;
    QVERIFY(m_pMgr->LoadProducts());
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_installation.Start(*m_pSim, {}, {}, &strError), qPrintable(strError));
}

void TestSceneCheck::cleanup()
{
    m_pMgr.reset();
    if (m_pSim)
        m_pSim->Stop();
    m_pSim.reset();
}

CHOIDev* TestSceneCheck::Dev(const QString& strHostName)
{
    if (CHOIDev* pDev = m_pMgr->FindDevByHostName(strHostName))
        return pDev;
    CHOIDev* pDev = m_pMgr->DevFactory().MakeDeviceByHostName(strHostName, nullptr);
    pDev->SetIpAddr(kIps.value(strHostName));
    m_pMgr->AddImportedDevice(pDev);
    return pDev;
}

CHOIScene* TestSceneCheck::MakeLobby()
{
    CHOIScene* pScene = m_pMgr->AddScene("Lobby");
    pScene->SetSize(2, 3);
    const QString strTx[2][3] = {{kT1, kT1, kT2}, {kT2, kT2, kT1}};
    for (int i = 0; i < 6; ++i)
        pScene->RestoreCell(i / 3, i % 3, {Dev(strTx[i / 3][i % 3])}, Dev(kR[i]));
    auto* pWall = new CHOIVideoWall;
    pWall->m_nRow = 1;
    pWall->m_nColCount = 2;
    pWall->m_strName = "Wall";
    pScene->AddVideoWall(pWall);
    return pScene;
}

bool TestSceneCheck::Apply(CHOIScene* pScene)
{
    QSignalSpy statusSpy(pScene, &CHOIScene::OnStatusChange);
    return pScene->Apply(E_ApplyMode::E_AM_BY_HAND) && statusSpy.wait(kOperationMs) &&
           pScene->GetStatus() == E_SS_APPLIED;
}

QList<T_Drift> TestSceneCheck::Check(CHOIScene* pScene)
{
    QSignalSpy finishedSpy(&m_pMgr->Check(), &CSceneCheck::OnFinished);
    if (!m_pMgr->StartCheck(pScene) || !finishedSpy.wait(kOperationMs))
        return {T_Drift()};
    // Nothing else arrives once it has ended.
    QTest::qWait(0);
    return finishedSpy.count() == 1 ? m_pMgr->Check().LastDrift() : QList<T_Drift>{T_Drift()};
}

bool TestSceneCheck::Reroute(const QString& strRx, const QString& strTx)
{
    const QJsonObject request{
        {"cmd", "reroute"}, {"host", strRx}, {"tx", strTx.isEmpty() ? QJsonValue() : QJsonValue(strTx)}};
    return m_pSim->Control(request).value("ok").toBool();
}

QStringList TestSceneCheck::RxWrittenSinceMark(int* pReads)
{
    static const QRegularExpression kRead("^(\\w+_)?(param [gr] \\d+ \\w+|get \\w+)$");
    m_pSim->Journal().Refresh();
    const QList<QJsonObject>& entries = m_pSim->Journal().Entries();
    int nStart = int(entries.size());
    while (nStart > 0 && entries.at(nStart - 1).value("kind").toString() != "mark")
        --nStart;
    QStringList listHosts;
    int nReads = 0;
    for (int i = nStart; i < entries.size(); ++i) {
        const QString strHost = entries.at(i).value("host").toString();
        if (entries.at(i).value("kind").toString() != "command")
            continue;
        if (kRead.match(entries.at(i).value("text").toString()).hasMatch())
            ++nReads;
        else if (kR.contains(strHost) && !listHosts.contains(strHost))
            listHosts << strHost;
    }
    if (pReads)
        *pReads = nReads;
    listHosts.sort();
    return listHosts;
}

QStringList TestSceneCheck::Hosts(const QList<T_Drift>& listDrift)
{
    QStringList listHosts;
    for (const T_Drift& drift : listDrift)
        listHosts << (drift.pRx ? drift.pRx->GetHostName() : QString("?"));
    return listHosts;
}

void TestSceneCheck::driftAndReapply_data()
{
    QTest::addColumn<Reroutes>("reroutes");
    QTest::addColumn<QStringList>("drifted");
    // Host names of the sources reported, or "none".
    QTest::addColumn<QStringList>("reported");
    // The decoders the re-apply writes to.
    QTest::addColumn<QStringList>("reapplied");

    QTest::newRow("nothing changed") << Reroutes() << QStringList() << QStringList() << QStringList();
    QTest::newRow("two re-routed") << Reroutes{{kR[1], kT2}, {kR[2], QString()}} << QStringList{kR[1], kR[2]}
                                   << QStringList{kT2, "none"} << QStringList{kR[1], kR[2]};
    QTest::newRow("wall screen re-routed")
        << Reroutes{{kR[4], kT1}} << QStringList{kR[4]} << QStringList{kT1} << QStringList{kR[4]};
}

void TestSceneCheck::driftAndReapply()
{
    QFETCH(Reroutes, reroutes);
    QFETCH(QStringList, drifted);
    QFETCH(QStringList, reported);
    QFETCH(QStringList, reapplied);

    CHOIScene* pLobby = MakeLobby();
    QVERIFY(Apply(pLobby));
    for (const auto& reroute : reroutes)
        QVERIFY(Reroute(reroute.first, reroute.second));

    m_pSim->Control({{"cmd", "mark"}, {"text", "check"}});
    const QList<T_Drift> listDrift = Check(pLobby);
    QCOMPARE(Hosts(listDrift), drifted);
    QStringList listReported;
    for (const T_Drift& drift : listDrift) {
        QVERIFY(!drift.bUnreachable);
        listReported << (drift.reported.pTx ? drift.reported.pTx->GetHostName() : drift.ReportedText());
    }
    QCOMPARE(listReported, reported);
    // A check only reads.
    int nReads = 0;
    QCOMPARE(RxWrittenSinceMark(&nReads), QStringList());
    QVERIFY(nReads > 0);
    QCOMPARE(m_pMgr->ActiveScenes().IsActive(pLobby), drifted.isEmpty());

    m_pSim->Control({{"cmd", "mark"}, {"text", "re-apply"}});
    QSignalSpy statusSpy(pLobby, &CHOIScene::OnStatusChange);
    QCOMPARE(CSceneCheck::Reapply(listDrift), drifted.isEmpty() ? 0 : 1);
    if (!drifted.isEmpty())
        QVERIFY(statusSpy.wait(kOperationMs));
    QCOMPARE(RxWrittenSinceMark(), reapplied);
    QCOMPARE(Hosts(Check(pLobby)), QStringList());
    QVERIFY(m_pMgr->ActiveScenes().IsActive(pLobby));
}

void TestSceneCheck::overlappingScenes()
{
    CHOIScene* pLobby = MakeLobby();
    CHOIScene* pLobbyB = m_pMgr->AddScene("Lobby B");
    pLobbyB->SetSize(1, 2);
    pLobbyB->RestoreCell(0, 0, {Dev(kT2)}, Dev(kR[0]));
    pLobbyB->RestoreCell(0, 1, {Dev(kT1)}, Dev(kR[1]));
    QStringList listChanges;
    connect(
        &m_pMgr->ActiveScenes(), &CActiveScenes::OnActiveChanged, this,
        [&](CHOIScene* pScene, bool bActive) { listChanges << pScene->GetName() + (bActive ? " +" : " -"); });

    QVERIFY(Apply(pLobby));
    QCOMPARE(listChanges, QStringList{"Lobby +"});
    QVERIFY(Apply(pLobbyB));
    QCOMPARE(listChanges, (QStringList{"Lobby +", "Lobby -", "Lobby B +"}));
    // The stored status of an apply stays.
    QCOMPARE(pLobby->GetStatus(), E_SS_APPLIED);
    // The devices agree: Lobby has drifted at the one screen Lobby B changed.
    QCOMPARE(Hosts(Check(pLobby)), QStringList{kR[0]});
    QVERIFY(m_pMgr->ActiveScenes().IsActive(pLobbyB));
}

void TestSceneCheck::unreachableDecoder()
{
    CHOIScene* pLobby = MakeLobby();
    QVERIFY(Apply(pLobby));
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", kR[5]}, {"set", QJsonObject{{"offline", true}}}})
                .value("ok")
                .toBool());
    const QList<T_Drift> listDrift = Check(nullptr);
    QCOMPARE(Hosts(listDrift), QStringList{kR[5]});
    QVERIFY(listDrift.first().bUnreachable);
    QCOMPARE(listDrift.first().ReportedText(), QString("unreachable"));
    QCOMPARE(listDrift.first().ExpectedText(), Dev(kT1)->GetName());
    QVERIFY(!m_pMgr->Routing().Route(Dev(kR[5])).IsKnown());
    QVERIFY(!m_pMgr->ActiveScenes().IsActive(pLobby));
    QVERIFY(!m_pMgr->IsBusy());
}

HOI_TEST_GUILESS_MAIN(TestSceneCheck)
#include "tst_scenecheck.moc"
