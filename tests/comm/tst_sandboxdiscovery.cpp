// Discovery against the simulated devices, over the sandbox's veth link: what a search finds, how its
// rounds run, and what it makes of anything else that sends to the answer port.
#include "hoicomm/devicesearcher.h"
#include "simfixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QMultiMap>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
using HoiTest::CSandboxEnv;
using HoiTest::kMediumMs;

constexpr quint16 kAnswerPort = 3334;
const QString kRx = "ZRX200-0a0000000001";
// The answers one search reports: five devices, and a sixth that answers under the first one's host name
// from its own address.
constexpr int kAnswers = 6;

// What one search reported: host name to (address, status).
QMultiMap<QByteArray, QPair<QByteArray, QByteArray>> Found(const QSignalSpy& found)
{
    QMultiMap<QByteArray, QPair<QByteArray, QByteArray>> hosts;
    for (const QList<QVariant>& args : found)
        hosts.insert(args.at(2).toByteArray(), {args.at(1).toByteArray(), args.at(3).toByteArray()});
    return hosts;
}

QByteArray Datagram(const QByteArray& status, const QByteArray& hostName)
{
    return QByteArray(8, '\1') + status.leftJustified(32, '\0', true) + hostName;
}

class CSearchSpies
{
public:
    explicit CSearchSpies(QDeviceSearcher& searcher)
        : broadcasts(&searcher, &QDeviceSearcher::OnStartBroadcast),
          found(&searcher, &QDeviceSearcher::OnFoundDevice), stops(&searcher, &QDeviceSearcher::OnStop)
    {
    }
    void Clear()
    {
        broadcasts.clear();
        found.clear();
        stops.clear();
    }
    QSignalSpy broadcasts;
    QSignalSpy found;
    QSignalSpy stops;
};
} // namespace

class TestSandboxDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchFindsEachDeviceOnce();
    void searchesStartAfresh();
    void foreignDatagrams();
    void floodStaysBounded();
    void stopWhileAnswersWait();

private:
    std::unique_ptr<HoiTest::CSimProcess> m_pSim;
};

void TestSandboxDiscovery::initTestCase()
{
    // Probes go to every local network: outside the sandbox they would reach real devices.
    if (!CSandboxEnv::IsInside())
        QSKIP("sends discovery probes: runs only through scripts/sandbox (ctest does)");
    m_pSim = std::make_unique<HoiTest::CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), CSandboxEnv::Config(), {}, &strError),
             qPrintable(strError));
}

void TestSandboxDiscovery::cleanupTestCase()
{
    if (m_pSim)
        QCOMPARE(m_pSim->Stop(), 0);
}

// Three rounds about a second apart, every answering device once with its address and status, then OnStop.
// Anything can answer under another device's host name: each sender is reported once under it.
void TestSandboxDiscovery::searchFindsEachDeviceOnce()
{
    QDeviceSearcher searcher(3);
    CSearchSpies spies(searcher);
    QElapsedTimer clock;
    clock.start();
    searcher.StartSearch();
    QVERIFY(searcher.IsSearching());
    QCOMPARE(spies.broadcasts.count(), 1);
    QVERIFY(spies.stops.wait(kMediumMs));
    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!searcher.IsSearching());
    QCOMPARE(spies.stops.count(), 1);

    QCOMPARE(spies.broadcasts.count(), 3);
    const QString strAddresses = spies.broadcasts.at(0).at(2).toString();
    QVERIFY2(strAddresses.split(',').contains(CSandboxEnv::ConsoleAddress().toString()),
             qPrintable(strAddresses));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(spies.broadcasts.at(i).at(0).toInt(), 3);
        QCOMPARE(spies.broadcasts.at(i).at(1).toInt(), i + 1);
        QCOMPARE(spies.broadcasts.at(i).at(2).toString(), strAddresses);
    }

    QCOMPARE(spies.found.count(), kAnswers);
    for (const QList<QVariant>& args : qAsConst(spies.found))
        QCOMPARE(args.at(0).toString(), QString());
    const auto hosts = Found(spies.found);
    QCOMPARE(hosts.value("ZTX400-0a0000000002"), qMakePair(QByteArray("10.77.1.2"), QByteArray("ready")));
    QCOMPARE(hosts.value("ZRX300-0a0000000003"), qMakePair(QByteArray("10.77.1.3"), QByteArray("ready")));
    QCOMPARE(hosts.value("ZRX150-0a0000000004"), qMakePair(QByteArray("10.77.1.4"), QByteArray("ready")));
    QCOMPARE(hosts.value("ZRX200-0a0000000005"), qMakePair(QByteArray("10.77.1.5"), QByteArray("busy")));
    // Two devices answer with this name, and neither answer is lost to the other.
    auto twins = hosts.values(kRx.toUtf8());
    std::sort(twins.begin(), twins.end());
    QCOMPARE(twins, (QList<QPair<QByteArray, QByteArray>>{{"10.77.1.1", "online"}, {"10.77.1.7", "ready"}}));

    auto& journal = m_pSim->Journal();
    journal.Refresh();
    int nAnswered = 0;
    for (const QJsonObject& probe : journal.Select(QString(), "probe")) {
        if (probe.value("from").toString() == CSandboxEnv::ConsoleAddress().toString()) {
            QCOMPARE(probe.value("bytes").toInt(), 8);
            QCOMPARE(probe.value("answers").toInt(), 6);
            ++nAnswered;
        }
    }
    QCOMPARE(nAnswered, 3);
}

// A search restarted while it runs, or after StopSearch (which ends it silently), begins again at round 1
// with nothing found yet.
void TestSandboxDiscovery::searchesStartAfresh()
{
    QDeviceSearcher searcher(3);
    CSearchSpies spies(searcher);
    searcher.StartSearch();
    QTRY_COMPARE_WITH_TIMEOUT(spies.found.count(), kAnswers, kMediumMs);
    searcher.StartSearch();
    QCOMPARE(spies.broadcasts.last().at(1).toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(spies.found.count(), 2 * kAnswers, kMediumMs);
    searcher.StopSearch();
    QVERIFY(!searcher.IsSearching());

    spies.Clear();
    searcher.StartSearch();
    QVERIFY(spies.stops.wait(kMediumMs));
    QCOMPARE(spies.stops.count(), 1);
    QCOMPARE(spies.broadcasts.count(), 3);
    QCOMPARE(spies.broadcasts.at(0).at(1).toInt(), 1);
    QCOMPARE(spies.found.count(), kAnswers);
}

// Whatever reaches the answer port counts as an answer, read no further than its bytes and at most 296 of
// them; host names seen already in the search are not reported again.
void TestSandboxDiscovery::foreignDatagrams()
{
    QDeviceSearcher searcher(3);
    CSearchSpies spies(searcher);
    searcher.StartSearch();
    const QByteArray shell = "ZRX200-0a00 ; $(reboot) `id` | > & \"q\"";
    const QList<QByteArray> datagrams = {
        QByteArray(),
        QByteArray(39, 'x'),
        QByteArray(8, '\0') + QByteArray(32, 's'),
        Datagram("full", QByteArray(256, 'A')),
        Datagram("long", QByteArray(1460, 'B')),
        Datagram("on line", shell + '\0' + "rest"),
        Datagram("\xff\xfe", "\x80\x81-\xc3\xbc"),
    };
    QUdpSocket sender;
    for (const QByteArray& datagram : datagrams)
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, kAnswerPort),
                 qint64(datagram.size()));
    QVERIFY(spies.stops.wait(kMediumMs));

    QList<QPair<QByteArray, QByteArray>> foreign;
    for (const QList<QVariant>& args : qAsConst(spies.found)) {
        if (args.at(1).toByteArray() == "127.0.0.1")
            foreign.append({args.at(2).toByteArray(), args.at(3).toByteArray()});
    }
    const QList<QPair<QByteArray, QByteArray>> expected = {
        {QByteArray(), QByteArray()}, {QByteArray(256, 'A'), "full"},    {QByteArray(256, 'B'), "long"},
        {shell, "on line"},           {"\x80\x81-\xc3\xbc", "\xff\xfe"},
    };
    QCOMPARE(foreign, expected);
}

// A flood of made-up names is reported up to the bound of one search and no further, while the rounds
// go on.
void TestSandboxDiscovery::floodStaysBounded()
{
    QDeviceSearcher searcher(30);
    CSearchSpies spies(searcher);
    searcher.StartSearch();
    QTRY_COMPARE_WITH_TIMEOUT(spies.found.count(), kAnswers, kMediumMs);
    QUdpSocket sender;
    const int nMax = QDeviceSearcher::kMaxHostsPerSearch;
    int nSent = 0;
    while (nSent < nMax + 500) {
        for (int i = 0; i < 50; ++i, ++nSent)
            sender.writeDatagram(Datagram("flood", "FLOOD-" + QByteArray::number(nSent)),
                                 QHostAddress::LocalHost, kAnswerPort);
        const int nExpected = qMin(nMax, kAnswers + nSent);
        QTRY_COMPARE_WITH_TIMEOUT(spies.found.count(), nExpected, kMediumMs);
    }
    // A round later the last datagrams have long been read.
    const int nRounds = spies.broadcasts.count();
    QTRY_VERIFY_WITH_TIMEOUT(spies.broadcasts.count() > nRounds, kMediumMs);
    QCOMPARE(spies.found.count(), nMax);
    QVERIFY(searcher.IsSearching());
    searcher.StopSearch();
    QCOMPARE(spies.stops.count(), 0);
}

// Answers read at once are reported a slice at a time; a listener that ends the search in the middle of
// them ends their reports too, and the next search starts with none of them.
void TestSandboxDiscovery::stopWhileAnswersWait()
{
    QDeviceSearcher searcher(3);
    CSearchSpies spies(searcher);
    searcher.StartSearch();
    QTRY_COMPARE_WITH_TIMEOUT(spies.found.count(), kAnswers, kMediumMs);
    const int nStopAt = kAnswers + 10;
    connect(&searcher, &QDeviceSearcher::OnFoundDevice, this, [&] {
        if (spies.found.count() == nStopAt)
            searcher.StopSearch();
    });
    QUdpSocket sender;
    for (int i = 0; i < 2000; ++i)
        sender.writeDatagram(Datagram("queued", "QUEUED-" + QByteArray::number(i)), QHostAddress::LocalHost,
                             kAnswerPort);
    QTRY_VERIFY_WITH_TIMEOUT(!searcher.IsSearching(), kMediumMs);
    // Two more rounds' time: nothing of the stopped search comes after.
    QVERIFY(!spies.stops.wait(2 * QDeviceSearcher::kRoundIntervalMs + 500));
    QCOMPARE(spies.found.count(), nStopAt);

    spies.Clear();
    searcher.disconnect(this);
    searcher.StartSearch();
    QVERIFY(spies.stops.wait(kMediumMs));
    QCOMPARE(Found(spies.found).size(), kAnswers);
    QCOMPARE(spies.found.count(), kAnswers);
}

HOI_TEST_GUILESS_MAIN(TestSandboxDiscovery)
#include "tst_sandboxdiscovery.moc"
