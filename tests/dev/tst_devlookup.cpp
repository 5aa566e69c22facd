// The registry's look-ups by host name, IP address and host name id, checked against a walk through the
// registry after each step of a history: devices joining and leaving, and host names, addresses, ids and
// MAC addresses changed by the setters and by values the device reports.
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidevmgr.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

#include <functional>

namespace {
const QString kTxA = "ZTX-0a0000000001";
const QString kRxB = "ZRX-0b0000000002";
} // namespace

class TestDevLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookUpsFollowChanges();

private:
    // A device as a project file brings it; addresses are on the loopback range, where nothing answers.
    CHOIDev* MakeDev(const QString& strHostName, const QString& strIpAddr, const QString& strEthAddr = {});
    // What the device reports, as its channel hands it over.
    void Report(CHOIDev* pDev, const QByteArray& name, const QByteArray& value);
    void NoteKeys(const CHOIDev* pDev);
    // Every key ever seen, looked up in the registry and by a walk through it.
    void CompareWithWalk(const QString& strStep);

    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    QSet<QString> m_setKeys{QString()};
};

void TestDevLookup::initTestCase()
{
    QVERIFY(m_mgr.LoadProducts(
        HoiTest::WriteTempFile(m_dir, "config.xml",
                               "<hoiprod><product id=\"ZTX\" name=\"Zed TX\" type=\"tx\"/>"
                               "<product id=\"ZRX\" name=\"Zed RX\" type=\"rx\"/></hoiprod>")));
}

CHOIDev* TestDevLookup::MakeDev(const QString& strHostName, const QString& strIpAddr,
                                const QString& strEthAddr)
{
    auto* pDev = m_mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    pDev->SetEthAddr(strEthAddr);
    pDev->SetHostName(strHostName, true);
    pDev->SetIpAddr(strIpAddr);
    return pDev;
}

void TestDevLookup::Report(CHOIDev* pDev, const QByteArray& name, const QByteArray& value)
{
    pDev->SetMaxConnectCount(1);
    if (!pDev->GetComm())
        pDev->ConnectToDev();
    emit pDev->GetComm()->OnReadParam(name, value, E_CR_SUCCEED);
}

void TestDevLookup::NoteKeys(const CHOIDev* pDev)
{
    m_setKeys << pDev->GetHostName() << pDev->GetIpAddr() << pDev->PeekHostNameId();
}

void TestDevLookup::CompareWithWalk(const QString& strStep)
{
    for (int i = 0; i < m_mgr.DevCount(); ++i)
        NoteKeys(m_mgr.DevAt(i));
    const auto walk = [this](const std::function<bool(const CHOIDev*)>& fnMatch) -> CHOIDev* {
        for (int i = 0; i < m_mgr.DevCount(); ++i) {
            if (fnMatch(m_mgr.DevAt(i)))
                return m_mgr.DevAt(i);
        }
        return nullptr;
    };
    for (const QString& strKey : qAsConst(m_setKeys)) {
        const QString strWhere = strStep + ": '" + strKey + "'";
        CHOIDev* pByName =
            strKey.isEmpty() ? nullptr : walk([&](const CHOIDev* p) { return p->GetHostName() == strKey; });
        CHOIDev* pById = strKey.isEmpty()
                             ? nullptr
                             : walk([&](const CHOIDev* p) { return p->PeekHostNameId() == strKey; });
        QVERIFY2(m_mgr.FindDevByHostName(strKey) == pByName, qPrintable(strWhere));
        QVERIFY2(m_mgr.FindDevByIp(strKey) ==
                     walk([&](const CHOIDev* p) { return p->GetIpAddr() == strKey; }),
                 qPrintable(strWhere));
        QVERIFY2(m_mgr.FindDevByHostNameId(strKey) == pById, qPrintable(strWhere));
    }
}

void TestDevLookup::lookUpsFollowChanges()
{
    CHOIDev* pA = MakeDev(kTxA, "127.0.0.11");
    CHOIDev* pB = MakeDev(kRxB, "127.0.0.12");
    // No id in the host name: it comes from the MAC address.
    CHOIDev* pC = MakeDev("ZRX", "127.0.0.12", "02:00:00:00:00:0c");
    // The same host name as B, later in the registry.
    CHOIDev* pD = MakeDev(kRxB, "127.0.0.14");
    // No id at all until its MAC address is known.
    CHOIDev* pF = MakeDev("ZRX", "127.0.0.18");
    // Made as a search makes a device it found, not listed yet.
    CHOIDev* pE = MakeDev("ZRX", "127.0.0.15");
    m_mgr.ConnectDevSignals(pE);
    NoteKeys(pE);

    const QList<QPair<QString, std::function<void()>>> steps{
        {"joined",
         [&] {
             for (CHOIDev* pDev : {pA, pB, pC, pD, pF})
                 m_mgr.AddImportedDevice(pDev);
         }},
        {"host name changed", [&] { pB->SetHostName("ZRX-0b00000000f2", true); }},
        {"renamed back, before a later device of the name", [&] { pB->SetHostName(kRxB, true); }},
        {"renamed to an earlier device's name", [&] { pD->SetHostName(kTxA, false); }},
        {"the earlier device renamed away", [&] { pA->SetHostName("ZTX-0a00000000aa", true); }},
        {"address changed", [&] { pC->SetIpAddr("127.0.0.16"); }},
        {"address not taken", [&] { pC->SetIpAddr("not an address"); }},
        // Look-ups fix no id: it follows the MAC address until someone asks for it.
        {"MAC address gives the id",
         [&] {
             pC->SetEthAddr("02:00:00:00:00:0d");
             QCOMPARE(pC->GetHostNameId(), QString("02000000000d"));
         }},
        {"an id once given stays", [&] { pC->SetEthAddr("02:00:00:00:00:0e"); }},
        {"id set", [&] { pD->SetHostNameId("0c0c0c0c0c0c"); }},
        {"id reported", [&] { Report(pB, "hostname_id", "0b00000000e2"); }},
        {"id reported not plain", [&] { Report(pB, "hostname_id", "a;b"); }},
        {"host name reported", [&] { Report(pB, "hostname", "ZRX-0b00000000d2"); }},
        {"address reported", [&] { Report(pB, "ipaddr", "127.0.0.17"); }},
        {"MAC address reported", [&] { Report(pF, "ethaddr", "02:00:00:00:00:0f"); }},
        {"an unlisted device takes a listed one's keys",
         [&] {
             pE->SetHostName("ZRX-0b00000000d2", true);
             pE->SetIpAddr("127.0.0.17");
         }},
        {"it joins after it", [&] { m_mgr.AddFoundDevice(pE); }},
        {"the first of two removed", [&] { QVERIFY(m_mgr.RemoveDevice(pB)); }},
        {"a removed device's old keys", [&] { QVERIFY(m_mgr.RemoveDevice(pA)); }},
        {"cleared", [&] { m_mgr.ClearAll(); }},
        {"joined after clearing", [&] { m_mgr.AddImportedDevice(MakeDev(kRxB, "127.0.0.12")); }},
    };
    for (const auto& step : steps) {
        step.second();
        CompareWithWalk(step.first);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(m_mgr.FindDevByHostName(kRxB));
    m_mgr.ClearAll();
    // The removed devices go once pending events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

HOI_TEST_GUILESS_MAIN(TestDevLookup)
#include "tst_devlookup.moc"
