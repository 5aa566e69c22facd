// The device manager and the device operations against the simulated installation, inside the sandbox:
// searches, merging, identity failures, time-outs, the online check, HDCP, retries, and the exact command
// lines every operation types into a device's shell. Expected lines are written out here by hand.
#include "hoicomm/devcommands.h"
#include "hoicomm/devicesearcher.h"
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoidevmgr.h"
#include "hoiirctrl/ircodedb.h"
#include "hoiirctrl/irframe.h"
#include "hoiprod/volparam.h"
#include "testinstallation.h"
#include "testmain.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kQuad = "ZTX400-0b0000000001";     // four interfaces, prefix ast_
const QString kClassic = "ZRX150-0b0000000002";  // older API (no interface index), no video walls
const QString kAudioTx = "ZTX110-0b0000000003";  // prefix ast_, audio ports, no video settings or walls
const QString kHdcpRx = "ZRX200-0a1c01";         // named in the shipped HDCP list
const QString kAlien = "ZTX100-0b0000000005";    // answers discovery with a host name of no model
const QString kImpostor = "ZRX300-0b0000000006"; // gives a wrong identity answer
const QString kSlow = "ZRX500-0b0000000007";     // stops prompting after the fifth command
const QString kPlain = "ZRX200-0b0000000008";
const QString kSpare = "ZRX200-0b0000000009"; // offline unless a case brings it up
// Answers every probe under kPlain's host name, from its own address, and journals whatever reaches its
// telnet port; only in the installation of a case that asks for it.
const QString kSpoofer = "spoofer-0b000000000a";

const QString kQuadAddr = "10.77.2.1";
const QString kPlainAddr = "10.77.2.8";
const QString kSpareAddr = "10.77.2.9";

constexpr int kRetryMs = 500;
constexpr int kReplyTimeoutMs = 3000; // long enough for a busy machine, short enough for the slow device
constexpr int kSearchMs = 30000;

// A discovery answer as a device sends it.
QByteArray Answer(const QString& strHostName)
{
    return QByteArray(8, '\0') + QByteArray("ready").leftJustified(32, '\0') + strHostName.toLatin1();
}

QStringList Names(const QList<CHOIDev*>& devs)
{
    QStringList names;
    for (const CHOIDev* pDev : devs)
        names << pDev->GetHostName();
    names.sort();
    return names;
}

// The read-back of a device: name, identity, MAC address, the seven common parameters; the rest is
// given by the caller.
QStringList ReadBackHead(const QString& strParam)
{
    QStringList lines{strParam + " name", "<identity>", QString(strParam).replace(" g ", " r ") + " ethaddr"};
    for (const char* szName :
         {"ip_mode", "netmask", "multicast_ip", "ch_select", "scene", "s_row_count", "s_col_count"})
        lines << strParam + " " + szName;
    return lines;
}
} // namespace

class TestDevMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void userSearchOfMixedInstallation();
    void readBackCommandLines_data();
    void readBackCommandLines();
    void knownDevicesFoundAgain();
    void encoderInterfacesKept_data();
    void encoderInterfacesKept();
    void answersAtRegisteredAddress_data();
    void answersAtRegisteredAddress();
    void floodFromOneAddress_data();
    void floodFromOneAddress();
    void spooferGetsNothing_data();
    void spooferGetsNothing();
    void identityFailureWhileDiscovering();
    void identityFailureOutsideSearch();
    void managerGoneWhileUpdating();
    void onlineCheckIsSilent();
    void silentDeviceLosesItsConnection();
    void hdcpWrittenOnce();
    void retriesThenConnectTimeout();
    void queueFailsOnceThenSucceeds();
    void operationCommandLines();
    void cecCompletesOnce();
    void infraredKeys();

private:
    // Starts the simulator on the installation, without the devices named in drop and with the given
    // devices' fields replaced.
    void StartSim(const QStringList& drop = {}, const QMap<QString, QJsonObject>& changes = {});
    bool Search(bool bRestore = false);
    CHOIDev* Dev(const QString& strHostName) const { return m_pMgr->FindDevByHostName(strHostName); }
    // Puts a device into the registry as a project file does.
    CHOIDev* Register(const QString& strHostName, const QString& strIpAddr);
    QList<CHOIDev*> DevsAt(const QString& strIpAddr) const;
    // Sends discovery answers to the console from one of the sandbox's device addresses, as anything on
    // the network could, and waits until the manager's searcher has taken them in.
    void SendAnswers(const QString& strFrom, const QStringList& hostNames);
    QStringList Commands(const QString& strHost);
    bool WaitCompleted(CHOIDev* pDev, QList<E_CommResult>* pResults, int nTimeoutMs = kSearchMs);
    QJsonObject Control(const QJsonObject& request) { return m_pSim->Control(request); }

    CTestInstallation m_installation;
    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    QStringList m_log;
};

void TestDevMgr::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    QVERIFY(m_installation.Load(HOI_DEVMGR_TEST_CONFIG));
}

void TestDevMgr::init()
{
    m_log.clear();
    m_pMgr = std::make_unique<CHOIDevMgr>();
    m_pMgr->DevFactory().Options().nConnectRetryMs = kRetryMs;
    m_pMgr->DevFactory().Options().nReplyTimeoutMs = kReplyTimeoutMs;
    QVERIFY(m_pMgr->LoadProducts());
    QVERIFY(m_pMgr->LoadHdcpList());
    connect(m_pMgr.get(), &CHOIDevMgr::OnProgressLog, this, [this](const QString& strLine) {
        m_log << strLine.section(" - ", 1); // without the time stamp
    });
}

void TestDevMgr::cleanup()
{
    m_pMgr.reset();
    if (m_pSim)
        m_pSim->Stop();
    m_pSim.reset();
}

void TestDevMgr::StartSim(const QStringList& drop, const QMap<QString, QJsonObject>& changes)
{
    QMap<QString, QJsonObject> all = changes;
    if (!all.value(kSpare).contains("faults"))
        all[kSpare].insert("faults", QJsonObject{{"offline", true}});
    QStringList dropped = drop;
    if (!changes.contains(kSpoofer))
        dropped << kSpoofer;
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_installation.Start(*m_pSim, dropped, all, &strError), qPrintable(strError));
}

bool TestDevMgr::Search(bool bRestore)
{
    QSignalSpy stopSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    return m_pMgr->StartSearch(bRestore) && stopSpy.wait(kSearchMs);
}

QStringList TestDevMgr::Commands(const QString& strHost)
{
    QStringList lines = m_pSim->Journal().Fields(strHost, "command", "text");
    static const QRegularExpression reIdentity("^(\\w*)param_GetID \\d+$");
    for (QString& strLine : lines) {
        if (reIdentity.match(strLine).hasMatch())
            strLine = "<identity>";
    }
    return lines;
}

CHOIDev* TestDevMgr::Register(const QString& strHostName, const QString& strIpAddr)
{
    CHOIDev* pDev = m_pMgr->DevFactory().MakeDeviceByHostName(strHostName);
    pDev->SetIpAddr(strIpAddr);
    m_pMgr->AddImportedDevice(pDev);
    return pDev;
}

QList<CHOIDev*> TestDevMgr::DevsAt(const QString& strIpAddr) const
{
    QList<CHOIDev*> devs;
    for (int i = 0; i < m_pMgr->DevCount(); ++i) {
        if (m_pMgr->DevAt(i)->GetIpAddr() == strIpAddr)
            devs << m_pMgr->DevAt(i);
    }
    return devs;
}

void TestDevMgr::SendAnswers(const QString& strFrom, const QStringList& hostNames)
{
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(strFrom), 0));
    QSet<QByteArray> names;
    for (const QString& strHost : hostNames)
        names.insert(strHost.toLatin1());
    QSignalSpy foundSpy(m_pMgr->GetSearcher(), &QDeviceSearcher::OnFoundDevice);
    const auto nTakenIn = [&foundSpy, &names] {
        return std::count_if(foundSpy.cbegin(), foundSpy.cend(), [&names](const QList<QVariant>& args) {
            return names.contains(args.at(2).toByteArray());
        });
    };
    // In batches that the receive buffer holds.
    constexpr int kBatch = 50;
    for (int nSent = 0; nSent < hostNames.size();) {
        const int nEnd = qMin(nSent + kBatch, int(hostNames.size()));
        for (; nSent < nEnd; ++nSent) {
            const QByteArray datagram = Answer(hostNames.at(nSent));
            QCOMPARE(sender.writeDatagram(datagram, CSandboxEnv::ConsoleAddress(), 3334),
                     qint64(datagram.size()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(nTakenIn(), std::ptrdiff_t(nSent), kMediumMs);
    }
}

bool TestDevMgr::WaitCompleted(CHOIDev* pDev, QList<E_CommResult>* pResults, int nTimeoutMs)
{
    QSignalSpy spy(pDev, &CHOIDev::OnCmdCompleted);
    if (!spy.wait(nTimeoutMs))
        return false;
    for (const QList<QVariant>& args : qAsConst(spy)) {
        if (args.at(1).value<E_ControlObject>() == E_CO_COMMAND)
            pResults->append(args.at(2).value<E_CommResult>());
    }
    return true;
}

void TestDevMgr::userSearchOfMixedInstallation()
{
    StartSim();
    QSignalSpy progressSpy(m_pMgr.get(), &CHOIDevMgr::OnProgressNotify);
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    QSignalSpy stopSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    QVERIFY(m_pMgr->StartSearch(false));
    QVERIFY(!m_pMgr->StartSearch(false));
    QVERIFY(stopSpy.wait(kSearchMs));

    // Four devices for the four-interface encoder, then the classic RX, the audio TX, the HDCP RX, the
    // slow RX and the plain RX; the alien and the impostor are not listed.
    QCOMPARE(stopSpy.count(), 1);
    QCOMPARE(stopSpy.at(0).at(0).toInt(), 9);
    QCOMPARE(stopSpy.at(0).at(1).toBool(), false);
    QCOMPARE(m_pMgr->DevCount(), 9);
    for (int i = 1; i <= 4; ++i) {
        const CHOIDev* pDev = Dev(QString("%1:%2").arg(kQuad).arg(i));
        QVERIFY2(pDev, qPrintable(QString::number(i)));
        QCOMPARE(pDev->GetIfIndex(), i);
        QCOMPARE(pDev->GetIpAddr(), QString("10.77.2.1"));
    }
    QVERIFY(!Dev(kImpostor));
    QVERIFY(!Dev(kAlien));
    QVERIFY(m_log.contains("Unkown Device type, device host name is 'QQX999-0b0000000005'."));
    QVERIFY(m_log.contains("Device('Zorvik RX-300 Multiview-0b0000000006') fails to be verified."));
    QVERIFY(m_log.contains("Device('Zorvik RX-500 Wall-0b0000000007') fails to be updated."));
    QVERIFY(m_log.contains("Device('Lobby') is updated."));
    QVERIFY(Dev(kSlow)->IsOnline());
    QCOMPARE(m_log.first(), QString("Search start..."));
    QCOMPARE(m_log.last(), QString("The search is complete."));
    QVERIFY(m_log.contains("All devices are updated."));

    // Values the simulator holds arrive in the registry.
    const CHOIDev* pClassic = Dev(kClassic);
    QCOMPARE(pClassic->GetAlias(), QString("Lobby"));
    QCOMPARE(pClassic->GetIpMode(), CHOIDev::E_IM_STATIC);
    QCOMPARE(pClassic->GetEthAddr(), QString("02:0b:00:00:00:02"));
    QVERIFY(pClassic->IsVerified());
    QCOMPARE(Dev(kHdcpRx)->GetSinkInfo(), QString("ZRV"));

    // Every listed device was announced once.
    QSet<CHOIDev*> added;
    for (const QList<QVariant>& args : qAsConst(notifySpy)) {
        if (args.at(1).value<E_DeviceNotify>() == E_DN_ADDED)
            added.insert(args.at(0).value<CHOIDev*>());
    }
    QCOMPARE(added.size(), 9);

    // Progress: 0, the three broadcasts, the update from 50 on, then idle at 100.
    QList<int> progress;
    for (const QList<QVariant>& args : qAsConst(progressSpy))
        progress << args.at(1).toInt();
    QCOMPARE(progress.mid(0, 4), (QList<int>{0, 16, 33, 50}));
    QCOMPARE(progressSpy.last().at(0).value<E_ProgressNotify>(), E_PN_IDLE);
    QCOMPARE(progress.last(), 100);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
}

void TestDevMgr::readBackCommandLines_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("lines");
    // The older API leaves the interface index out: two spaces in a row.
    QStringList classic = ReadBackHead("param g ");
    classic << "get vi"
            << "get fvo"
            << "param g  s_row"
            << "param g  s_col"
            << "cat /sys/devices/platform/display/monitor_info";
    QTest::newRow("RX without video walls") << kClassic << classic;
    QStringList audio = ReadBackHead("ast_param g 1");
    for (const char* szKey :
         {"--line-in=1", "--line-in=2", "--line-in=3", "--line-in=4", "--line-out=1", "--mic=0", "--mic=1"})
        audio << QString("ast_config --show %1").arg(szKey);
    audio << "cat /sys/devices/platform/display/monitor_info";
    QTest::newRow("TX with audio ports") << kAudioTx << audio;
}

void TestDevMgr::readBackCommandLines()
{
    QFETCH(QString, host);
    QFETCH(QStringList, lines);
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    QCOMPARE(Commands(host), lines);
}

void TestDevMgr::knownDevicesFoundAgain()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pPlain = Dev(kPlain);
    CHOIDev* pClassic = Dev(kClassic);
    QVERIFY(pPlain && pClassic);
    const int nCount = m_pMgr->DevCount();

    // The plain RX moves to the spare address; the classic RX keeps its address under a new host name.
    m_pSim->Stop();
    StartSim({kSlow, kImpostor, kSpare}, {{kPlain, QJsonObject{{"address", "10.77.2.9"}}},
                                          {kClassic, QJsonObject{{"host_name", "ZRX150-0b00000000f2"}}}});
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    QVERIFY(Search());
    QCOMPARE(m_pMgr->DevCount(), nCount);
    QCOMPARE(Dev(kPlain), pPlain);
    QCOMPARE(pPlain->GetIpAddr(), QString("10.77.2.9"));
    QCOMPARE(Dev("ZRX150-0b00000000f2"), pClassic);
    QCOMPARE(pClassic->GetHostNameId(), QString("0b00000000f2"));
    // The look-ups follow: nothing under the old host name, id or address.
    QVERIFY(!Dev(kClassic));
    QCOMPARE(m_pMgr->FindDevByHostNameId("0b00000000f2"), pClassic);
    QVERIFY(!m_pMgr->FindDevByHostNameId("0b0000000002"));
    QCOMPARE(m_pMgr->FindDevByIp(kSpareAddr), pPlain);
    QVERIFY(!m_pMgr->FindDevByIp(kPlainAddr));
    for (const QList<QVariant>& args : qAsConst(notifySpy))
        QVERIFY(args.at(1).value<E_DeviceNotify>() != E_DN_ADDED);
}

// Each interface of a four-input encoder stays a device of its own, whatever the registry held for its
// address: a registered device is claimed by one interface at most.
void TestDevMgr::encoderInterfacesKept_data()
{
    QTest::addColumn<QStringList>("registered");
    QTest::newRow("registered without interfaces") << QStringList{kQuad};
    QTest::newRow("one interface registered") << QStringList{kQuad + ":3"};
    QTest::newRow("registered under another id")
        << QStringList{"ZTX400-0b00000000aa:1", "ZTX400-0b00000000aa:2"};
    QTest::newRow("all interfaces registered")
        << QStringList{kQuad + ":1", kQuad + ":2", kQuad + ":3", kQuad + ":4"};
}

void TestDevMgr::encoderInterfacesKept()
{
    QFETCH(QStringList, registered);
    StartSim({kSlow, kImpostor});
    QList<QPointer<CHOIDev>> known;
    for (const QString& strHost : registered)
        known << Register(strHost, kQuadAddr);
    QVERIFY(Search());

    const QList<CHOIDev*> quad = DevsAt(kQuadAddr);
    QCOMPARE(Names(quad), (QStringList{kQuad + ":1", kQuad + ":2", kQuad + ":3", kQuad + ":4"}));
    for (const CHOIDev* pDev : quad)
        QCOMPARE(pDev->GetIfIndex(), pDev->GetHostName().right(1).toInt());
    for (int i = 0; i < known.size(); ++i) {
        QVERIFY2(known.at(i) && quad.contains(known.at(i)), qPrintable(registered.at(i)));
        if (registered.at(i).startsWith(kQuad + ":"))
            QCOMPARE(known.at(i)->GetHostName(), registered.at(i));
    }
}

// An answer under another host name from a registered device's address takes that device over only when
// the device's own name did not answer and the model is the same, in whichever order the answers come;
// the online check follows the same rule.
void TestDevMgr::answersAtRegisteredAddress_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("answersAs");  // what the registered device answers as; empty: its host name
    QTest::addColumn<QStringList>("spoofs"); // sent from its address
    QTest::addColumn<bool>("spoofFirst");    // before the device's own answer, else after it
    QTest::addColumn<bool>("online");
    QTest::addColumn<QStringList>("added"); // new entries at the address
    const QString strStranger = "ZRX200-0b00000000f8";
    const QString strOtherModel = "ZTX100-0b00000000f8";
    QTest::newRow("search, stranger before the device")
        << false << QString() << QStringList{strStranger} << true << true << QStringList();
    QTest::newRow("search, stranger after the device")
        << false << QString() << QStringList{strStranger} << false << true << QStringList();
    QTest::newRow("search, encoder after the device")
        << false << QString() << QStringList{"ZTX400-0b00000000f8"} << false << true << QStringList();
    QTest::newRow("search, device answers as another model")
        << false << strOtherModel << QStringList() << false << false << QStringList{strOtherModel};
    QTest::newRow("online check, stranger before the device")
        << true << QString() << QStringList{strStranger} << true << true << QStringList();
    QTest::newRow("online check, stranger after the device")
        << true << QString() << QStringList{strStranger} << false << true << QStringList();
    QTest::newRow("online check, device answers as another model")
        << true << strOtherModel << QStringList() << false << false << QStringList();
}

void TestDevMgr::answersAtRegisteredAddress()
{
    QFETCH(bool, silent);
    QFETCH(QString, answersAs);
    QFETCH(QStringList, spoofs);
    QFETCH(bool, spoofFirst);
    QFETCH(bool, online);
    QFETCH(QStringList, added);
    QJsonObject faults;
    if (!answersAs.isEmpty())
        faults.insert("answer_host_name", answersAs);
    // Held back until the stranger's answer is in.
    if (spoofFirst)
        faults.insert("no_discovery", true);
    StartSim({kSlow, kImpostor}, {{kPlain, QJsonObject{{"faults", faults}}}});
    CHOIDev* pPlain = Register(kPlain, kPlainAddr);

    QSignalSpy broadcastSpy(m_pMgr->GetSearcher(), &QDeviceSearcher::OnStartBroadcast);
    QSignalSpy foundSpy(m_pMgr->GetSearcher(), &QDeviceSearcher::OnFoundDevice);
    QSignalSpy discoveredSpy(m_pMgr.get(), &CHOIDevMgr::OnOnlineChecked);
    QSignalSpy searchSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    if (silent) {
        m_pMgr->SetOnlineCheckIntervalsMs(0, 600000);
        m_pMgr->StartOnlineCheck();
    } else {
        QVERIFY(m_pMgr->StartSearch(false));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!broadcastSpy.isEmpty(), kMediumMs);
    const QByteArray own = (answersAs.isEmpty() ? kPlain : answersAs).toLatin1();
    const auto ownAnswered = [&] {
        return std::any_of(foundSpy.cbegin(), foundSpy.cend(),
                           [&own](const QList<QVariant>& args) { return args.at(2).toByteArray() == own; });
    };
    if (spoofFirst) {
        SendAnswers(kPlainAddr, spoofs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Control({{"cmd", "faults"}, {"host", kPlain}, {"clear", true}}).value("ok").toBool());
    }
    QTRY_VERIFY_WITH_TIMEOUT(ownAnswered(), kMediumMs);
    if (!spoofFirst)
        SendAnswers(kPlainAddr, spoofs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(silent ? discoveredSpy.wait(kMediumMs) : searchSpy.wait(kSearchMs));

    QCOMPARE(Dev(kPlain), pPlain);
    QCOMPARE(pPlain->IsOnline(), online);
    QStringList expected = added + QStringList{kPlain};
    expected.sort();
    QCOMPARE(Names(DevsAt(kPlainAddr)), expected);
}

// A flood of made-up answers from one address gives no more registry entries than one device of the
// model that answered first, and one log line for the rest.
void TestDevMgr::floodFromOneAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");    // the simulated device at the address
    QTest::addColumn<bool>("registered"); // it is in the registry before the search
    QTest::addColumn<int>("sessions");    // telnet sessions it sees
    QTest::addColumn<int>("failures");    // entries that fail their identity check
    // The device's own answer wins over the flood, whenever it comes.
    QTest::newRow("address of a registered decoder") << kPlainAddr << kPlain << true << 1 << 0;
    // The spare device is off: the first made-up answer, a four-input encoder, is taken.
    QTest::newRow("address of no device") << kSpareAddr << kSpare << false << 0 << 4;
}

void TestDevMgr::floodFromOneAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(bool, registered);
    QFETCH(int, sessions);
    QFETCH(int, failures);
    StartSim({kSlow, kImpostor});
    const QList<CHOIDev*> known = registered ? QList<CHOIDev*>{Register(host, address)} : QList<CHOIDev*>();
    const QStringList models{"ZTX400", "ZRX200", "ZTX100", "ZRX300", "ZTX110"};
    QStringList spoofs;
    for (int n = 0; n < 1000; ++n)
        spoofs << models.at(n % models.size()) + "-f" + QString::number(n).rightJustified(11, '0');

    QSignalSpy stopSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    QVERIFY(m_pMgr->StartSearch(false));
    SendAnswers(address, spoofs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(stopSpy.wait(kSearchMs));

    QCOMPARE(DevsAt(address), known);
    QCOMPARE(Names(known), registered ? QStringList{host} : QStringList());
    QCOMPARE(m_log.filter("fails to be verified.").size(), failures);
    QCOMPARE(m_log.filter(QString("Answers from %1 under other host names are ignored").arg(address)).size(),
             1);
    QVERIFY(m_log.filter(QString(", IP=%1,").arg(address)).size() <= 2);
    m_pSim->Journal().Refresh();
    int nSessions = 0;
    for (const QJsonObject& e : m_pSim->Journal().Select(host, "connect"))
        nSessions += e.value("service").toString() == "telnet";
    QCOMPARE(nSessions, sessions);
}

// A spoofer that answers every probe under a registered device's host name, its answers listed before
// the device's own, gets nothing: the device stays at its address through a search or the online checks,
// its next operation logs in there, and the spoofer's address is logged once.
void TestDevMgr::spooferGetsNothing_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("search") << true;
    QTest::newRow("online checks") << false;
}

void TestDevMgr::spooferGetsNothing()
{
    QFETCH(bool, search);
    StartSim({kSlow, kImpostor}, {{kSpoofer, QJsonObject()}});
    CHOIDev* pPlain = Register(kPlain, kPlainAddr);
    if (search) {
        QVERIFY(Search());
    } else {
        QSignalSpy discoveredSpy(m_pMgr.get(), &CHOIDevMgr::OnOnlineChecked);
        m_pMgr->SetOnlineCheckIntervalsMs(0, 4000);
        m_pMgr->StartOnlineCheck();
        QTRY_VERIFY_WITH_TIMEOUT(discoveredSpy.count() >= 2, kSearchMs);
    }
    QCOMPARE(Dev(kPlain), pPlain);
    QCOMPARE(pPlain->GetIpAddr(), kPlainAddr);
    QVERIFY(pPlain->IsOnline());
    QVERIFY(pPlain->SetParam("scene", "Lobby", true));
    QList<E_CommResult> results;
    QVERIFY(WaitCompleted(pPlain, &results));
    QCOMPARE(results, QList<E_CommResult>{E_CR_SUCCEED});

    QVERIFY(Commands(kPlain).contains(CDevCommands(QString(), "1").WriteParam("scene", "Lobby")));
    m_pSim->Journal().Refresh();
    QCOMPARE(m_pSim->Journal().Select(kSpoofer, QString()), QList<QJsonObject>());
    QCOMPARE(
        m_log.filter("Answers from 10.77.2.10 under the host name 'ZRX200-0b0000000008' are ignored").size(),
        1);
}

// Discovery fills the search only when it ends: a registered device that fails its identity check
// meanwhile does not end the search early.
void TestDevMgr::identityFailureWhileDiscovering()
{
    StartSim({kSlow});
    CHOIDev* pImpostor = Register(kImpostor, "10.77.2.6");
    QSignalSpy removedSpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    QSignalSpy stopSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    QVERIFY(pImpostor->UpdateFromDev());
    QVERIFY(m_pMgr->StartSearch(false));
    QVERIFY(removedSpy.wait(kMediumMs));
    QCOMPARE(removedSpy.at(0).at(1).value<E_DeviceNotify>(), E_DN_REMOVED);
    QVERIFY(m_pMgr->GetSearcher()->IsSearching());
    QVERIFY(stopSpy.wait(kSearchMs));
    QVERIFY(!m_pMgr->GetSearcher()->IsSearching());
    QCOMPARE(stopSpy.count(), 1);
    QVERIFY(stopSpy.at(0).at(0).toInt() > 0);
}

// Outside a search a failed identity check removes the device and reports as the last discovery left
// things: after a search, the end of the search once more; after an online check that found devices,
// progress.
void TestDevMgr::identityFailureOutsideSearch()
{
    StartSim({kSlow});
    QVERIFY(Search());
    const int nFound = m_pMgr->DevCount();
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    QSignalSpy progressSpy(m_pMgr.get(), &CHOIDevMgr::OnProgressNotify);
    QSignalSpy stopSpy(m_pMgr.get(), &CHOIDevMgr::OnSearchStop);
    const auto failIdentity = [&] {
        CHOIDev* pImpostor = Register(kImpostor, "10.77.2.6");
        notifySpy.clear();
        progressSpy.clear();
        QVERIFY(pImpostor->UpdateFromDev());
        QVERIFY(notifySpy.wait(kMediumMs));
        QCOMPARE(notifySpy.last().at(1).value<E_DeviceNotify>(), E_DN_REMOVED);
        QVERIFY(!Dev(kImpostor));
    };
    failIdentity();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stopSpy.count(), 1);
    QCOMPARE(stopSpy.at(0).at(0).toInt(), nFound);
    QCOMPARE(progressSpy.last().at(0).value<E_ProgressNotify>(), E_PN_IDLE);
    QCOMPARE(m_log.last(), QString("The search is complete."));

    QSignalSpy discoveredSpy(m_pMgr.get(), &CHOIDevMgr::OnOnlineChecked);
    m_pMgr->SetOnlineCheckIntervalsMs(0, 600000);
    m_pMgr->StartOnlineCheck();
    QVERIFY(discoveredSpy.wait(kMediumMs));
    failIdentity();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stopSpy.count(), 1);
    QCOMPARE(progressSpy.size(), 1);
    QCOMPARE(progressSpy.at(0).at(0).value<E_ProgressNotify>(), E_PN_DEVICE);
    QCOMPARE(progressSpy.at(0).at(1).toInt(), 50);
}

// The new devices a search has found but not listed yet go with the manager, once.
void TestDevMgr::managerGoneWhileUpdating()
{
    // The slow device keeps the search updating until its reply time-out.
    StartSim({kImpostor});
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    QVERIFY(m_pMgr->StartSearch(false));
    QVERIFY(notifySpy.wait(kSearchMs));
    QCOMPARE(notifySpy.at(0).at(1).value<E_DeviceNotify>(), E_DN_ADDED);
    QVERIFY(m_pMgr->IsSearching());
    QVERIFY(!Dev(kSlow));
    m_pMgr.reset();
}

void TestDevMgr::onlineCheckIsSilent()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pPlain = Dev(kPlain);
    QVERIFY(pPlain->IsOnline());
    const int nCount = m_pMgr->DevCount();

    QVERIFY(Control({{"cmd", "faults"}, {"host", kPlain}, {"set", QJsonObject{{"offline", true}}}})
                .value("ok")
                .toBool());
    QVERIFY(Control({{"cmd", "faults"}, {"host", kSpare}, {"clear", true}}).value("ok").toBool());
    m_log.clear();
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    QSignalSpy broadcastSpy(m_pMgr->GetSearcher(), &QDeviceSearcher::OnStop);
    m_pMgr->SetOnlineCheckIntervalsMs(10, 4000);
    m_pMgr->StartOnlineCheck();
    QVERIFY(notifySpy.wait(kMediumMs));
    QCOMPARE(notifySpy.count(), 1);
    QCOMPARE(notifySpy.at(0).at(0).value<CHOIDev*>(), pPlain);
    QCOMPARE(notifySpy.at(0).at(1).value<E_DeviceNotify>(), E_DN_ONLINE_CHANGED);
    QVERIFY(!pPlain->IsOnline());
    QTRY_VERIFY_WITH_TIMEOUT(broadcastSpy.count() >= 2, kMediumMs);

    // The spare device answered but was not added, and nothing was logged but the lost connection.
    QCOMPARE(m_pMgr->DevCount(), nCount);
    QVERIFY(!Dev(kSpare));
    for (const QString& strLine : qAsConst(m_log))
        QVERIFY2(strLine.endsWith("disconnected."), qPrintable(strLine));
    QVERIFY(!m_pMgr->IsSearching());
}

// A device that stops answering discovery while its connection stays up is cut off by the console.
void TestDevMgr::silentDeviceLosesItsConnection()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pPlain = Dev(kPlain);
    QVERIFY(pPlain->GetComm() && pPlain->GetComm()->IsConnected());

    QVERIFY(Control({{"cmd", "faults"}, {"host", kPlain}, {"set", QJsonObject{{"no_discovery", true}}}})
                .value("ok")
                .toBool());
    QSignalSpy notifySpy(m_pMgr.get(), &CHOIDevMgr::OnDeviceNotify);
    m_pMgr->SetOnlineCheckIntervalsMs(10, 4000);
    m_pMgr->StartOnlineCheck();
    QVERIFY(notifySpy.wait(kMediumMs));
    QVERIFY(!pPlain->IsOnline());
    QTRY_VERIFY_WITH_TIMEOUT(!pPlain->GetComm()->IsConnected(), kMediumMs);
}

void TestDevMgr::hdcpWrittenOnce()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    QVERIFY(Dev(kHdcpRx)->IsHdcpApplied());
    QVERIFY(Search());
    const QByteArray hdcpLine =
        CDevCommands(QString(), "1")
            .WriteConfig(CDevCommands::VideoConfig(T_ProdIdInfo::E_OPT_HDCP_ENABLE, true));
    QCOMPARE(Commands(kHdcpRx).count(hdcpLine), 1);
    // Devices not in the list get no HDCP setting.
    QCOMPARE(Commands(kPlain).filter("config --hdcp-enable=").size(), 0);
}

void TestDevMgr::retriesThenConnectTimeout()
{
    // An address in the console's network that nobody answers: every connect attempt hangs.
    const std::unique_ptr<CHOIDev> pDev(m_pMgr->DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false));
    CHOIDev& dev = *pDev;
    dev.SetHostName("ZRX200-0b00000000ff", true);
    dev.SetIpAddr("10.77.3.99");
    QStringList log;
    connect(&dev, &CHOIDev::OnProgressLog, this, [&log](const QString& strLine) { log << strLine; });
    QSignalSpy completedSpy(&dev, &CHOIDev::OnCmdCompleted);
    QVERIFY(dev.UpdateFromDev());
    QVERIFY(completedSpy.wait(kMediumMs));
    QVERIFY(!completedSpy.wait(2 * kRetryMs));
    QCOMPARE(completedSpy.count(), 1);
    QCOMPARE(completedSpy.at(0).at(2).value<E_CommResult>(), E_CR_CONNECT_TIMEOUT);
    const QString strName = "Zorvik RX-200-0b00000000ff";
    QCOMPARE(log, (QStringList{QString("[1]Device('%1') connecting...").arg(strName),
                               QString("Device('%1') operation time out.").arg(strName),
                               QString("[2]Device('%1') connecting...").arg(strName),
                               QString("Device('%1') operation time out.").arg(strName),
                               QString("[3]Device('%1') connecting...").arg(strName),
                               QString("Device('%1') operation time out.").arg(strName)}));
    QCOMPARE(dev.GetComm()->SendQueueCount(), 0);
}

void TestDevMgr::queueFailsOnceThenSucceeds()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pDev = Dev(kPlain);
    pDev->CloseChannel();
    QVERIFY(Control({{"cmd", "faults"}, {"host", kPlain}, {"set", QJsonObject{{"close_after", 3}}}})
                .value("ok")
                .toBool());
    QVERIFY(pDev->ConnectToDev());
    for (const char* szEvent : {"e_a", "e_b", "e_c", "e_d"})
        QVERIFY(pDev->SendEvent(szEvent));
    QList<E_CommResult> results;
    QVERIFY(WaitCompleted(pDev, &results));
    QCOMPARE(results, QList<E_CommResult>{E_CR_SUCCEED});

    QStringList events = m_pSim->Journal().Fields(kPlain, "event", "event");
    events.erase(std::unique(events.begin(), events.end()), events.end());
    QCOMPARE(events, (QStringList{"e_a", "e_b", "e_c", "e_d"}));
}

void TestDevMgr::operationCommandLines()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pClassic = Dev(kClassic);
    CHOIDev* pAudio = Dev(kAudioTx);
    const int nClassicBefore = Commands(kClassic).size();
    const int nAudioBefore = Commands(kAudioTx).size();

    QVERIFY(pClassic->SendSerialMsg("PWR ON", false, CHOIDev::BAUD115200, 7, CHOIDev::PAR_EVEN, 2));
    QVERIFY(
        pClassic->SendSerialMsg("x\"; reboot; echo \"$(id) `id` \\", true, 9600, 8, CHOIDev::PAR_NONE, 1));
    QVERIFY(pClassic->SendCec(true));
    QVERIFY(pClassic->SendCec(false));
    QVERIFY(pClassic->SetOsd(true));
    QVERIFY(pClassic->ResetEdid());
    QVERIFY(pClassic->SetVideoInput("hdmi1", "-", "-", true));
    QVERIFY(pClassic->SetParam("scene", "Hall;reboot $(x)", true));
    pClassic->SetAlias("Hall 2");
    QVERIFY(pClassic->ApplyToDev(CHOIDev::E_IM_STATIC, "10.77.2.2", "255.255.0.0"));
    QList<E_CommResult> results;
    QVERIFY(WaitCompleted(pClassic, &results));
    QCOMPARE(results, QList<E_CommResult>{E_CR_SUCCEED});

    QCOMPARE(Commands(kClassic).mid(nClassicBefore),
             (QStringList{
                 "soip2 -f /dev/ttyS0 -b 115200-7e2 -s \"PWR ON\"",
                 "soip2 -f /dev/ttyS0 -b 9600-8n1 -r -s \"x\\\"; reboot; echo \\\"\\$(id) \\`id\\` \\\\\"",
                 "e e_cec_one_touch_play", "e e_cec_system_standby", "osd_on.sh  462929",
                 "cat /sys/devices/platform/display/default_edid_hdmi > "
                 "/sys/devices/platform/videoip/eeprom_content",
                 "set -vi hdmi1:-:-", "param s  scene Hall%3Breboot%20%24%28x%29", "param s  name Hall%202",
                 "param s  ip_mode static", "param s  ipaddr 10.77.2.2", "param s  netmask 255.255.0.0",
                 "param save "}));
    // The hostile texts arrived as text: the device did not reboot.
    m_pSim->Journal().Refresh();
    QVERIFY(m_pSim->Journal().Select(kClassic, "reboot").isEmpty());

    T_VolParam volume;
    volume.nMask = T_VolParam::E_VM_GAIN | T_VolParam::E_VM_MUTE;
    volume.nGain = 12;
    QVERIFY(pAudio->SetVolParam(1, 0, volume, true));
    QVERIFY(pAudio->SetVideoParam(13, false, false));
    QVERIFY(pAudio->SetVideoParam(14, true, false));
    QVERIFY(pAudio->SetVideoInput("hdmi1", "-", "-", false));
    results.clear();
    QVERIFY(WaitCompleted(pAudio, &results));
    QCOMPARE(results, QList<E_CommResult>{E_CR_SUCCEED});
    QCOMPARE(Commands(kAudioTx).mid(nAudioBefore),
             (QStringList{"ast_config --line-in=1 --gain=12 --mute=n", "ast_config --suppressor-fix=n",
                          "ast_config --suppressor-reset", "ast_set -vi 1 0b0000000003:hdmi1:-:-"}));

    // Reset to defaults ends in a reboot: the device drops the connection.
    const int nBeforeReset = Commands(kClassic).size();
    QVERIFY(pClassic->ResetDefault());
    results.clear();
    QVERIFY(WaitCompleted(pClassic, &results));
    QCOMPARE(Commands(kClassic).mid(nBeforeReset).mid(0, 2),
             (QStringList{CDevCommands::kResetToDefaultLine, CDevCommands::kRebootLine}));
}

// A CEC command is one line, so its replies cut in pieces end the operation once, after its prompt.
void TestDevMgr::cecCompletesOnce()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pDev = Dev(kPlain);
    const int nBefore = Commands(kPlain).size();
    QVERIFY(Control({{"cmd", "faults"}, {"host", kPlain}, {"set", QJsonObject{{"cut_replies", 4}}}})
                .value("ok")
                .toBool());
    QSignalSpy completedSpy(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->SendCec(true));
    QVERIFY(completedSpy.wait(kMediumMs));
    QVERIFY(!completedSpy.wait(1000));
    QCOMPARE(completedSpy.count(), 1);
    QCOMPARE(completedSpy.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
    QCOMPARE(Commands(kPlain).mid(nBefore), QStringList{"e e_cec_one_touch_play"});
}

void TestDevMgr::infraredKeys()
{
    StartSim({kSlow, kImpostor});
    QVERIFY(Search());
    CHOIDev* pDev = Dev(kPlain);
    CIrCodeDb db;
    QByteArray power;
    QByteArray mute;
    QVERIFY(BuildIrFrame(db, "Velmora_TV_LX40", "Power", power));
    QVERIFY(BuildIrFrame(db, "Velmora_TV_LX40", "Mute", mute));
    QSignalSpy completedSpy(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->SendIrKey(&db, "Velmora_TV_LX40", "Power"));
    QVERIFY(pDev->SendIrKey(&db, "Velmora_TV_LX40", "Mute"));
    QVERIFY(!pDev->SendIrKey(&db, "Velmora_TV_LX40", "NoSuchKey"));
    QVERIFY(completedSpy.wait(kMediumMs));
    QCOMPARE(completedSpy.at(0).at(1).value<E_ControlObject>(), E_CO_IR);
    QCOMPARE(completedSpy.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);
    QVERIFY(m_pSim->Journal().WaitFor(kPlain, "ir_frame", kMediumMs, [&](const QJsonObject& e) {
        return e.value("hex").toString() == QString::fromLatin1(mute.toHex());
    }));
    const QList<QJsonObject> frames = m_pSim->Journal().Select(kPlain, "ir_frame");
    QCOMPARE(Fields(frames, "hex"),
             (QStringList{QString::fromLatin1(power.toHex()), QString::fromLatin1(mute.toHex())}));
    for (const QJsonObject& frame : frames)
        QVERIFY(frame.value("valid").toBool());
}

HOI_TEST_GUILESS_MAIN(TestDevMgr)
#include "tst_devmgr.moc"
