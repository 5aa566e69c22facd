// Discovery answers merged with the registry, without a network: where a registered device ends up when
// other senders claim its host name, and what a failed identity check at a claimed address leaves of it.
// Anything on the network can answer under any host name; only the sender address is its own.
#include "fakecomm.h"
#include "hoidev/devfactory.h"
#include "hoidev/devregistry.h"
#include "hoidev/discoverymerge.h"
#include "hoidev/hoidevmgr.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kRx = "ZRX-0b0000000008";
const QString kOwnAddr = "10.77.2.8";
// Before and after the device's own address in the order the merge walks the senders.
const QString kEarlierAddr = "10.77.1.3";
const QString kLaterAddr = "10.77.9.9";
} // namespace

class TestDiscoveryMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void claimedAddress_data();
    void claimedAddress();
    void identityFailsAtClaimedAddress_data();
    void identityFailsAtClaimedAddress();
    void newDevicesWithoutManager_data();
    void newDevicesWithoutManager();
    void mergesInSlices_data();
    void mergesInSlices();

private:
    // The device as a project file brings it.
    CHOIDev* Register(const QString& strHostName, const QString& strIpAddr);
    // The answers of one discovery, all under the device's host name; a search makes new devices, the
    // online check does not. The registry's online flags follow, as at the end of a discovery.
    QSet<CHOIDev*> Discover(bool bSearch, const QStringList& senders, QStringList* pImpostors = nullptr);
    // The device's channel reports the identity answer.
    static void ReportIdentity(CHOIDev* pDev, bool bMatches);

    QTemporaryDir m_dir;
    QString m_strCatalogue;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    QObject m_newDevs;
};

void TestDiscoveryMerge::initTestCase()
{
    m_strCatalogue = WriteTempFile(m_dir, "config.xml",
                                   "<hoiprod><product id=\"ZRX\" name=\"Zed RX\" type=\"rx\"/></hoiprod>");
}

void TestDiscoveryMerge::init()
{
    m_pMgr = std::make_unique<CHOIDevMgr>();
    QVERIFY(m_pMgr->LoadProducts(m_strCatalogue));
    m_pMgr->DevFactory().Options().fnMakeChannel = [](const QString& strPrefix, const QString& strIfIndex,
                                                      CHOIDev* pDev) {
        return new CFakeComm(strPrefix, strIfIndex, pDev);
    };
}

void TestDiscoveryMerge::cleanup()
{
    m_pMgr.reset();
    qDeleteAll(m_newDevs.children());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CHOIDev* TestDiscoveryMerge::Register(const QString& strHostName, const QString& strIpAddr)
{
    auto* pDev = m_pMgr->DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    pDev->SetHostName(strHostName, true);
    pDev->SetIpAddr(strIpAddr);
    m_pMgr->AddImportedDevice(pDev);
    return pDev;
}

QSet<CHOIDev*> TestDiscoveryMerge::Discover(bool bSearch, const QStringList& senders, QStringList* pImpostors)
{
    QMap<QString, CDiscoveryMerge::T_Answer> answers;
    for (const QString& strSender : senders)
        answers.insert(strSender, {kRx, "ready"});
    CDiscoveryMerge merge(m_pMgr->DevFactory(), m_pMgr->Registry(), bSearch ? &m_newDevs : nullptr,
                          [this](CHOIDev* pDev) { m_pMgr->ConnectDevSignals(pDev); });
    merge.Start(answers);
    if (!merge.MergeUntil(QDeadlineTimer(QDeadlineTimer::Forever)))
        return {};
    const QSet<CHOIDev*> setClaimed = merge.TakeClaimed();
    if (pImpostors)
        *pImpostors = merge.Impostors();
    QList<CHOIDev*> toFlag = m_pMgr->Registry().Devices();
    m_pMgr->Registry().UpdateOnlineFlags(setClaimed, toFlag, QDeadlineTimer(QDeadlineTimer::Forever));
    return setClaimed;
}

void TestDiscoveryMerge::ReportIdentity(CHOIDev* pDev, bool bMatches)
{
    pDev->SetMaxConnectCount(1);
    if (!pDev->GetComm())
        pDev->ConnectToDev();
    emit pDev->GetComm()->OnVertifyDevId(bMatches, E_CR_SUCCEED);
}

// The device's own address wins over any other sender, in a search as in the online check; another
// address takes the device only when its own did not answer for it (a device that got a new address).
void TestDiscoveryMerge::claimedAddress_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<QStringList>("senders");
    QTest::addColumn<QString>("address");       // the device's address afterwards
    QTest::addColumn<QStringList>("impostors"); // senders whose claim was ignored
    QTest::newRow("search, own address") << true << QStringList{kOwnAddr} << kOwnAddr << QStringList();
    QTest::newRow("search, answer from the new address only")
        << true << QStringList{kEarlierAddr} << kEarlierAddr << QStringList();
    QTest::newRow("search, another sender before the own address")
        << true << QStringList{kEarlierAddr, kOwnAddr} << kOwnAddr << QStringList{kEarlierAddr};
    QTest::newRow("search, another sender after the own address")
        << true << QStringList{kOwnAddr, kLaterAddr} << kOwnAddr << QStringList{kLaterAddr};
    QTest::newRow("online check, own address and another sender")
        << false << QStringList{kEarlierAddr, kOwnAddr} << kOwnAddr << QStringList{kEarlierAddr};
    QTest::newRow("online check, old address stopped answering")
        << false << QStringList{kEarlierAddr} << kEarlierAddr << QStringList();
}

void TestDiscoveryMerge::claimedAddress()
{
    QFETCH(bool, search);
    QFETCH(QStringList, senders);
    QFETCH(QString, address);
    QFETCH(QStringList, impostors);
    CHOIDev* pDev = Register(kRx, kOwnAddr);
    QStringList ignored;
    QCOMPARE(Discover(search, senders, &ignored), QSet<CHOIDev*>{pDev});
    QCOMPARE(pDev->GetIpAddr(), address);
    QVERIFY(pDev->IsOnline());
    QCOMPARE(ignored, impostors);
    QCOMPARE(m_pMgr->DevCount(), 1);
    QVERIFY(m_newDevs.children().isEmpty());
}

// A failed identity check at an address that an answer had only claimed for the device says nothing
// about the device: it keeps its last good address, offline. At its own address, or at one where it
// was verified, the device fails as ever and leaves the registry.
void TestDiscoveryMerge::identityFailsAtClaimedAddress_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("verifiedThere"); // the identity matched at the new address once before
    QTest::addColumn<QString>("address");    // the device's address afterwards; empty: it is gone
    QTest::newRow("claimed address") << kEarlierAddr << false << kOwnAddr;
    QTest::newRow("own address") << kOwnAddr << false << QString();
    QTest::newRow("new address verified before") << kEarlierAddr << true << QString();
}

void TestDiscoveryMerge::identityFailsAtClaimedAddress()
{
    QFETCH(QString, sender);
    QFETCH(bool, verifiedThere);
    QFETCH(QString, address);
    CHOIDev* pDev = Register(kRx, kOwnAddr);
    Discover(true, {sender});
    QVERIFY(pDev->IsOnline());
    if (verifiedThere)
        ReportIdentity(pDev, true);
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    ReportIdentity(pDev, false);

    QCOMPARE(m_pMgr->FindDevByHostName(kRx), address.isEmpty() ? nullptr : pDev);
    QCOMPARE(m_pMgr->DevCount(), address.isEmpty() ? 0 : 1);
    QCOMPARE(notifySpy.count(), 1);
    QCOMPARE(notifySpy.at(0).at(1).value<E_DeviceNotify>(),
             address.isEmpty() ? E_DN_REMOVED : E_DN_ONLINE_CHANGED);
    if (address.isEmpty())
        return;
    QCOMPARE(pDev->GetIpAddr(), address);
    QVERIFY(!pDev->IsOnline());
    QVERIFY(!pDev->GetComm()->IsConnected() && !pDev->GetComm()->IsConnecting());
}

// The merge needs only a factory and a registry: which answers make new devices, under which names, and
// that whoever wires a new device hears of it before the answer's values are set on it.
void TestDiscoveryMerge::newDevicesWithoutManager_data()
{
    QTest::addColumn<bool>("search");
    QTest::addColumn<QString>("registered");   // the host name of a device registered at kOwnAddr, or none
    QTest::addColumn<QString>("answer");       // the host name answering from kOwnAddr
    QTest::addColumn<QStringList>("newNames"); // the new devices' host names, as made
    QTest::addColumn<QStringList>("claimedNames"); // the claimed devices' host names afterwards
    const QString kTx = "ZQT-0c0000000002";
    QTest::newRow("search, unregistered RX")
        << true << QString() << kRx << QStringList{kRx} << QStringList{kRx};
    QTest::newRow("search, unregistered two-input TX")
        << true << QString() << kTx << QStringList{kTx + ":1", kTx + ":2"}
        << QStringList{kTx + ":1", kTx + ":2"};
    QTest::newRow("search, registered RX renamed at its address")
        << true << "ZRX-0b0000000001" << kRx << QStringList() << QStringList{kRx};
    QTest::newRow("search, answer of another model at a registered address")
        << true << "ZRX-0b0000000001" << kTx << QStringList{kTx + ":1", kTx + ":2"}
        << QStringList{kTx + ":1", kTx + ":2"};
    QTest::newRow("online check, unregistered RX")
        << false << QString() << kRx << QStringList() << QStringList();
}

void TestDiscoveryMerge::newDevicesWithoutManager()
{
    QFETCH(bool, search);
    QFETCH(QString, registered);
    QFETCH(QString, answer);
    QFETCH(QStringList, newNames);
    QFETCH(QStringList, claimedNames);
    CProdCatalogue catalogue;
    QBuffer file;
    file.setData("<hoiprod><product id=\"ZRX\" name=\"Zed RX\" type=\"rx\"/>"
                 "<product id=\"ZQT\" name=\"Zed Quad TX\" type=\"tx\" tx_if_count=\"2\"/></hoiprod>");
    QVERIFY(file.open(QIODevice::ReadOnly) && catalogue.Load(&file));
    const CDevFactory factory(catalogue, [] { return false; });
    CDevRegistry registry;
    std::unique_ptr<CHOIDev> pRegistered;
    if (!registered.isEmpty()) {
        pRegistered.reset(factory.MakeDeviceByHostName(registered));
        pRegistered->SetIpAddr(kOwnAddr);
        registry.Add(pRegistered.get());
    }
    QList<CHOIDev*> heard;
    CDiscoveryMerge merge(factory, registry, search ? &m_newDevs : nullptr, [&heard](CHOIDev* pDev) {
        QVERIFY(pDev->GetHostName().isEmpty() && pDev->GetIpAddr().isEmpty());
        heard << pDev;
    });
    merge.Start({{kOwnAddr, {answer, "ready"}}});
    QVERIFY(merge.MergeUntil(QDeadlineTimer(QDeadlineTimer::Forever)));
    const QSet<CHOIDev*> setClaimed = merge.TakeClaimed();
    QStringList made;
    for (const CHOIDev* pDev : qAsConst(heard)) {
        QCOMPARE(pDev->parent(), &m_newDevs);
        QCOMPARE(pDev->GetIpAddr(), kOwnAddr);
        made << pDev->GetHostName();
    }
    QCOMPARE(made, newNames);
    QStringList claimed;
    for (const CHOIDev* pDev : setClaimed)
        claimed << pDev->GetHostName();
    claimed.sort();
    QCOMPARE(claimed, claimedNames);
    QCOMPARE(m_newDevs.children().size(), newNames.size());
    if (pRegistered)
        registry.Remove(pRegistered.get());
}

HOI_TEST_GUILESS_MAIN(TestDiscoveryMerge)
void TestDiscoveryMerge::mergesInSlices_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("search") << true;
    QTest::newRow("online check") << false;
}

// A merge spread over many calls of one step each claims what one call would: the device that answers
// from its address, the one that moved, and for a search the new device; not the one that is silent.
void TestDiscoveryMerge::mergesInSlices()
{
    QFETCH(bool, search);
    CHOIDev* pStays = Register("ZRX-0b0000000001", "10.77.2.1");
    CHOIDev* pMoves = Register("ZRX-0b0000000002", "10.77.2.2");
    CHOIDev* pSilent = Register("ZRX-0b0000000003", "10.77.2.3");
    CDiscoveryMerge merge(m_pMgr->DevFactory(), m_pMgr->Registry(), search ? &m_newDevs : nullptr);
    merge.Start({{"10.77.2.1", {"ZRX-0b0000000001", "ready"}},
                 {"10.77.2.9", {"ZRX-0b0000000002", "ready"}},
                 {"10.77.2.7", {"ZRX-0b0000000007", "ready"}}});
    int nCalls = 1;
    while (!merge.MergeUntil(QDeadlineTimer(0)))
        ++nCalls;
    QVERIFY(nCalls > 3);
    QSet<CHOIDev*> expected{pStays, pMoves};
    if (search) {
        QCOMPARE(m_newDevs.children().size(), 1);
        expected << qobject_cast<CHOIDev*>(m_newDevs.children().first());
    }
    QVERIFY(merge.TakeClaimed() == expected);
    QCOMPARE(pMoves->GetIpAddr(), QString("10.77.2.9"));
    QCOMPARE(pSilent->GetIpAddr(), QString("10.77.2.3"));
}

#include "tst_discoverymerge.moc"
