// Discovery without the network: what an answer datagram says, and which local addresses a probe round
// uses. Searches themselves run against the simulator in the sandbox.
#include "hoicomm/devicesearcher.h"
#include "testmain.h"

#include <QtTest>

using EntryLists = QList<QList<QNetworkAddressEntry>>;
// Checks two functions against tables of rows: ParseSearchAnswer, which cuts a status and a host
// name out of a datagram, and SelectProbeEntries, which picks addresses from one list of entries
// per interface. Datagram and Entry build the input in memory, so no socket is needed. Qt Test
// runs each test slot once per row of its _data partner. The list type is registered as a
// meta-type because probeEntries_data stores it in a column and probeEntries fetches it back.
Q_DECLARE_METATYPE(EntryLists)

namespace {
// Lays out 8 leading bytes, a status field of 32 bytes padded with zeros, and the host name from
// offset 40 to the end. No zero byte is added after the host name; a row that wants one passes it
// in.
QByteArray Datagram(const QByteArray& status, const QByteArray& hostName)
{
    QByteArray datagram(8, '\x5A');
    // The last argument cuts a longer status to 32 bytes, so the host name starts at offset 40
    // whatever the status is.
    datagram += status.leftJustified(32, '\0', true);
    return datagram + hostName;
}

QNetworkAddressEntry Entry(const QString& strIp, int nPrefixLength)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(strIp));
    entry.setPrefixLength(nPrefixLength);
    // IPv6 has no broadcast address, so only IPv4 entries get one.
    if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 nMask = nPrefixLength == 0 ? 0 : ~quint32(0) << (32 - nPrefixLength);
        entry.setBroadcast(QHostAddress(entry.ip().toIPv4Address() | ~nMask));
    }
    return entry;
}
} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void parseAnswer_data();
    void parseAnswer();
    void probeEntries_data();
    void probeEntries();
};

void TestDiscovery::parseAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("hostName");
    // Kept as an array of length 1, because a literal "\0" would be read as an empty C string and
    // add nothing.
    const QByteArray zero(1, '\0');
    const QByteArray host = "IPX-RX-0A1B2C";
    QTest::newRow("0 bytes") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("8 bytes") << QByteArray(8, '\x01') << QByteArray() << QByteArray();
    QTest::newRow("39 bytes, status cut at the end")
        << QByteArray(8, '\0') + QByteArray(31, 's') << QByteArray(31, 's') << QByteArray();
    QTest::newRow("40 bytes, status fills its field")
        << QByteArray(8, '\0') + QByteArray(32, 's') << QByteArray(32, 's') << QByteArray();
    QTest::newRow("host name cut at the end")
        << Datagram("online", "IPX-R") << QByteArray("online") << QByteArray("IPX-R");
    QTest::newRow("both ended by zero bytes")
        << Datagram("online", host + zero + "junk after") << QByteArray("online") << host;
    QTest::newRow("296 bytes, host name fills its field")
        << Datagram("busy", QByteArray(256, 'h')) << QByteArray("busy") << QByteArray(256, 'h');
    // Of the 1460 bytes after offset 40 only the first 256 count as the host name.
    QTest::newRow("1500 bytes") << Datagram("busy", QByteArray(1460, 'h')) << QByteArray("busy")
                                << QByteArray(256, 'h');
    // With no zero byte between the fields, the split goes by position: 32 of the 40 letters are
    // status, the other 8 host name.
    QTest::newRow("status running into the host name")
        << QByteArray(8, '\0') + QByteArray(40, 's') << QByteArray(32, 's') << QByteArray(8, 's');
    QTest::newRow("empty texts") << Datagram(QByteArray(), zero) << QByteArray() << QByteArray();
    QTest::newRow("spaces and shell characters")
        << Datagram("on line; reboot", "a b|$(rm -rf /)`id`" + zero) << QByteArray("on line; reboot")
        << QByteArray("a b|$(rm -rf /)`id`");
    // The texts are compared as raw bytes, so a conversion to Unicode on the way would show up
    // here.
    QTest::newRow("bytes above 0x7f") << Datagram("\xff\xfe", "\x80\x81-\xc3\xbc") << QByteArray("\xff\xfe")
                                      << QByteArray("\x80\x81-\xc3\xbc");
}

void TestDiscovery::parseAnswer()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, hostName);
    const T_SearchAnswer answer = ParseSearchAnswer(datagram);
    QCOMPARE(answer.strStatus, status);
    QCOMPARE(answer.strHostName, hostName);
}

void TestDiscovery::probeEntries_data()
{
    QTest::addColumn<EntryLists>("interfaces");
    QTest::addColumn<QStringList>("probed");
    QTest::newRow("no interface") << EntryLists() << QStringList();
    QTest::newRow("one address") << EntryLists{{Entry("10.0.0.5", 24)}} << QStringList{"10.0.0.5"};
    // One probe per subnet is enough on an interface, and the first address listed is the one
    // kept.
    QTest::newRow("same subnet twice on one interface")
        << EntryLists{{Entry("10.0.0.5", 24), Entry("10.0.0.6", 24)}} << QStringList{"10.0.0.5"};
    QTest::newRow("two subnets on one interface")
        << EntryLists{{Entry("10.0.0.5", 24), Entry("10.0.1.5", 24)}} << QStringList{"10.0.0.5", "10.0.1.5"};
    // Duplicates are dropped within one interface only: each interface probes its own network,
    // even if the subnet has the same numbers.
    QTest::newRow("same subnet on two interfaces")
        << EntryLists{{Entry("10.0.0.5", 24)}, {Entry("10.0.0.6", 24)}}
        << QStringList{"10.0.0.5", "10.0.0.6"};
    QTest::newRow("loopback and IPv6 skipped") << EntryLists{{Entry("127.0.0.1", 8), Entry("::1", 128)},
                                                             {Entry("fe80::1", 64), Entry("192.168.7.2", 16)}}
                                               << QStringList{"192.168.7.2"};
    QTest::newRow("order of the system kept") << EntryLists{{Entry("172.16.0.9", 12)}, {Entry("10.0.0.5", 8)}}
                                              << QStringList{"172.16.0.9", "10.0.0.5"};
}

void TestDiscovery::probeEntries()
{
    QFETCH(EntryLists, interfaces);
    QFETCH(QStringList, probed);
    QStringList addresses;
    // Collected in the order returned, so the comparison checks the order as well as the choice.
    for (const QNetworkAddressEntry& entry : SelectProbeEntries(interfaces))
        addresses << entry.ip().toString();
    QCOMPARE(addresses, probed);
}

HOI_TEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
