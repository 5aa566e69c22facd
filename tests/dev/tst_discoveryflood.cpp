// Discovery while the event loop is busy: the answers of a thousand devices arrive at once, right while
// the console applies a large scene, and not one of them may be lost.
#include "hoicomm/devicesearcher.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "simfixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using HoiTest::CSandboxEnv;
using HoiTest::kLongMs;

constexpr int kGrid = 16;

QJsonObject ReadInstallation(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every device of the installation in the registry, as a search would have made it, with one device
// for each interface of a multi-input encoder.
void RegisterDevices(CHOIDevMgr& mgr, const QJsonArray& devices)
{
    for (const QJsonValue& value : devices) {
        const QString strHost = value.toObject().value("host_name").toString();
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        const T_ProdIdInfo* pInfo = mgr.FindProductByHostName(strHost, &eType);
        if (!pInfo)
            continue;
        const int nIfCount = (eType == CHOIDev::E_DT_TX && pInfo->tx_if_count >= 2) ? pInfo->tx_if_count : 1;
        for (int i = 1; i <= nIfCount; ++i) {
            auto* pDev = mgr.DevFactory().MakeDevice(eType, pInfo);
            pDev->SetHostName(nIfCount > 1 ? strHost + ':' + QString::number(i) : strHost, true);
            pDev->SetIpAddr(value.toObject().value("address").toString());
            mgr.AddImportedDevice(pDev);
        }
    }
}

// A full grid of RX devices, each showing a TX it can show, the sources taken in turn; nCells gets the
// number of cells filled.
CHOIScene* BuildScene(CHOIDevMgr& mgr, int& nCells)
{
    nCells = 0;
    QList<CHOIDev*> listRx;
    QList<CHOIDev*> listTx;
    for (int i = 0; i < mgr.DevCount(); ++i)
        (mgr.DevAt(i)->GetType() == CHOIDev::E_DT_RX ? listRx : listTx) << mgr.DevAt(i);
    CHOIScene* pScene = mgr.AddScene("Flood");
    pScene->SetSize(kGrid, kGrid);
    int nTx = 0;
    for (int nCell = 0; nCell < kGrid * kGrid && nCell < listRx.size(); ++nCell) {
        CHOIDev* pRx = listRx.at(nCell);
        for (int nTried = 0; nTried < listTx.size(); ++nTried) {
            CHOIDev* pTx = listTx.at(nTx++ % listTx.size());
            QString strError;
            if (mgr.DevCaps().CanLink(pTx, pRx) &&
                pScene->SetCellDev(nCell / kGrid, nCell % kGrid, pTx, strError) &&
                pScene->SetCellDev(nCell / kGrid, nCell % kGrid, pRx, strError)) {
                ++nCells;
                break;
            }
        }
    }
    return pScene;
}
} // namespace

class TestDiscoveryFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answersDuringApplyAreAllFound();

private:
    QJsonObject m_installation;
    QTemporaryDir m_dir;
    std::unique_ptr<HoiTest::CSimProcess> m_pSim;
};

// The devices answer a probe all at once, not in the small batches they normally leave in.
void TestDiscoveryFlood::initTestCase()
{
    if (!CSandboxEnv::IsInside())
        QSKIP("sends discovery probes: runs only through scripts/sandbox (ctest does)");
    m_installation = ReadInstallation(CSandboxEnv::Config());
    const int nDevices = m_installation.value("devices").toArray().size();
    QVERIFY(nDevices >= 1000);
    QJsonObject burst = m_installation;
    burst.insert("discovery_batch", nDevices);
    burst.insert("discovery_interval_ms", 0);
    const QString strConfig = m_dir.filePath("burst.json");
    QFile file(strConfig);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(burst).toJson());
    file.close();
    m_pSim = std::make_unique<HoiTest::CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), strConfig, {}, &strError), qPrintable(strError));
}

void TestDiscoveryFlood::cleanupTestCase()
{
    if (m_pSim)
        QCOMPARE(m_pSim->Stop(), 0);
}

// One probe round, sent right before the apply takes the event loop: every device's answer is there
// when the loop comes back to the answer socket.
void TestDiscoveryFlood::answersDuringApplyAreAllFound()
{
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts());
    const QJsonArray devices = m_installation.value("devices").toArray();
    RegisterDevices(mgr, devices);
    int nCells = 0;
    CHOIScene* pScene = BuildScene(mgr, nCells);
    QVERIFY2(nCells >= kGrid * kGrid / 2, qPrintable(QString::number(nCells)));
    QSignalSpy status(pScene, &CHOIScene::OnStatusChange);

    QDeviceSearcher searcher(1);
    QSet<QByteArray> setFound;
    connect(&searcher, &QDeviceSearcher::OnFoundDevice, this,
            [&setFound](QString, QByteArray, QByteArray strHostName) { setFound.insert(strHostName); });
    QSignalSpy stops(&searcher, &QDeviceSearcher::OnStop);
    searcher.StartSearch();
    QVERIFY(pScene->Apply(E_ApplyMode::E_AM_BY_HAND));
    QVERIFY(stops.wait(kLongMs));
    QCOMPARE(setFound.size(), devices.size());

    const auto lastStatus = [&status] {
        return status.isEmpty() ? E_SS_EDIT : status.last().at(1).value<E_SceneStatus>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(lastStatus() == E_SS_APPLIED || lastStatus() == E_SS_FAILED, kLongMs);
    QCOMPARE(lastStatus(), E_SS_APPLIED);
}

HOI_TEST_GUILESS_MAIN(TestDiscoveryFlood)
#include "tst_discoveryflood.moc"
