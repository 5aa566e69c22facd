// The device command set and the reply parser: the bytes each command builder queues, and what the
// channel makes of the device's replies (reads, identity answer, monitor information).
#include "commsession.h"
#include "hoicomm/devidtransform.h"

#include <QtTest>

#include <functional>

using Builder = std::function<bool(CBaseComm&)>;
Q_DECLARE_METATYPE(Builder)

namespace {
QByteArray Number(long long nValue)
{
    return QByteArray::number(nValue);
}

// A seed whose first challenge draw is 0, so that the channel has to draw again.
bool FindSeedDrawingZero(quint32& nSeed)
{
    for (nSeed = 0; nSeed < 10000000; ++nSeed) {
        if ((QRandomGenerator(nSeed).generate() & 0xFFFF) == 0)
            return true;
    }
    return false;
}
} // namespace

class TestReplyParser : public QObject
{
    Q_OBJECT

private slots:
    void commandBytes_data();
    void commandBytes();
    void readModeUnknown();
    void shellCharactersRefused_data();
    void shellCharactersRefused();
    void challengeNeverZero();
    void identityRoundTrip();

    void reads_data();
    void reads();
    void identityAnswer_data();
    void identityAnswer();
    void monitorInfo_data();
    void monitorInfo();
    void answersJudgedWhenComplete();
};

void TestReplyParser::commandBytes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("ifIndex");
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QByteArray>("bytes");
    const QString strValue = QString::fromUtf8("Saal S\xC3\xBC"
                                               "d \xE2\x82\xAC");

    QTest::newRow("parameter write") << ""
                                     << "2"
                                     << Builder([](CBaseComm& c) { return c.WriteParam("scene", "5"); })
                                     << QByteArray("param s 2 scene 5\r\n");
    QTest::newRow("parameter save without index")
        << "ast_"
        << "" << Builder([](CBaseComm& c) { return c.SaveParam(); }) << QByteArray("ast_param save \r\n");
    QTest::newRow("OSD on without index")
        << ""
        << "" << Builder([](CBaseComm& c) { return c.SetOsd(true); }) << QByteArray("osd_on.sh  462929\r\n");
    QTest::newRow("OSD off") << ""
                             << "3" << Builder([](CBaseComm& c) { return c.SetOsd(false); })
                             << QByteArray("osd_off.sh 3 0\r\n");
    QTest::newRow("parameter read, mode 0")
        << "ast_"
        << "1" << Builder([](CBaseComm& c) { return c.ReadParam("scene", 0); })
        << QByteArray("ast_param r 1 scene\r\n");
    QTest::newRow("parameter read, mode 1")
        << "ast_"
        << "1" << Builder([](CBaseComm& c) { return c.ReadParam("scene", 1); })
        << QByteArray("ast_param g 1 scene\r\n");
    QTest::newRow("parameter read without index")
        << ""
        << "" << Builder([](CBaseComm& c) { return c.ReadParam("name", 1); })
        << QByteArray("param g  name\r\n");
    QTest::newRow("event") << "ast_"
                           << "1" << Builder([](CBaseComm& c) { return c.SendEvent("link_on"); })
                           << QByteArray("e 1 link_on\r\n");
    QTest::newRow("option read") << "ast_"
                                 << "1" << Builder([](CBaseComm& c) { return c.GetOption("vol"); })
                                 << QByteArray("ast_get vol\r\n");
    QTest::newRow("option write") << "ast_"
                                  << "1" << Builder([](CBaseComm& c) { return c.SetOption("vol", "30"); })
                                  << QByteArray("ast_set -vol 30\r\n");
    QTest::newRow("configuration read") << "ast_"
                                        << "1" << Builder([](CBaseComm& c) { return c.ReadConfig("ip"); })
                                        << QByteArray("ast_config --show ip\r\n");
    QTest::newRow("configuration write")
        << ""
        << "1" << Builder([](CBaseComm& c) { return c.WriteConfig("--ip 10.0.0.2"); })
        << QByteArray("config --ip 10.0.0.2\r\n");
    QTest::newRow("video input") << "ast_"
                                 << "2" << Builder([](CBaseComm& c) { return c.SetVideoInput("hdmi"); })
                                 << QByteArray("ast_set -vi 2 hdmi\r\n");
    QTest::newRow("monitor information") << "ast_"
                                         << "1" << Builder([](CBaseComm& c) { return c.ReadMonitorInfo(); })
                                         << QByteArray("cat /sys/devices/platform/display/monitor_info\r\n");
    QTest::newRow("parameter value as UTF-8")
        << ""
        << "1" << Builder([strValue](CBaseComm& c) { return c.WriteParam("name", strValue); })
        << QByteArray("param s 1 name Saal S\xC3\xBC"
                      "d \xE2\x82\xAC\r\n");
    QTest::newRow("parameter name as UTF-8")
        << ""
        << "1" << Builder([strValue](CBaseComm& c) { return c.ReadParam(strValue, 0); })
        << QByteArray("param r 1 Saal S\xC3\xBC"
                      "d \xE2\x82\xAC\r\n");
    QTest::newRow("option value as Latin-1")
        << ""
        << "1" << Builder([strValue](CBaseComm& c) { return c.SetOption("name", strValue); })
        << QByteArray("set -name Saal S\xFC"
                      "d ?\r\n");
    QTest::newRow("event as Latin-1")
        << ""
        << "1" << Builder([strValue](CBaseComm& c) { return c.SendEvent(strValue); })
        << QByteArray("e 1 Saal S\xFC"
                      "d ?\r\n");
    QTest::newRow("placeholders in arguments stay as typed")
        << "%2"
        << "1" << Builder([](CBaseComm& c) { return c.WriteParam("%1", "%3 %4"); })
        << QByteArray("%2param s 1 %1 %3 %4\r\n");
}

void TestReplyParser::commandBytes()
{
    QFETCH(QString, prefix);
    QFETCH(QString, ifIndex);
    QFETCH(Builder, build);
    QFETCH(QByteArray, bytes);
    CCommSession session(prefix, ifIndex);
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(build(session.Comm()));
    QVERIFY(session.Expect(bytes));
}

// An unknown read mode queues nothing and forgets the parameter read in flight.
void TestReplyParser::readModeUnknown()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Feed("param g 1 scene\r\n"));
    QVERIFY(!session.Comm().ReadParam("scene", 2));
    QVERIFY(!session.Comm().ReadParam("scene", -1));
    QVERIFY(session.Feed("5\r\n/ # "));
    QCOMPARE(session.params.count(), 0);
    QVERIFY(session.Comm().PushSendData("sentinel", true));
    QVERIFY(session.Expect("sentinel\r\n"));
}

void TestReplyParser::shellCharactersRefused_data()
{
    QTest::addColumn<Builder>("build");
    const QString strLineBreaks("aa\nreboot\n");
    QTest::newRow("parameter write") << Builder(
        [](CBaseComm& c) { return c.WriteParam("a b", "$(reboot); `id` | x > /y & \"q\""); });
    QTest::newRow("parameter read") << Builder([](CBaseComm& c) { return c.ReadParam("x;reboot", 1); });
    QTest::newRow("event") << Builder([](CBaseComm& c) { return c.SendEvent("e_stop_link&&reboot"); });
    QTest::newRow("option read") << Builder([](CBaseComm& c) { return c.GetOption("vi|reboot"); });
    QTest::newRow("option write, line breaks")
        << Builder([strLineBreaks](CBaseComm& c) { return c.SetOption("vi", "1 " + strLineBreaks); });
    QTest::newRow("option write, carriage return")
        << Builder([](CBaseComm& c) { return c.SetOption("vi", "1 aa\rreboot"); });
    QTest::newRow("configuration read") << Builder([](CBaseComm& c) { return c.ReadConfig("`reboot`"); });
    QTest::newRow("configuration write") << Builder([](CBaseComm& c) { return c.WriteConfig("a > /etc/x"); });
    QTest::newRow("video input") << Builder([](CBaseComm& c) { return c.SetVideoInput("~/x"); });
    QTest::newRow("escape byte") << Builder([](CBaseComm& c) { return c.SetOption("vi", "\x1b[2J"); });
}

// What is typed into the shell unencoded may not hold characters the shell acts on: such a command is
// refused and nothing reaches the device.
void TestReplyParser::shellCharactersRefused()
{
    QFETCH(Builder, build);
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(!build(session.Comm()));
    QCOMPARE(session.Comm().SendQueueCount(), 0);
    QVERIFY(session.Comm().PushSendData("sentinel", true));
    QVERIFY(session.Expect("sentinel\r\n"));
}

void TestReplyParser::challengeNeverZero()
{
    quint32 nSeed = 0;
    QVERIFY(FindSeedDrawingZero(nSeed));
    QRandomGenerator draws(nSeed);
    draws.generate();
    const quint32 nSecondDraw = draws.generate() & 0xFFFF;
    QVERIFY(nSecondDraw != 0);

    CCommSession session("ast_");
    QVERIFY(session.ConnectAndLogIn());
    session.Comm().SetChallengeSeed(nSeed);
    QVERIFY(session.Comm().VerifyDevId(true));
    QVERIFY(session.Expect("ast_param_GetID " + Number(nSecondDraw) + "\r\n"));
}

// The channel's own challenge, answered the way the firmware does, passes.
void TestReplyParser::identityRoundTrip()
{
    CCommSession session("ast_");
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Comm().VerifyDevId(false));
    const QByteArray line = session.Peer().WaitAndTakeLine();
    const QByteArray head = "ast_param_GetID ";
    QVERIFY2(line.startsWith(head) && line.endsWith("\r\n"), line);
    bool bOk = false;
    const int nChallenge = line.mid(head.size()).trimmed().toInt(&bOk);
    QVERIFY(bOk && nChallenge >= 1 && nChallenge <= 65535);
    QVERIFY(session.Feed(line + Number(TransformDevId(nChallenge)) + "\r\n/ # "));
    QCOMPARE(session.verdicts.count(), 1);
    QCOMPARE(session.verdicts.at(0).at(0).toBool(), true);
    QCOMPARE(session.verdicts.at(0).at(1).value<E_CommResult>(), E_CR_SUCCEED);
}

void TestReplyParser::reads_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("ifIndex");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<E_CommResult>("result");

    QTest::newRow("parameter on its own line") << ""
                                               << "1" << QByteArray("param g 1 scene\r\n5\r\n/ # ") << "param"
                                               << QByteArray("scene") << QByteArray("5") << E_CR_SUCCEED;
    QTest::newRow("parameter, other read mode")
        << ""
        << "1" << QByteArray("param r 1 scene\r\n5\r\n/ # ") << "param" << QByteArray("scene")
        << QByteArray("5") << E_CR_SUCCEED;
    QTest::newRow("parameter before the prompt") << ""
                                                 << "1" << QByteArray("param g 1 scene\r\n5/ # ") << "param"
                                                 << QByteArray("scene") << QByteArray("5") << E_CR_SUCCEED;
    QTest::newRow("text before the prompt wins")
        << ""
        << "1" << QByteArray("param g 1 scene\r\nold\r\nnew/ # ") << "param" << QByteArray("scene")
        << QByteArray("new") << E_CR_SUCCEED;
    QTest::newRow("parameter, prefix, no index")
        << "ast_"
        << "" << QByteArray("ast_param g  name\r\nHall 2\r\n/ # ") << "param" << QByteArray("name")
        << QByteArray("Hall 2") << E_CR_SUCCEED;
    QTest::newRow("parameter name between spaces")
        << ""
        << "1" << QByteArray("param g 1  scene  \r\n5\r\n/ # ") << "param" << QByteArray("scene")
        << QByteArray("5") << E_CR_SUCCEED;
    QTest::newRow("parameter not defined")
        << ""
        << "1" << QByteArray("param g 1 scene\r\n\"scene\" not defined\r\n/ # ") << "param"
        << QByteArray("scene") << QByteArray() << E_CR_FAILED;
    QTest::newRow("not defined in the middle")
        << ""
        << "1" << QByteArray("param g 1 name\r\nHall \"name\" not defined\r\n/ # ") << "param"
        << QByteArray("name") << QByteArray("Hall \"name\" not defined") << E_CR_SUCCEED;
    QTest::newRow("another parameter's message")
        << ""
        << "1" << QByteArray("param g 1 name\r\n\"scene\" not defined\r\n/ # ") << "param"
        << QByteArray("name") << QByteArray("\"scene\" not defined") << E_CR_SUCCEED;
    QTest::newRow("parameter echo without a name") << ""
                                                   << "1" << QByteArray("param g 1\r\n5\r\n/ # ") << "none"
                                                   << QByteArray() << QByteArray() << E_CR_SUCCEED;

    QTest::newRow("option") << "ast_"
                            << "1" << QByteArray("ast_get vol\r\n30\r\n/ # ") << "option" << QByteArray("vol")
                            << QByteArray("30") << E_CR_SUCCEED;
    QTest::newRow("option not defined in capitals")
        << ""
        << "1" << QByteArray("get vol\r\nVOL NOT DEFINED\r\n/ # ") << "option" << QByteArray("vol")
        << QByteArray() << E_CR_FAILED;
    QTest::newRow("option command not found") << ""
                                              << "1" << QByteArray("get vol\r\nsh: get: not found\r\n/ # ")
                                              << "option" << QByteArray("vol") << QByteArray() << E_CR_FAILED;
    QTest::newRow("option echo without a name keeps the name")
        << ""
        << "1" << QByteArray("get vol\r\n/ # get \r\n7\r\n/ # ") << "option" << QByteArray("vol")
        << QByteArray("7") << E_CR_SUCCEED;

    QTest::newRow("configuration") << ""
                                   << "1" << QByteArray("config --show ip\r\n10.0.0.2\r\n/ # ") << "config"
                                   << QByteArray("ip") << QByteArray("10.0.0.2") << E_CR_SUCCEED;
    QTest::newRow("configuration with prefix")
        << "ast_"
        << "1" << QByteArray("ast_config --show mac\r\n02:00:00:00:00:01/ # ") << "config"
        << QByteArray("mac") << QByteArray("02:00:00:00:00:01") << E_CR_SUCCEED;
    QTest::newRow("configuration not found")
        << ""
        << "1" << QByteArray("config --show ip\r\nsh: config: not found\r\n/ # ") << "config"
        << QByteArray("ip") << QByteArray() << E_CR_FAILED;
    QTest::newRow("configuration echo without a name forgets the name")
        << ""
        << "1" << QByteArray("config --show ip\r\n/ # config --show \r\n5\r\n/ # ") << "none" << QByteArray()
        << QByteArray() << E_CR_SUCCEED;
}

// The session has logged in, so the buffer holds the prompt that the device's echo of a command follows.
void TestReplyParser::reads()
{
    QFETCH(QString, prefix);
    QFETCH(QString, ifIndex);
    QFETCH(QByteArray, reply);
    QFETCH(QString, kind);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(E_CommResult, result);
    CCommSession session(prefix, ifIndex);
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Feed(reply));
    const QMap<QString, QSignalSpy*> spies = {
        {"param", &session.params}, {"option", &session.options}, {"config", &session.configs}};
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QCOMPARE(it.value()->count(), it.key() == kind ? 1 : 0);
    if (kind == "none")
        return;
    const QList<QVariant> args = spies.value(kind)->at(0);
    QCOMPARE(args.at(0).toByteArray(), name);
    QCOMPARE(args.at(1).toByteArray(), value);
    QCOMPARE(args.at(2).value<E_CommResult>(), result);
}

void TestReplyParser::identityAnswer_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<bool>>("verdicts");
    const QByteArray right = Number(TransformDevId(1234));
    QTest::newRow("right answer") << ""
                                  << "param_GetID 1234\r\n" + right + "\r\n/ # " << QList<bool>{true};
    QTest::newRow("right answer, prefix")
        << "ast_"
        << "ast_param_GetID 1234\r\n" + right + "\r\n/ # " << QList<bool>{true};
    QTest::newRow("wrong answer") << ""
                                  << "param_GetID 1234\r\n" + Number(TransformDevId(1234) + 1) + "\r\n/ # "
                                  << QList<bool>{false};
    QTest::newRow("answer not a number")
        << "" << QByteArray("param_GetID 1234\r\nsh: not found\r\n/ # ") << QList<bool>{false};
    QTest::newRow("another prefix's echo") << "ast_"
                                           << "param_GetID 1234\r\n" + right + "\r\n/ # " << QList<bool>{};
    QTest::newRow("second echo judged as the answer")
        << ""
        << "param_GetID 1234\r\nparam_GetID 1234\r\n" + right + "\r\n/ # " << QList<bool>{false, true};
    // The firmware's transform maps this challenge to 0, which is also what a missing number reads as.
    QTest::newRow("challenge whose answer is 0")
        << "" << QByteArray("param_GetID 3300\r\nsh: not found\r\n/ # ") << QList<bool>{true};
}

void TestReplyParser::identityAnswer()
{
    QFETCH(QString, prefix);
    QFETCH(QByteArray, reply);
    QFETCH(QList<bool>, verdicts);
    CCommSession session(prefix);
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Feed(reply));
    QCOMPARE(session.verdicts.count(), verdicts.size());
    for (int i = 0; i < verdicts.size(); ++i) {
        QCOMPARE(session.verdicts.at(i).at(0).toBool(), verdicts.at(i));
        QCOMPARE(session.verdicts.at(i).at(1).value<E_CommResult>(), E_CR_SUCCEED);
    }
    QCOMPARE(session.params.count(), 0);
}

void TestReplyParser::monitorInfo_data()
{
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QByteArray>("manufacturer");
    QTest::addColumn<E_CommResult>("result");
    const QByteArray head = "00 ff ff ff | ff ff ff 00 |";
    QTest::newRow("04 21 is AAA") << head + " 04 21 00 00 | 00 00 00 00 |" << QByteArray("AAA")
                                  << E_CR_SUCCEED;
    QTest::newRow("10 ac is DEL") << head + " 10 ac 40 a0 | 4c 4c 45 30 |" << QByteArray("DEL")
                                  << E_CR_SUCCEED;
    QTest::newRow("in a whole dump")
        << "cat /sys/devices/platform/display/monitor_info\r\nEDID:\r\n0000: " + head +
               " 4c 2d 0f 0b | 00 00 00 00 |\r\n0010: 2a 1b 01 03 | 80 3c 22 78 | 2a 1b 01 03 | 80 3c 22 78 |"
        << QByteArray("SAM") << E_CR_SUCCEED;
    QTest::newRow("non-hex characters skipped")
        << head + " 04-21-zz-00-00 | |" << QByteArray("AAA") << E_CR_SUCCEED;
    QTest::newRow("three bytes") << head + " 04 21 00 | 00 00 00 00 |" << QByteArray() << E_CR_FAILED;
    QTest::newRow("five bytes") << head + " 04 21 00 00 00 | 00 |" << QByteArray() << E_CR_FAILED;
    QTest::newRow("three columns only") << head + " 04 21 00 00" << QByteArray() << E_CR_FAILED;
}

void TestReplyParser::monitorInfo()
{
    QFETCH(QByteArray, dump);
    QFETCH(QByteArray, manufacturer);
    QFETCH(E_CommResult, result);
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Feed(dump + "\r\n/ # "));
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(0).toByteArray(), QByteArray("sinkinfo"));
    QCOMPARE(session.params.at(0).at(1).toByteArray(), manufacturer);
    QCOMPARE(session.params.at(0).at(2).value<E_CommResult>(), result);
}

// A device may print its answers in pieces: the identity answer and the dump line are judged once each,
// when their line is complete.
void TestReplyParser::answersJudgedWhenComplete()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    const QByteArray answer = Number(TransformDevId(4321));
    QVERIFY(session.Feed("param_GetID 4321\r\n" + answer.left(2)));
    QVERIFY(session.Feed(answer.mid(2)));
    QVERIFY(session.Feed("\r\n/ # "));
    QCOMPARE(session.verdicts.count(), 1);
    QCOMPARE(session.verdicts.at(0).at(0).toBool(), true);

    QVERIFY(
        session.Feed("cat /sys/devices/platform/display/monitor_info\r\n00 ff ff ff | ff ff ff 00 | 10 a"));
    QVERIFY(session.Feed("c 40 a0 | 4c 4c 45 30 |"));
    QVERIFY(session.Feed("\r\n/ # "));
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(1).toByteArray(), QByteArray("DEL"));
}

QTEST_GUILESS_MAIN(TestReplyParser)
#include "tst_replyparser.moc"
