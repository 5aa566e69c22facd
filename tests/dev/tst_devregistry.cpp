// The registry without a manager: the online flags a discovery leaves, and the connections of devices
// gone offline, aborted a slice per turn of the event loop so that a whole installation going dark at
// once does not hold the loop.
#include "fakecomm.h"
#include "hoidev/devfactory.h"
#include "hoidev/devregistry.h"
#include "hoiprod/prodcatalogue.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

using namespace HoiTest;

class TestDevRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void onlineFlags_data();
    void onlineFlags();
    void abortsSlicePerTurn();

private:
    // A registered device, connected when asked to be.
    CHOIDev* Register(int nIndex, bool bConnected);
    static bool IsConnected(const CHOIDev* pDev) { return pDev->GetComm() && pDev->GetComm()->IsConnected(); }
    // One turn of the loop for the registry's queued work.
    void Turn() { QCoreApplication::sendPostedEvents(&m_registry, QEvent::MetaCall); }

    CProdCatalogue m_catalogue;
    CDevFactory m_factory{m_catalogue, [] { return false; }};
    CDevRegistry m_registry;
};

void TestDevRegistry::initTestCase()
{
    qRegisterMetaType<CHOIDev*>("CHOIDev*");
    m_factory.Options().fnMakeChannel = [](const QString& strPrefix, const QString& strIfIndex,
                                           CHOIDev* pDev) {
        return new CFakeComm(strPrefix, strIfIndex, pDev);
    };
}

void TestDevRegistry::cleanup()
{
    Turn();
    while (m_registry.DevCount() > 0) {
        CHOIDev* pDev = m_registry.DevAt(0);
        m_registry.Remove(pDev);
        delete pDev;
    }
}

CHOIDev* TestDevRegistry::Register(int nIndex, bool bConnected)
{
    CHOIDev* pDev = m_factory.MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    pDev->SetHostName(QString("ZRX-0b00000000%1").arg(nIndex, 2, 10, QChar('0')), true);
    pDev->SetIpAddr(QString("127.0.1.%1").arg(nIndex + 1));
    if (bConnected) {
        pDev->SetMaxConnectCount(1);
        pDev->ConnectToDev();
        static_cast<CFakeComm*>(pDev->GetComm())->Accept();
    }
    m_registry.Add(pDev);
    return pDev;
}

// Three devices; per device whether it is online and connected before, and whether the discovery found it.
void TestDevRegistry::onlineFlags_data()
{
    QTest::addColumn<QString>("before");     // per device: 'c' online and connected, 'o' online, '-' offline
    QTest::addColumn<QString>("found");      // per device: 'f' found
    QTest::addColumn<QList<int>>("changed"); // the devices whose change is signalled, in list order
    QTest::addColumn<QString>("afterTurn");  // per device after a turn: 'c' still connected, '-' not
    QTest::newRow("all answer again") << "cco"
                                      << "fff" << QList<int>{} << "cc-";
    QTest::newRow("a connected one stops answering") << "cco"
                                                     << "-ff" << QList<int>{0} << "-c-";
    QTest::newRow("one without a channel stops answering") << "cco"
                                                           << "ff-" << QList<int>{2} << "cc-";
    QTest::newRow("offline ones come back") << "-c-"
                                            << "fff" << QList<int>{0, 2} << "-c-";
    QTest::newRow("nothing answers") << "cc-"
                                     << "---" << QList<int>{0, 1} << "---";
}

void TestDevRegistry::onlineFlags()
{
    QFETCH(QString, before);
    QFETCH(QString, found);
    QFETCH(QList<int>, changed);
    QFETCH(QString, afterTurn);
    QList<CHOIDev*> devs;
    QSet<CHOIDev*> setFound;
    for (int i = 0; i < before.size(); ++i) {
        devs << Register(i, before[i] == 'c');
        devs.last()->SetOnline(before[i] != '-');
        if (found[i] == 'f')
            setFound.insert(devs.last());
    }
    QSignalSpy spy(&m_registry, &CDevRegistry::OnOnlineChanged);
    QList<CHOIDev*> toGo = devs;
    m_registry.UpdateOnlineFlags(setFound, toGo, QDeadlineTimer(QDeadlineTimer::Forever));
    QList<int> signalled;
    for (const QList<QVariant>& args : qAsConst(spy))
        signalled << devs.indexOf(args.at(0).value<CHOIDev*>());
    QCOMPARE(signalled, changed);
    for (int i = 0; i < devs.size(); ++i) {
        QCOMPARE(devs[i]->IsOnline(), found[i] == 'f');
        // The abort waits for the next turn.
        QCOMPARE(IsConnected(devs[i]), before[i] == 'c');
    }
    Turn();
    for (int i = 0; i < devs.size(); ++i)
        QCOMPARE(IsConnected(devs[i]), afterTurn[i] == 'c');
}

// 120 connected devices go offline at once: 50 connections a turn, and a device that answers again before
// its turn keeps its connection.
void TestDevRegistry::abortsSlicePerTurn()
{
    QList<CHOIDev*> devs;
    for (int i = 0; i < 120; ++i) {
        devs << Register(i, true);
        devs.last()->SetOnline(true);
    }
    QList<CHOIDev*> toGo = devs;
    m_registry.UpdateOnlineFlags({}, toGo, QDeadlineTimer(QDeadlineTimer::Forever));
    const auto connectedCount = [&devs] {
        return int(std::count_if(devs.cbegin(), devs.cend(), IsConnected));
    };
    QCOMPARE(connectedCount(), 120);
    Turn();
    QCOMPARE(connectedCount(), 70);
    m_registry.SetOnline(devs.last(), true);
    Turn();
    QCOMPARE(connectedCount(), 20);
    Turn();
    QCOMPARE(connectedCount(), 1);
    QVERIFY(IsConnected(devs.last()));
    Turn();
    QCOMPARE(connectedCount(), 1);
}

HOI_TEST_GUILESS_MAIN(TestDevRegistry)
#include "tst_devregistry.moc"
