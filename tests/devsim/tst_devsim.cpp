// The device simulator through raw sockets, inside the sandbox: discovery, the telnet login and shell,
// parameters across a reboot, the infrared frame check, faults switched while it runs, decoders re-routed
// by hand through the control socket, and its configuration checks. The expected bytes are written out
// here from the protocol descriptions, not taken from the simulator's code.

#include "simfixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {

// The devices of devsim_test.json.
struct T_Dev
{
    QString strHost;
    QString strAddress;
    QByteArray prefix;
    QByteArray password;
    bool bUbuntu = false;
};

const QString kRx = QStringLiteral("ZRX200-0a0000000001");     // status "online", monitor DEL, two offers
const QString kQuad = QStringLiteral("ZTX400-0a0000000002");   // prefix ast_, 4 interfaces, split offer
const QString kUbuntu = QStringLiteral("ZRX300-0a0000000003"); // prefix mv_, ubuntu shell, unknown offer
const QString kLocked = QStringLiteral("ZRX150-0a0000000004"); // password "secret", WILL ECHO only
const QString kQuiet = QStringLiteral("ZTX100-0a0000000005");  // never answers discovery
const QString kAlien = QStringLiteral("ZTX100-0a0000000006");  // answers discovery as QQX999-0a0000000006
const QString kPlain = QStringLiteral("ZRX500-0a0000000007");  // no offers; the target of run-time faults
constexpr int kAnswering = 6;

T_Dev Dev(const QString& strHost)
{
    static const QList<T_Dev> devices = {
        {kRx, QStringLiteral("10.77.1.1"), "", "", false},
        {kQuad, QStringLiteral("10.77.1.2"), "ast_", "", false},
        {kUbuntu, QStringLiteral("10.77.1.3"), "mv_", "", true},
        {kLocked, QStringLiteral("10.77.1.4"), "", "secret", false},
        {kQuiet, QStringLiteral("10.77.1.5"), "", "", false},
        {kAlien, QStringLiteral("10.77.1.6"), "", "", false},
        {kPlain, QStringLiteral("10.77.1.7"), "", "", false},
    };
    for (const T_Dev& d : devices)
        if (d.strHost == strHost)
            return d;
    return T_Dev();
}

const QHostAddress kGroup(QStringLiteral("225.1.0.0"));

// The infrared frame, built here from its description: big-endian numbers, n bytes of code.
QByteArray IrFrame(quint32 nId, quint32 nOperate, quint32 nFrequency, const QByteArray& code)
{
    const auto be32 = [](quint32 n) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>(n >> (24 - 8 * i));
        return b;
    };
    const quint32 n = static_cast<quint32>(code.size());
    QByteArray f = be32(n + 70);
    f += QByteArray::fromHex("00fd");
    f += be32(n + 61).mid(2);
    f += be32(n + 61);
    f += QByteArray::fromHex("00001e01"
                             "00000001"
                             "00000001"
                             "0000000000000000"
                             "00000008"
                             "49324300"
                             "002dedd0"
                             "00002000"
                             "0000ff02"
                             "01");
    f += be32(nId) + be32(nOperate) + be32(nFrequency) + be32(n + 4) + code;
    char nCheck = 0;
    for (int i = 8; i < f.size(); ++i)
        nCheck = static_cast<char>(nCheck ^ f.at(i));
    return f + nCheck;
}

QByteArray Flip(QByteArray b, int nAt)
{
    b[nAt] = static_cast<char>(b.at(nAt) ^ 0x01);
    return b;
}

// A telnet peer typed by hand: collects every byte the device sends, and each read separately.
class CRawTelnet : public QObject
{
public:
    CRawTelnet()
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
            QByteArray chunk = m_socket.readAll();
            if (m_bDropZeros) {
                m_nZeros += chunk.count('\0');
                chunk.replace('\0', "");
            }
            m_data += chunk;
            m_chunks.append(chunk);
        });
    }

    bool Connect(const QString& strAddress, quint16 nPort = 24)
    {
        m_socket.connectToHost(strAddress, nPort);
        WaitUntil(
            [this] {
                return m_socket.state() == QAbstractSocket::ConnectedState ||
                       m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            kMediumMs);
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    QAbstractSocket::SocketError Error() const { return m_socket.error(); }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool WaitClosed(int nMs = kMediumMs)
    {
        return WaitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, nMs);
    }

    const QByteArray& Data() const { return m_data; }
    const QList<QByteArray>& Chunks() const { return m_chunks; }
    // Drops zero bytes from what arrives, as the console does, and counts them.
    void DropZeros() { m_bDropZeros = true; }
    int Zeros() const { return m_nZeros; }
    void Clear()
    {
        m_data.clear();
        m_chunks.clear();
    }
    bool WaitFor(const std::function<bool(const QByteArray&)>& cond, int nMs = kMediumMs)
    {
        return WaitUntil([this, &cond] { return cond(m_data); }, nMs);
    }
    bool WaitEnds(const QByteArray& tail, int nMs = kMediumMs)
    {
        return WaitFor([&tail](const QByteArray& d) { return d.endsWith(tail); }, nMs);
    }
    void Write(const QByteArray& bytes) { m_socket.write(bytes); }
    void Send(const QByteArray& line) { m_socket.write(line + "\r\n"); }

    // Answers the login dialogue of the device up to the first "/ # ".
    bool Login(const T_Dev& dev)
    {
        if (!WaitEnds("login: "))
            return false;
        Send("root");
        if (!dev.password.isEmpty()) {
            if (!WaitEnds("Password: "))
                return false;
            Send(dev.password);
        }
        if (dev.bUbuntu) {
            if (!WaitEnds(":~$ "))
                return false;
            Send("sudo su");
            if (!WaitEnds("[sudo] password for ubuntu: "))
                return false;
            Send("");
        }
        return WaitEnds("/ # ");
    }

    // Types one command line; returns what the device printed between the echo and the next prompt,
    // or "<no prompt>" followed by everything received.
    QByteArray Command(const QByteArray& line, int nMs = kMediumMs)
    {
        Clear();
        Send(line);
        const QByteArray echo = line + "\r\n";
        if (!WaitFor([&echo](const QByteArray& d) { return d.startsWith(echo) && d.endsWith("/ # "); }, nMs))
            return "<no prompt>" + m_data;
        return m_data.mid(echo.size(), m_data.size() - echo.size() - 4);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_data;
    QList<QByteArray> m_chunks;
    bool m_bDropZeros = false;
    int m_nZeros = 0;
};

// Sends datagrams from the console's address to the discovery group and collects the answers.
class CProber
{
public:
    bool Open()
    {
        return m_receiver.bind(QHostAddress::AnyIPv4, 3334, QUdpSocket::ShareAddress) &&
               m_sender.bind(CSandboxEnv::ConsoleAddress(), 0);
    }
    void Send(const QByteArray& datagram) { m_sender.writeDatagram(datagram, kGroup, 3333); }
    const QList<QNetworkDatagram>& WaitAnswers(int nCount)
    {
        WaitUntil(
            [this, nCount] {
                while (m_receiver.hasPendingDatagrams())
                    m_answers.append(m_receiver.receiveDatagram());
                return m_answers.size() >= nCount;
            },
            kMediumMs);
        return m_answers;
    }
    QList<QNetworkDatagram> From(const QString& strAddress) const
    {
        QList<QNetworkDatagram> list;
        for (const QNetworkDatagram& d : m_answers)
            if (d.senderAddress() == QHostAddress(strAddress))
                list.append(d);
        return list;
    }

private:
    QUdpSocket m_receiver;
    QUdpSocket m_sender;
    QList<QNetworkDatagram> m_answers;
};

QByteArray TextAt(const QByteArray& d, int nAt)
{
    const int nEnd = d.indexOf('\0', nAt);
    return d.mid(nAt, nEnd < 0 ? -1 : nEnd - nAt);
}

QStringList Kinds(const QList<QJsonObject>& entries, const QSet<QString>& wanted)
{
    QStringList kinds;
    for (const QJsonObject& e : entries)
        if (wanted.contains(e.value(QStringLiteral("kind")).toString()))
            kinds.append(e.value(QStringLiteral("kind")).toString());
    return kinds;
}

} // namespace

class TestDevSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void discoveryAnswers_data();
    void discoveryAnswers();
    void loginAndEcho_data();
    void loginAndEcho();
    void paramsSurviveRebootOnlyWhenSaved_data();
    void paramsSurviveRebootOnlyWhenSaved();
    void shellCommands_data();
    void shellCommands();
    void infraredFrames_data();
    void infraredFrames();
    void faultsWhileRunning_data();
    void faultsWhileRunning();
    void rerouteByHand_data();
    void rerouteByHand();
    void setIsJournaled();
    void badConfiguration_data();
    void badConfiguration();
    void refusesOutsideSandbox();
    void generatedInstallation();

private:
    bool StartSim();
    CSimJournalReader& Journal() { return m_pSim->Journal(); }

    std::unique_ptr<CSimProcess> m_pSim;
    QString m_strStartError;
};

void TestDevSim::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "run this test through scripts/sandbox (ctest does)");
    QVERIFY(CSandboxEnv::ConsoleAddress().protocol() == QAbstractSocket::IPv4Protocol);
}

bool TestDevSim::StartSim()
{
    m_pSim = std::make_unique<CSimProcess>();
    return m_pSim->Start(QStringLiteral(HOI_DEVSIM_PATH), QStringLiteral(HOI_DEVSIM_TEST_CONFIG), {},
                         &m_strStartError);
}

void TestDevSim::cleanup()
{
    if (m_pSim) {
        const int nExit = m_pSim->Stop(); // SIGTERM ends it cleanly
        m_pSim.reset();
        QCOMPARE(nExit, 0);
    }
}

#define START_SIM() QVERIFY2(StartSim(), qPrintable(m_strStartError))

void TestDevSim::discoveryAnswers_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("decoder") << kRx << true << kRx.toUtf8() << QByteArray("online");
    QTest::newRow("quad encoder") << kQuad << true << kQuad.toUtf8() << QByteArray("ready");
    QTest::newRow("no answer") << kQuiet << false << QByteArray() << QByteArray();
    QTest::newRow("name of no model")
        << kAlien << true << QByteArray("QQX999-0a0000000006") << QByteArray("ready");
}

void TestDevSim::discoveryAnswers()
{
    QFETCH(QString, host);
    QFETCH(bool, answers);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, status);
    START_SIM();
    CProber prober;
    QVERIFY(prober.Open());
    // Datagrams of another size are no probes; had they been answered, their answers would come first.
    prober.Send(QByteArray(7, '\0'));
    prober.Send(QByteArray(9, '\0'));
    prober.Send(QByteArray(8, '\0'));
    QCOMPARE(prober.WaitAnswers(kAnswering).size(), kAnswering);
    QVERIFY(Journal().WaitFor(QString(), QStringLiteral("probe"), kMediumMs, [](const QJsonObject& e) {
        return e.value(QStringLiteral("answers")).toInt() == kAnswering;
    }));
    QCOMPARE(Journal().Select(QString(), QStringLiteral("probe")).size(), 3);
    QCOMPARE(prober.WaitAnswers(kAnswering).size(), kAnswering);

    const QList<QNetworkDatagram> mine = prober.From(Dev(host).strAddress);
    QCOMPARE(mine.size(), answers ? 1 : 0);
    if (!answers)
        return;
    const QByteArray d = mine.first().data();
    QCOMPARE(d.size(), 296);
    QCOMPARE(mine.first().senderPort(), 3333);
    QCOMPARE(TextAt(d, 8), status);
    QCOMPARE(d.at(8 + status.size()), '\0');
    QCOMPARE(TextAt(d, 40), name);
    QCOMPARE(d.mid(40 + name.size()), QByteArray(296 - 40 - name.size(), '\0'));
}

void TestDevSim::loginAndEcho_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QList<QByteArray>>("offers");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QStringList>("steps");
    const QByteArray ttype = QByteArray::fromHex("fffd18fffd20fffd23fffd27");
    const QByteArray sga = QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21");
    QTest::newRow("two offers, root")
        << kRx << QList<QByteArray>{ttype, sga} << false << QStringList{"user", "ok"};
    QTest::newRow("split offer") << kQuad << QList<QByteArray>{ttype} << true << QStringList{"user", "ok"};
    QTest::newRow("offer not in the table, ubuntu shell")
        << kUbuntu << QList<QByteArray>{QByteArray::fromHex("fffd18fffd1f")} << false
        << QStringList{"user", "sudo", "sudo_password", "ok"};
    QTest::newRow("password") << kLocked << QList<QByteArray>{QByteArray::fromHex("fffb01")} << false
                              << QStringList{"user", "password", "ok"};
    QTest::newRow("no offer") << kPlain << QList<QByteArray>() << false << QStringList{"user", "ok"};
}

void TestDevSim::loginAndEcho()
{
    QFETCH(QString, host);
    QFETCH(QList<QByteArray>, offers);
    QFETCH(bool, split);
    QFETCH(QStringList, steps);
    const T_Dev dev = Dev(host);
    START_SIM();
    CRawTelnet t;
    QVERIFY(t.Connect(dev.strAddress));
    QByteArray expected;
    if (!offers.isEmpty()) {
        const QByteArray first = offers.first();
        if (split) {
            QVERIFY(t.WaitFor([](const QByteArray& d) { return !d.isEmpty(); }));
            QCOMPARE(t.Chunks().first(), first.left(first.size() / 2));
        }
        QVERIFY(t.WaitFor([&first](const QByteArray& d) { return d.startsWith(first); }));
        // answered: the next offer follows at once; WON'T terminal type
        t.Write(QByteArray::fromHex("fffc18"));
        QVERIFY(Journal().WaitFor(host, QStringLiteral("telnet"), kMediumMs, [](const QJsonObject& e) {
            return e.value(QStringLiteral("hex")).toString() == QLatin1String("fffc18");
        }));
        for (const QByteArray& offer : qAsConst(offers))
            expected += offer;
    }
    QVERIFY(t.WaitEnds("login: "));
    QCOMPARE(t.Data(), expected + "login: ");
    QVERIFY(t.Login(dev));
    if (!dev.bUbuntu)
        QVERIFY(t.Data().endsWith("login: root\r\n" +
                                  QByteArray(dev.password.isEmpty() ? "" : "Password: \r\n") + "/ # "));

    const QByteArray command = dev.prefix + "param g 1 ethaddr";
    QCOMPARE(t.Command(command), QByteArray("0a:00:00:00:00:0") + host.right(1).toLatin1() + "\r\n");
    QCOMPARE(t.Command("  "), QByteArray());

    QVERIFY(Journal().WaitFor(host, QStringLiteral("command"), kMediumMs, [](const QJsonObject& e) {
        return e.value(QStringLiteral("text")).toString() == QLatin1String("  ");
    }));
    QStringList logged;
    for (const QJsonObject& e : Journal().Select(host, QStringLiteral("login")))
        logged.append(e.value(QStringLiteral("step")).toString());
    QCOMPARE(logged, steps);
    const QList<QJsonObject> commands = Journal().Select(host, QStringLiteral("command"));
    QCOMPARE(commands.size(), 2);
    QCOMPARE(commands.first().value(QStringLiteral("text")).toString(), QString::fromLatin1(command));
}

void TestDevSim::paramsSurviveRebootOnlyWhenSaved_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("decoder, interface 1") << kRx << QByteArray("1");
    QTest::newRow("quad encoder, interface 3") << kQuad << QByteArray("3");
    QTest::newRow("no interface index, password") << kLocked << QByteArray();
}

void TestDevSim::paramsSurviveRebootOnlyWhenSaved()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, index);
    const T_Dev dev = Dev(host);
    const QByteArray p = dev.prefix + "param ";
    START_SIM();
    {
        CRawTelnet t;
        QVERIFY(t.Connect(dev.strAddress));
        QVERIFY(t.Login(dev));
        QCOMPARE(t.Command(p + "s " + index + " kept A%20B 1"), QByteArray());
        QCOMPARE(t.Command(p + "save " + index), QByteArray());
        QCOMPARE(t.Command(p + "s " + index + " lost 2"), QByteArray());
        QCOMPARE(t.Command(p + "g " + index + " kept"), QByteArray("A%20B 1\r\n"));
        QCOMPARE(t.Command(p + "g " + index + " lost"), QByteArray("2\r\n"));
        // "r" reads the stored value, "g" the current one
        QCOMPARE(t.Command(p + "r " + index + " kept"), QByteArray("A%20B 1\r\n"));
        QCOMPARE(t.Command(p + "r " + index + " lost"), QByteArray("\"lost\" not defined\r\n"));
        if (index == "3")
            QCOMPARE(t.Command(p + "g 1 kept"), QByteArray("\"kept\" not defined\r\n"));

        t.Clear();
        t.Send("reboot");
        QVERIFY(t.WaitClosed());
        QVERIFY(t.Data().startsWith("reboot\r\n"));
        QVERIFY(!t.Data().endsWith("/ # "));
    }
    CRawTelnet early;
    QVERIFY(!early.Connect(dev.strAddress));
    QCOMPARE(early.Error(), QAbstractSocket::ConnectionRefusedError);

    // back after the reboot time, with the saved parameters only
    std::unique_ptr<CRawTelnet> pBack;
    QVERIFY(WaitUntil(
        [&] {
            pBack = std::make_unique<CRawTelnet>();
            return pBack->Connect(dev.strAddress);
        },
        kMediumMs));
    QVERIFY(pBack->Login(dev));
    QCOMPARE(pBack->Command(p + "g " + index + " kept"), QByteArray("A%20B 1\r\n"));
    QCOMPARE(pBack->Command(p + "g " + index + " lost"), QByteArray("\"lost\" not defined\r\n"));

    QVERIFY(Journal().WaitFor(host, QStringLiteral("boot"), kMediumMs));
    QCOMPARE(
        Kinds(Journal().Select(host, QString()), {QStringLiteral("param_write"), QStringLiteral("param_save"),
                                                  QStringLiteral("reboot"), QStringLiteral("boot")}),
        QStringList({"param_write", "param_save", "param_write", "reboot", "boot"}));
    const QList<QJsonObject> writes = Journal().Select(host, QStringLiteral("param_write"));
    QCOMPARE(writes.first().value(QStringLiteral("value")).toString(), QStringLiteral("A%20B 1"));
    QCOMPARE(writes.first().value(QStringLiteral("if")).toInt(), index.isEmpty() ? 1 : index.toInt());
}

void TestDevSim::shellCommands_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("output"); // pattern for the output of the last command
    QTest::addColumn<QString>("kind");   // journal entry the last command leaves, if any
    QTest::addColumn<QJsonObject>("fields");
    using L = QList<QByteArray>;
    const QJsonObject none;

    QTest::newRow("parameter read") << kRx << L{"param g 1 scene"} << "^Lobby\r\n$" << QString() << none;
    QTest::newRow("unknown parameter")
        << kRx << L{"param g 1 nope"} << "^\"nope\" not defined\r\n$" << QString() << none;
    QTest::newRow("empty write removes") << kRx << L{"param s 1 scene ", "param g 1 scene"}
                                         << "^\"scene\" not defined\r\n$" << QString() << none;
    QTest::newRow("prefix of another model")
        << kQuad << L{"param g 1 scene"} << "^sh: param: not found\r\n$" << QString() << none;
    QTest::newRow("no such interface")
        << kQuad << L{"ast_param g 5 scene"} << "no interface '5'" << QString() << none;
    QTest::newRow("unknown command") << kRx << L{"frobnicate --now"} << "^sh: frobnicate: not found\r\n$"
                                     << QString() << none;
    QTest::newRow("identity") << kRx << L{"param_GetID 4660"} << "^9552\r\n$"
                              << "identity" << QJsonObject{{"challenge", 4660}, {"answer", 9552}};
    QTest::newRow("identity with prefix")
        << kUbuntu << L{"mv_param_GetID 1"} << "^23099\r\n$" << QString() << none;
    QTest::newRow("option write and read") << kPlain << L{"set -vi 1 0a0000000002:hdmi1 ", "get vi"}
                                           << "^1 0a0000000002:hdmi1 \r\n$" << QString() << none;
    QTest::newRow("option write") << kPlain << L{"set -vi 1 0a0000000002:hdmi1 "} << "^$"
                                  << "option_write"
                                  << QJsonObject{{"name", "vi"}, {"value", "1 0a0000000002:hdmi1 "}};
    QTest::newRow("unknown option") << kPlain << L{"get fvo"} << "^\"fvo\" not defined\r\n$" << QString()
                                    << none;
    QTest::newRow("audio configuration")
        << kLocked << L{"config --line-in=1 --gain=9 --mute=y", "config --show --line-in=1"}
        << "^9 n 0 y\r\n$" << QString() << none;
    QTest::newRow("video configuration")
        << kLocked << L{"config --hdcp-enable=y", "config --show --hdcp-enable"} << "^y\r\n$" << QString()
        << none;
    QTest::newRow("configuration write")
        << kLocked << L{"config --enc-gop=30 --suppressor-reset"} << "^$"
        << "config_write" << QJsonObject{{"text", "--enc-gop=30 --suppressor-reset"}, {"ok", true}};
    QTest::newRow("unknown configuration")
        << kLocked << L{"config --show --mic=3"} << "^config: --mic=3: not found\r\n$" << QString() << none;
    QTest::newRow("monitor information")
        << kRx << L{"cat /sys/devices/platform/display/monitor_info"}
        << "\r\n00 ff ff ff \\| ff ff ff 00 \\| 10 ac [0-9a-f]{2} [0-9a-f]{2} \\| " << QString() << none;
    QTest::newRow("no monitor") << kPlain << L{"cat /sys/devices/platform/display/monitor_info"} << "^[^|]*$"
                                << QString() << none;
    QTest::newRow("event") << kQuad << L{"e 2 e_vw_enable_1_1_0_0"} << "^$"
                           << "event" << QJsonObject{{"if", 2}, {"event", "e_vw_enable_1_1_0_0"}};
    QTest::newRow("event without index") << kLocked << L{"e  e_reconnect"} << "^$"
                                         << "event" << QJsonObject{{"if", 1}, {"event", "e_reconnect"}};
    QTest::newRow("cec") << kRx << L{"e e_cec_system_standby"} << "^$"
                         << "cec" << QJsonObject{{"event", "e_cec_system_standby"}, {"on", false}};
    QTest::newRow("osd") << kRx << L{"osd_on.sh 1 462929"} << "^$"
                         << "osd" << QJsonObject{{"on", true}, {"if", 1}, {"arg", "462929"}};
    QTest::newRow("serial") << kRx << L{"soip2 -f /dev/ttyS0 -b 115200-7e2 -s \"say \"hi\"\""} << "^$"
                            << "serial"
                            << QJsonObject{{"port", "/dev/ttyS0"},
                                           {"settings", "115200-7e2"},
                                           {"crlf", false},
                                           {"text", "say \"hi\""},
                                           {"ok", true}};
    QTest::newRow("edid copy") << kRx
                               << L{"cat /sys/devices/platform/display/default_edid_hdmi > "
                                    "/sys/devices/platform/videoip/eeprom_content"}
                               << "^$"
                               << "edid_reset" << none;
    QTest::newRow("reset to default")
        << kLocked << L{"config --hdcp-enable=y", "reset_to_default.sh", "config --show --hdcp-enable"}
        << "^n\r\n$" << QString() << none;
}

void TestDevSim::shellCommands()
{
    QFETCH(QString, host);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, output);
    QFETCH(QString, kind);
    QFETCH(QJsonObject, fields);
    const T_Dev dev = Dev(host);
    START_SIM();
    CRawTelnet t;
    QVERIFY(t.Connect(dev.strAddress));
    QVERIFY(t.Login(dev));
    QByteArray last;
    for (const QByteArray& c : qAsConst(commands))
        last = t.Command(c);
    const QRegularExpression re(output);
    QVERIFY2(re.match(QString::fromLatin1(last)).hasMatch(), last.constData());

    QVERIFY(Journal().WaitFor(host, QStringLiteral("command"), kMediumMs, [&commands](const QJsonObject& e) {
        return e.value(QStringLiteral("text")).toString() == QString::fromLatin1(commands.last());
    }));
    if (kind.isEmpty())
        return;
    QVERIFY(Journal().WaitFor(host, kind, kMediumMs));
    const QJsonObject entry = Journal().Select(host, kind).last();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        QCOMPARE(entry.value(it.key()), it.value());
}

void TestDevSim::infraredFrames_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QList<bool>>("valid");
    QTest::addColumn<QString>("error");
    using L = QList<QByteArray>;
    const QByteArray code = QByteArray::fromHex("0102030405060708090a");
    const QByteArray good = IrFrame(7, 0x10203, 38, code);
    QTest::newRow("ten code bytes") << L{good} << false << QList<bool>{true} << QString();
    QTest::newRow("no code bytes") << L{IrFrame(1, 2, 3, QByteArray())} << false << QList<bool>{true}
                                   << QString();
    QTest::newRow("in two pieces") << L{good.left(30), good.mid(30)} << false << QList<bool>{true}
                                   << QString();
    QTest::newRow("check byte") << L{Flip(good, good.size() - 1)} << false << QList<bool>{false}
                                << QStringLiteral("check byte");
    QTest::newRow("constant bytes") << L{Flip(good, 37)} << false << QList<bool>{false}
                                    << QStringLiteral("offset 36");
    QTest::newRow("short length") << L{Flip(good, 7)} << false << QList<bool>{false}
                                  << QStringLiteral("offset 6");
    QTest::newRow("code length") << L{Flip(good, 68)} << false << QList<bool>{false}
                                 << QStringLiteral("offset 65");
    QTest::newRow("good then bad") << L{good + Flip(good, 20)} << false << QList<bool>{true, false}
                                   << QStringLiteral("offset 20");
    QTest::newRow("impossible total length") << L{QByteArray::fromHex("00000010") + good} << false
                                             << QList<bool>{false} << QStringLiteral("total length");
    QTest::newRow("closed inside a frame")
        << L{good.left(50)} << true << QList<bool>{false} << QStringLiteral("closed inside");
}

void TestDevSim::infraredFrames()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(bool, close);
    QFETCH(QList<bool>, valid);
    QFETCH(QString, error);
    START_SIM();
    QTcpSocket socket;
    socket.connectToHost(Dev(kRx).strAddress, 10000);
    QVERIFY(WaitUntil([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, kMediumMs));
    for (const QByteArray& w : qAsConst(writes)) {
        socket.write(w);
        QVERIFY(WaitUntil([&socket] { return socket.bytesToWrite() == 0; }, kMediumMs));
    }
    if (close)
        socket.disconnectFromHost();
    QVERIFY(WaitUntil(
        [&] {
            Journal().Refresh();
            return Journal().Select(kRx, QStringLiteral("ir_frame")).size() >= valid.size();
        },
        kMediumMs));
    const QList<QJsonObject> frames = Journal().Select(kRx, QStringLiteral("ir_frame"));
    QCOMPARE(frames.size(), valid.size());
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames.at(i).value(QStringLiteral("valid")).toBool(), valid.at(i));
        if (valid.at(i)) {
            QCOMPARE(frames.at(i).value(QStringLiteral("hex")).toString(),
                     QString::fromLatin1(writes.join().toHex())
                         .left(frames.at(i).value(QStringLiteral("bytes")).toInt() * 2));
            QVERIFY(frames.at(i).value(QStringLiteral("code")).toString().size() % 2 == 0);
        } else
            QVERIFY2(frames.at(i).value(QStringLiteral("error")).toString().contains(error),
                     qPrintable(frames.at(i).value(QStringLiteral("error")).toString()));
    }
    QCOMPARE(socket.bytesAvailable(), 0); // the service answers nothing
}

enum class E_Effect
{
    Refused,
    IrRefused,
    NoDiscovery,
    OtherName,
    Silent,
    WrongIdentity,
    LoginFails,
    ClosesAfterSecond,
    NoPromptAfterFirst,
    Delayed,
    DelayedWhenMatched,
    LongLine,
    ZeroBytes,
    Cut,
    Cleared,
};
Q_DECLARE_METATYPE(E_Effect)

void TestDevSim::faultsWhileRunning_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<E_Effect>("effect");
    QTest::newRow("refuse TCP") << QJsonObject{{"refuse_tcp", true}} << E_Effect::Refused;
    QTest::newRow("offline") << QJsonObject{{"offline", true}} << E_Effect::Refused;
    QTest::newRow("infrared port closed") << QJsonObject{{"ir_closed", true}} << E_Effect::IrRefused;
    QTest::newRow("no discovery") << QJsonObject{{"no_discovery", true}} << E_Effect::NoDiscovery;
    QTest::newRow("host name of no model")
        << QJsonObject{{"answer_host_name", "XYZ-1"}} << E_Effect::OtherName;
    QTest::newRow("never a prompt") << QJsonObject{{"no_prompt", true}} << E_Effect::Silent;
    QTest::newRow("wrong identity") << QJsonObject{{"wrong_identity", true}} << E_Effect::WrongIdentity;
    QTest::newRow("incorrect password") << QJsonObject{{"incorrect_password", true}} << E_Effect::LoginFails;
    QTest::newRow("close after 2") << QJsonObject{{"close_after", 2}} << E_Effect::ClosesAfterSecond;
    QTest::newRow("no prompt after 1") << QJsonObject{{"no_prompt_after", 1}} << E_Effect::NoPromptAfterFirst;
    QTest::newRow("reply delay") << QJsonObject{{"reply_delay_ms", 400}} << E_Effect::Delayed;
    QTest::newRow("reply delay of matching lines")
        << QJsonObject{{"reply_delay_ms", 400}, {"match", "^get "}} << E_Effect::DelayedWhenMatched;
    QTest::newRow("long line") << QJsonObject{{"long_line", 1500}} << E_Effect::LongLine;
    QTest::newRow("zero bytes") << QJsonObject{{"zero_bytes", true}} << E_Effect::ZeroBytes;
    QTest::newRow("cut replies") << QJsonObject{{"cut_replies", 6}} << E_Effect::Cut;
    QTest::newRow("cleared again") << QJsonObject{{"refuse_tcp", true}} << E_Effect::Cleared;
}

void TestDevSim::faultsWhileRunning()
{
    QFETCH(QJsonObject, faults);
    QFETCH(E_Effect, effect);
    const T_Dev dev = Dev(kPlain);
    START_SIM();
    const QJsonObject reply = m_pSim->Control({{"cmd", "faults"}, {"host", kPlain}, {"set", faults}});
    QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), QJsonDocument(reply).toJson().constData());
    for (auto it = faults.begin(); it != faults.end(); ++it)
        QCOMPARE(reply.value(QStringLiteral("faults")).toObject().value(it.key()), it.value());
    if (effect == E_Effect::Cleared)
        QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", kPlain}, {"clear", true}})
                    .value(QStringLiteral("ok"))
                    .toBool());

    const QByteArray normalOutput = "auto\r\n"; // "get vo"
    CRawTelnet t;
    switch (effect) {
    case E_Effect::Refused:
        QVERIFY(!t.Connect(dev.strAddress));
        QCOMPARE(t.Error(), QAbstractSocket::ConnectionRefusedError);
        return;
    case E_Effect::IrRefused: {
        QVERIFY(!t.Connect(dev.strAddress, 10000));
        QCOMPARE(t.Error(), QAbstractSocket::ConnectionRefusedError);
        CRawTelnet shell;
        QVERIFY(shell.Connect(dev.strAddress));
        return;
    }
    case E_Effect::NoDiscovery:
    case E_Effect::OtherName: {
        CProber prober;
        QVERIFY(prober.Open());
        prober.Send(QByteArray(8, '\0'));
        const int nExpected = effect == E_Effect::NoDiscovery ? kAnswering - 1 : kAnswering;
        QCOMPARE(prober.WaitAnswers(nExpected).size(), nExpected);
        QVERIFY(Journal().WaitFor(QString(), QStringLiteral("probe"), kMediumMs));
        QCOMPARE(prober.WaitAnswers(nExpected).size(), nExpected);
        const QList<QNetworkDatagram> mine = prober.From(dev.strAddress);
        QCOMPARE(mine.size(), effect == E_Effect::NoDiscovery ? 0 : 1);
        if (effect == E_Effect::OtherName)
            QCOMPARE(TextAt(mine.first().data(), 40), QByteArray("XYZ-1"));
        return;
    }
    case E_Effect::Silent:
        QVERIFY(t.Connect(dev.strAddress));
        t.Send("root");
        QVERIFY(Journal().WaitFor(kPlain, QStringLiteral("ignored"), kMediumMs));
        QVERIFY(t.Data().isEmpty());
        return;
    case E_Effect::LoginFails:
        QVERIFY(t.Connect(dev.strAddress));
        QVERIFY(t.WaitEnds("login: "));
        t.Send("root");
        QVERIFY(t.WaitEnds("incorrect password"));
        QVERIFY(!t.Data().contains("/ # "));
        return;
    default:
        break;
    }

    if (effect == E_Effect::ZeroBytes)
        t.DropZeros();
    QVERIFY(t.Connect(dev.strAddress));
    QVERIFY(t.Login(dev));
    switch (effect) {
    case E_Effect::WrongIdentity:
        // (1000 * 7) XOR 0x5A3C is 16740
        QCOMPARE(t.Command("param_GetID 1000"), QByteArray("16741\r\n"));
        break;
    case E_Effect::ClosesAfterSecond:
        QCOMPARE(t.Command("get vo"), normalOutput);
        t.Clear();
        t.Send("get vo");
        QVERIFY(t.WaitClosed());
        QCOMPARE(t.Data(), "get vo\r\n" + normalOutput);
        break;
    case E_Effect::NoPromptAfterFirst:
        t.Clear();
        t.Send("get vo");
        QVERIFY(t.WaitEnds(normalOutput));
        t.Send("get vo");
        QVERIFY(t.WaitFor([](const QByteArray& d) { return d.count("auto\r\n") == 2; }));
        QCOMPARE(t.Data(), "get vo\r\n" + normalOutput + "get vo\r\n" + normalOutput);
        break;
    case E_Effect::Delayed:
    case E_Effect::DelayedWhenMatched: {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(t.Command("param g 1 ethaddr"), QByteArray("0a:00:00:00:00:07\r\n"));
        QCOMPARE(clock.elapsed() >= 400, effect == E_Effect::Delayed);
        clock.restart();
        QCOMPARE(t.Command("get vo"), normalOutput);
        QVERIFY(clock.elapsed() >= 400);
        break;
    }
    case E_Effect::LongLine: {
        const QByteArray out = t.Command("get vo");
        QVERIFY(out.endsWith(normalOutput));
        QVERIFY(out.size() - normalOutput.size() >= 1500);
        QVERIFY(!out.left(out.size() - normalOutput.size()).contains('\n'));
        break;
    }
    case E_Effect::ZeroBytes:
        QVERIFY(t.Zeros() > 0); // already in the login dialogue
        QCOMPARE(t.Command("get vo"), normalOutput);
        break;
    case E_Effect::Cut:
        QCOMPARE(t.Command("get vo"), normalOutput);
        QVERIFY(t.Chunks().size() >= 3);
        for (const QByteArray& chunk : t.Chunks())
            QVERIFY(chunk.size() <= 6);
        break;
    case E_Effect::Cleared:
        QCOMPARE(t.Command("get vo"), normalOutput);
        break;
    default:
        QFAIL("effect without a check");
    }
}

namespace {

// What a decoder routed to a TX shows: its ch_select parameter and vi option, null for none.
struct T_Route
{
    QJsonValue chSelect;
    QJsonValue vi;
};

// The ethaddr of kAlien, where every case first routes kRx to.
const T_Route kFirstRoute{"0a0000000006", "1 0a0000000006:hdmi0 "};

// A value as a read on the shell prints it.
QByteArray Printed(const QJsonValue& value, const QByteArray& name)
{
    return value.isNull() ? '"' + name + "\" not defined\r\n" : value.toString().toUtf8() + "\r\n";
}

QJsonObject Change(const QJsonValue& old, const QJsonValue& now)
{
    return QJsonObject{{"old", old}, {"new", now}};
}

QJsonObject Reroute(const QString& strHost, const QJsonValue& tx, int nTxIf)
{
    return QJsonObject{{"cmd", "reroute"}, {"host", strHost}, {"tx", tx}, {"tx_if", nTxIf}};
}

} // namespace

Q_DECLARE_METATYPE(T_Route)

void TestDevSim::rerouteByHand_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QJsonValue>("tx");
    QTest::addColumn<int>("txIf");
    QTest::addColumn<QString>("error"); // empty: the request succeeds
    QTest::addColumn<T_Route>("route"); // what kRx shows afterwards
    QTest::newRow("another TX") << kRx << QJsonValue(kQuad) << 3 << QString()
                                << T_Route{"0a0000000002", "1 0a0000000002:hdmi2 "};
    QTest::newRow("no TX") << kRx << QJsonValue() << 1 << QString() << T_Route{};
    QTest::newRow("unknown host") << "ZRX200-0a00000000ff" << QJsonValue(kQuad) << 1
                                  << "no device \"ZRX200-0a00000000ff\"" << kFirstRoute;
    QTest::newRow("a TX as decoder") << kQuad << QJsonValue(kAlien) << 1
                                     << "device \"" + kQuad + "\" is not an RX" << kFirstRoute;
    QTest::newRow("an RX as source") << kRx << QJsonValue(kPlain) << 1 << "no TX \"" + kPlain + "\""
                                     << kFirstRoute;
    QTest::newRow("no such TX input")
        << kRx << QJsonValue(kQuad) << 5 << "device \"" + kQuad + "\" has no interface 5" << kFirstRoute;
}

void TestDevSim::rerouteByHand()
{
    QFETCH(QString, host);
    QFETCH(QJsonValue, tx);
    QFETCH(int, txIf);
    QFETCH(QString, error);
    QFETCH(T_Route, route);
    START_SIM();
    QVERIFY(m_pSim->Control(Reroute(kRx, kAlien, 1)).value("ok").toBool());
    const QJsonObject reply = m_pSim->Control(Reroute(host, tx, txIf));
    QCOMPARE(reply.value("error").toString(), error);
    QCOMPARE(reply.value("ok").toBool(), error.isEmpty());

    // read back as the console's update does; the parameter is saved as well
    CRawTelnet t;
    QVERIFY(t.Connect(Dev(kRx).strAddress));
    QVERIFY(t.Login(Dev(kRx)));
    QCOMPARE(t.Command("param g 1 ch_select"), Printed(route.chSelect, "ch_select"));
    QCOMPARE(t.Command("param r 1 ch_select"), Printed(route.chSelect, "ch_select"));
    QCOMPARE(t.Command("get vi"), Printed(route.vi, "vi"));

    QVERIFY(Journal().WaitFor(kRx, QStringLiteral("command"), kMediumMs, [](const QJsonObject& e) {
        return e.value(QStringLiteral("text")).toString() == QLatin1String("get vi");
    }));
    const QList<QJsonObject> entries = Journal().Select(kRx, QStringLiteral("reroute"));
    QCOMPARE(entries.size(), error.isEmpty() ? 2 : 1);
    if (host != kRx)
        QVERIFY(Journal().Select(host, QStringLiteral("reroute")).isEmpty());
    if (!error.isEmpty())
        return;
    const QJsonObject entry = entries.last();
    QCOMPARE(entry.value("if").toInt(), 1);
    QCOMPARE(entry.value("tx"), tx);
    QCOMPARE(entry.value("params").toObject(),
             QJsonObject({{"ch_select", Change(kFirstRoute.chSelect, route.chSelect)}}));
    QCOMPARE(entry.value("options").toObject(), QJsonObject({{"vi", Change(kFirstRoute.vi, route.vi)}}));
}

void TestDevSim::setIsJournaled()
{
    START_SIM();
    const QJsonObject request{{"cmd", "set"},
                              {"host", kPlain},
                              {"params", QJsonObject{{"scene", "Hall"}}},
                              {"save", true},
                              {"options", QJsonObject{{"vo", ""}}},
                              {"config", QJsonObject{{"--hdcp-enable", "y"}}}};
    QVERIFY(m_pSim->Control(request).value("ok").toBool());
    QVERIFY(Journal().WaitFor(kPlain, QStringLiteral("manual_set"), kMediumMs));
    const QJsonObject entry = Journal().Select(kPlain, QStringLiteral("manual_set")).last();
    QCOMPARE(entry.value("if").toInt(), 1);
    QCOMPARE(entry.value("save").toBool(), true);
    QCOMPARE(entry.value("params").toObject(), QJsonObject({{"scene", Change(QJsonValue(), "Hall")}}));
    QCOMPARE(entry.value("options").toObject(), QJsonObject({{"vo", Change("auto", QJsonValue())}}));
    QCOMPARE(entry.value("config").toObject(), QJsonObject({{"--hdcp-enable", Change(QJsonValue(), "y")}}));
}

void TestDevSim::badConfiguration_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    const QByteArray a = R"({"host_name": "A-1", "type": "rx", "address": "10.77.1.1")";
    QTest::newRow("not JSON") << QByteArray("{\"devices\": [") << "not valid JSON";
    QTest::newRow("no devices") << QByteArray("{}") << "installation: field \"devices\": missing";
    QTest::newRow("no host name") << QByteArray(R"({"devices": [{"type": "rx", "address": "10.77.1.1"}]})")
                                  << "device 1: field \"host_name\": missing";
    QTest::newRow("bad address")
        << QByteArray(R"({"devices": [{"host_name": "A-1", "type": "rx", "address": "10.77.1.300"}]})")
        << "device 1 (\"A-1\"): field \"address\": \"10.77.1.300\" is not";
    QTest::newRow("address used twice")
        << QByteArray(R"({"devices": [)" + a +
                      R"(}, {"host_name": "B-1", "type": "tx", "address": "10.77.1.1"}]})")
        << "device 2 (\"B-1\"): field \"address\": 10.77.1.1 is also used by device 1";
    QTest::newRow("misspelt field") << QByteArray(R"({"devices": [)" + a + R"(, "adress": "x"}]})")
                                    << "device 1 (\"A-1\"): field \"adress\": unknown field";
    QTest::newRow("unknown fault") << QByteArray(R"({"devices": [)" + a +
                                                 R"(, "faults": {"refuse": true}}]})")
                                   << "device 1 (\"A-1\"): field \"faults\": unknown fault \"refuse\"";
    QTest::newRow("fault value") << QByteArray(R"({"devices": [)" + a +
                                               R"(, "faults": {"close_after": "2"}}]})")
                                 << "field \"faults\": fault \"close_after\" must be a whole number";
    QTest::newRow("monitor") << QByteArray(R"({"devices": [)" + a + R"(, "monitor": "dell"}]})")
                             << "field \"monitor\": must be three capital letters";
    QTest::newRow("negotiation") << QByteArray(R"({"devices": [)" + a +
                                               R"(, "negotiation": ["ttype", "hex:ff0"]}]})")
                                 << "field \"negotiation\": \"hex:ff0\" is neither";
    QTest::newRow("audio record") << QByteArray(R"({"devices": [)" + a +
                                                R"(, "config": {"--mic=1": "12 y"}}]})")
                                  << "value of \"--mic=1\" must be four fields";
    QTest::newRow("interface") << QByteArray(R"({"devices": [)" + a + R"(, "interface_params": {"2": {}}}]})")
                               << "field \"interface_params\": \"2\" must be an interface number from 1 to 1";
    QTest::newRow("type")
        << QByteArray(R"({"devices": [{"host_name": "A-1", "type": "TX", "address": "10.77.1.1"}]})")
        << "field \"type\": must be \"tx\" or \"rx\"";
}

void TestDevSim::badConfiguration()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString strPath = WriteTempFile(dir, QStringLiteral("inst.json"), json);
    QProcess process;
    process.start(QStringLiteral(HOI_DEVSIM_PATH),
                  {QStringLiteral("--check"), QStringLiteral("--config"), strPath});
    QVERIFY(WaitUntil([&process] { return process.state() == QProcess::NotRunning; }, kMediumMs));
    const QString strError = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(strError.startsWith(QStringLiteral("hoi-devsim: ") + strPath + QStringLiteral(": ")),
             qPrintable(strError));
    QVERIFY2(strError.contains(message), qPrintable(strError));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void TestDevSim::refusesOutsideSandbox()
{
    for (const QString& strNetNs : {QString(), QStringLiteral("net:[1]")}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("HOI_SANDBOX_NETNS"));
        if (!strNetNs.isEmpty())
            env.insert(QStringLiteral("HOI_SANDBOX_NETNS"), strNetNs);
        process.setProcessEnvironment(env);
        process.start(
            QStringLiteral(HOI_DEVSIM_PATH),
            {QStringLiteral("--config"), QStringLiteral(HOI_DEVSIM_TEST_CONFIG), QStringLiteral("--ready")});
        QVERIFY(WaitUntil([&process] { return process.state() == QProcess::NotRunning; }, kMediumMs));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("scripts/sandbox"));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
}

void TestDevSim::generatedInstallation()
{
    // the shown models of the catalogue, read here on their own
    QFile catalogue(QStringLiteral(HOI_CATALOGUE_PATH));
    QVERIFY(catalogue.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&catalogue);
    QHash<QString, QXmlStreamAttributes> models;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("product") &&
            xml.attributes().value(QLatin1String("show")) != QLatin1String("false"))
            models.insert(xml.attributes().value(QLatin1String("id")).toString(), xml.attributes());
    QVERIFY(models.size() >= 2);

    QTemporaryDir dir;
    QProcess generate;
    generate.setStandardOutputFile(dir.filePath(QStringLiteral("inst.json")));
    generate.start(QStringLiteral(HOI_DEVSIM_PATH),
                   {QStringLiteral("--generate"), QStringLiteral("1000"), QStringLiteral("--catalogue"),
                    QStringLiteral(HOI_CATALOGUE_PATH)});
    QVERIFY(WaitUntil([&generate] { return generate.state() == QProcess::NotRunning; }, kLongMs));
    QCOMPARE(generate.exitCode(), 0);
    QFile file(dir.filePath(QStringLiteral("inst.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray devices =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("devices")).toArray();
    QCOMPARE(devices.size(), 1000);

    QSet<QString> names;
    QSet<QString> addresses;
    QSet<QString> seenModels;
    int nTx = 0;
    for (const QJsonValue& v : devices) {
        const QJsonObject d = v.toObject();
        const QString strName = d.value(QStringLiteral("host_name")).toString();
        const QString strModel = strName.section(QLatin1Char('-'), 0, 0);
        QVERIFY2(models.contains(strModel), qPrintable(strName));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]+-[0-9a-f]{12}$")).match(strName).hasMatch());
        const QXmlStreamAttributes& m = models.value(strModel);
        QCOMPARE(d.value(QStringLiteral("type")).toString(), m.value(QLatin1String("type")).toString());
        QCOMPARE(d.value(QStringLiteral("prefix")).toString(),
                 m.value(QLatin1String("param_prefix")).toString());
        if (m.value(QLatin1String("type")) == QLatin1String("tx"))
            QCOMPARE(d.value(QStringLiteral("interfaces")).toInt(1),
                     qMax(1, m.value(QLatin1String("tx_if_count")).toInt()));
        nTx += m.value(QLatin1String("type")) == QLatin1String("tx") ? 1 : 0;
        names.insert(strName);
        const QHostAddress address(d.value(QStringLiteral("address")).toString());
        QVERIFY(address.isInSubnet(QHostAddress(QStringLiteral("10.77.0.0")), 16));
        QVERIFY(!address.isInSubnet(QHostAddress(QStringLiteral("10.77.0.0")), 24)); // the console's
        addresses.insert(address.toString());
        seenModels.insert(strModel);
    }
    QCOMPARE(names.size(), 1000);
    QCOMPARE(addresses.size(), 1000);
    QCOMPARE(seenModels.size(), models.size());
    QVERIFY(nTx > 250 && nTx < 400);

    QProcess check;
    check.start(QStringLiteral(HOI_DEVSIM_PATH), {QStringLiteral("--check"), QStringLiteral("--config"),
                                                  dir.filePath(QStringLiteral("inst.json"))});
    QVERIFY(WaitUntil([&check] { return check.state() == QProcess::NotRunning; }, kLongMs));
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(check.readAll(), QByteArray());
}

HOI_TEST_GUILESS_MAIN(TestDevSim)
#include "tst_devsim.moc"
