// The reply parser: what it makes of the device's replies (reads, identity answer, monitor information),
// and how the channel queues the command set's lines and reports what the parser found.
#include "commsession.h"
#include "fakecomm.h"
#include "hoicomm/devidtransform.h"
#include "hoicomm/replyparser.h"
#include "testmain.h"

#include <QtTest>

#include <algorithm>
#include <functional>

using Builder = std::function<bool(CBaseComm&)>;
using Line = std::function<QByteArray(const CDevCommands&)>;
// Feeds device output to the reply parser, directly through Parse and through a channel, and
// compares the values, verdicts and signals that come out. Other tests go the opposite way and
// compare what the channel sends with the lines CDevCommands builds. Replies are written as a
// shell session: an echo of the command, the answer, then the prompt "/ # ". Builder and Line are
// registered as meta-types so that a table row can carry a call to make on the channel and the
// matching call on the command set.
Q_DECLARE_METATYPE(Builder)
Q_DECLARE_METATYPE(Line)

namespace {
QByteArray Number(long long nValue)
{
    return QByteArray::number(nValue);
}

// A seed whose first challenge draw is 0, so that the channel has to draw again.
bool FindSeedDrawingZero(quint32& nSeed)
{
    // About one seed in 65536 fits, so ten million tries are ample; if none did, the caller's
    // QVERIFY on the result would stop the test. On success nSeed is left at the seed found.
    for (nSeed = 0; nSeed < 10000000; ++nSeed) {
        if ((QRandomGenerator(nSeed).generate() & 0xFFFF) == 0)
            return true;
    }
    return false;
}

// Tells replies that carry a name and a value from the other kinds. Identity answers carry a
// verdict instead, so Parse lets them through by a test of their own.
bool IsValue(const T_DevReply& reply)
{
    return reply.eKind == E_RK_PARAM || reply.eKind == E_RK_OPTION || reply.eKind == E_RK_CONFIG ||
           reply.eKind == E_RK_MONITOR;
}

// What the parser makes of a device's output, cut into complete lines and a tail as the channel cuts it,
// after the prompt that ended the login: every value and identity answer it found.
QList<T_DevReply> Parse(const QString& strPrefix, const QString& strIfIndex, const QByteArray& output)
{
    CReplyParser parser{CDevCommands(strPrefix, strIfIndex)};
    // The echo of a command follows a prompt on the same line, so the first line the parser sees
    // is "/ # param g 1 scene", not the bare command.
    const QByteArray text = "/ # " + output;
    QList<T_DevReply> replies;
    QByteArray lastLine;
    int nStart = 0;
    // Steps over the two bytes of each line end. "/ # get vol\r\n30\r\n/ # " gives the lines "/ #
    // get vol" and "30" and leaves "/ # " as the tail.
    for (int nEnd = 0; (nEnd = text.indexOf("\r\n", nStart)) >= 0; nStart = nEnd + 2) {
        const QByteArray line = text.mid(nStart, nEnd - nStart);
        // An empty line is neither parsed nor remembered, so lastLine stays the last line that had
        // text.
        if (line.isEmpty())
            continue;
        // The parser gets the line before as context, so lastLine may only move on after the call.
        replies << parser.ParseLine(line, lastLine);
        lastLine = line;
    }
    // The tail has no line end yet. It is usually the prompt, perhaps with the answer in front of
    // it, as in "5/ # ".
    if (nStart < text.size())
        replies << parser.ParseTail(text.mid(nStart), lastLine);
    // Drops the replies of other kinds, so that the tests can count exactly the values and
    // verdicts they expect.
    replies.erase(std::remove_if(replies.begin(), replies.end(),
                                 [](const T_DevReply& r) { return !IsValue(r) && r.eKind != E_RK_IDENTITY; }),
                  replies.end());
    return replies;
}
} // namespace

class TestReplyParser : public QObject
{
    Q_OBJECT

private slots:
    void linesQueued_data();
    void linesQueued();
    void readModeUnknown();
    void challengeNeverZero();
    void identityRoundTrip();

    void reads_data();
    void reads();
    void identityAnswer_data();
    void identityAnswer();
    void monitorInfo_data();
    void monitorInfo();
    void resultsReported_data();
    void resultsReported();
    void answersJudgedWhenComplete();
};

// Each row pairs a builder of the channel with the same call on the command set. The expected text
// is therefore not spelled out here: a change in the wording of a command leaves these rows valid,
// while a builder that passes its arguments wrongly fails.
void TestReplyParser::linesQueued_data()
{
    QTest::addColumn<Builder>("queue");
    QTest::addColumn<Line>("line");
    QTest::addColumn<bool>("refused");
    QTest::newRow("parameter read") << Builder([](CBaseComm& c) { return c.ReadParam("scene", 0); })
                                    << Line([](const CDevCommands& d) { return d.ReadParam("scene", 0); })
                                    << false;
    QTest::newRow("parameter write") << Builder([](CBaseComm& c) { return c.WriteParam("scene", "5"); })
                                     << Line([](const CDevCommands& d) { return d.WriteParam("scene", "5"); })
                                     << false;
    QTest::newRow("parameter save") << Builder([](CBaseComm& c) { return c.SaveParam(); })
                                    << Line([](const CDevCommands& d) { return d.SaveParam(); }) << false;
    QTest::newRow("event") << Builder([](CBaseComm& c) { return c.SendEvent("e_stop_link"); })
                           << Line([](const CDevCommands& d) { return d.SendEvent("e_stop_link"); }) << false;
    QTest::newRow("OSD") << Builder([](CBaseComm& c) { return c.SetOsd(false); })
                         << Line([](const CDevCommands& d) { return d.SetOsd(false); }) << false;
    QTest::newRow("option read") << Builder([](CBaseComm& c) { return c.GetOption("vi"); })
                                 << Line([](const CDevCommands& d) { return d.GetOption("vi"); }) << false;
    QTest::newRow("option write") << Builder([](CBaseComm& c) { return c.SetOption("vol", "30"); })
                                  << Line([](const CDevCommands& d) { return d.SetOption("vol", "30"); })
                                  << false;
    QTest::newRow("configuration read")
        << Builder([](CBaseComm& c) { return c.ReadConfig("--mic=1"); })
        << Line([](const CDevCommands& d) { return d.ReadConfig("--mic=1"); }) << false;
    QTest::newRow("configuration write")
        << Builder([](CBaseComm& c) { return c.WriteConfig("--hdcp-enable=y"); })
        << Line([](const CDevCommands& d) { return d.WriteConfig("--hdcp-enable=y"); }) << false;
    QTest::newRow("video input") << Builder([](CBaseComm& c) { return c.SetVideoInput("hdmi"); })
                                 << Line([](const CDevCommands& d) { return d.SetVideoInput("hdmi"); })
                                 << false;
    // This line is a constant of the command set and takes neither prefix nor interface index, so
    // the argument goes unused.
    QTest::newRow("monitor information")
        << Builder([](CBaseComm& c) { return c.ReadMonitorInfo(); })
        << Line([](const CDevCommands&) { return CDevCommands::kMonitorInfoLine; }) << false;
    // Holds a space in the name and shell syntax in the value. The command set returns an empty
    // line for it and the channel's builder returns false.
    QTest::newRow("refused parameter write")
        << Builder([](CBaseComm& c) { return c.WriteParam("a b", "$(reboot)"); })
        << Line([](const CDevCommands& d) { return d.WriteParam("a b", "$(reboot)"); }) << true;
    QTest::newRow("refused event") << Builder([](CBaseComm& c) { return c.SendEvent("e_x;reboot"); })
                                   << Line([](const CDevCommands& d) { return d.SendEvent("e_x;reboot"); })
                                   << true;
}

// Each builder of the channel queues the command set's line with a line end; a line the command set
// refuses queues nothing, so nothing reaches the device.
void TestReplyParser::linesQueued()
{
    QFETCH(Builder, queue);
    QFETCH(Line, line);
    QFETCH(bool, refused);
    HoiTest::CFakeComm comm("ast_", "2");
    comm.Open();
    // The prompt ends the login, after which the channel can send commands.
    comm.Feed("/ # ");
    // Two warnings are expected because the line is built twice, once directly below and once
    // inside the channel. They must be announced before those calls, and Qt Test fails the row if
    // one of them does not come.
    for (int i = 0; refused && i < 2; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Command refused"));
    // Built by the channel's own command set, so it carries the same prefix "ast_" and interface
    // index "2" as the queued line.
    const QByteArray expected = line(comm.Commands());
    // Ties the row's flag to the command set itself; without it, a line that wrongly came out
    // empty would match an empty queue and pass.
    QCOMPARE(expected.isEmpty(), refused);
    QCOMPARE(queue(comm), !refused);
    QCOMPARE(comm.Written(), expected.isEmpty() ? QByteArray() : expected + "\r\n");
    QCOMPARE(comm.SendQueueCount(), expected.isEmpty() ? 0 : 1);
}

// An unknown read mode queues nothing and forgets the parameter read in flight.
void TestReplyParser::readModeUnknown()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    // Only the echo has arrived, so the parser knows the name "scene" and waits for its value.
    QVERIFY(session.Feed("param g 1 scene\r\n"));
    QVERIFY(!session.Comm().ReadParam("scene", 2));
    QVERIFY(!session.Comm().ReadParam("scene", -1));
    // This would complete the read of "scene" with the value 5 if the refused calls had not
    // cleared it.
    QVERIFY(session.Feed("5\r\n/ # "));
    QCOMPARE(session.params.count(), 0);
    // A refused call leaves nothing to wait for, so a known line is sent after it: if the sentinel
    // is what comes next, neither call queued anything.
    QVERIFY(session.Comm().PushSendData("sentinel", true));
    QVERIFY(session.Expect("sentinel\r\n"));
}

void TestReplyParser::challengeNeverZero()
{
    quint32 nSeed = 0;
    QVERIFY(FindSeedDrawingZero(nSeed));
    // Repeats the channel's draws with the same generator and seed. The first one is known to give
    // 0 and is thrown away, so the second is the challenge to expect.
    QRandomGenerator draws(nSeed);
    draws.generate();
    const quint32 nSecondDraw = draws.generate() & 0xFFFF;
    // If the second draw were 0 as well, the channel would have to draw a third time and the
    // expected line would be wrong.
    QVERIFY(nSecondDraw != 0);

    CCommSession session("ast_");
    QVERIFY(session.ConnectAndLogIn());
    // The seed must be set before VerifyDevId, which draws the challenge.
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
    // The challenge is random here, so it has to be read back from the line the channel sent.
    const QByteArray line = session.Peer().WaitAndTakeLine();
    const QByteArray head = "ast_param_GetID ";
    QVERIFY2(line.startsWith(head) && line.endsWith("\r\n"), line);
    bool bOk = false;
    const int nChallenge = line.mid(head.size()).trimmed().toInt(&bOk);
    // The bOk flag tells a number from text that cannot be converted. The range is that of 16 bits
    // without 0.
    QVERIFY(bOk && nChallenge >= 1 && nChallenge <= 65535);
    // The line taken still has its line end, so it serves as the echo as it stands; the
    // transformed number and the prompt follow.
    QVERIFY(session.Feed(line + Number(TransformDevId(nChallenge)) + "\r\n/ # "));
    QCOMPARE(session.verdicts.count(), 1);
    QCOMPARE(session.verdicts.at(0).at(0).toBool(), true);
    QCOMPARE(session.verdicts.at(0).at(1).value<E_CommResult>(), E_CR_SUCCEED);
}

// The kind column holds a short word that reads() maps to the reply kind; "none" means that no
// value may come out at all. The prefix and interface index configure the parser and have to match
// the echo in the reply for it to be recognised.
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
    // The value has no line end of its own, so it reaches the parser in the tail, glued to the
    // prompt.
    QTest::newRow("parameter before the prompt") << ""
                                                 << "1" << QByteArray("param g 1 scene\r\n5/ # ") << "param"
                                                 << QByteArray("scene") << QByteArray("5") << E_CR_SUCCEED;
    // Two candidates for the value: "old" as the last complete line and "new" in front of the
    // prompt. Just one reply may come out, with "new".
    QTest::newRow("text before the prompt wins")
        << ""
        << "1" << QByteArray("param g 1 scene\r\nold\r\nnew/ # ") << "param" << QByteArray("scene")
        << QByteArray("new") << E_CR_SUCCEED;
    // An empty interface index leaves two spaces in the echo, and the name must still be found.
    // The space inside "Hall 2" belongs to the value.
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
    // The message counts as a failure only if it starts the answer; further in, it is part of a
    // value that merely contains the same words.
    QTest::newRow("not defined in the middle")
        << ""
        << "1" << QByteArray("param g 1 name\r\nHall \"name\" not defined\r\n/ # ") << "param"
        << QByteArray("name") << QByteArray("Hall \"name\" not defined") << E_CR_SUCCEED;
    // The quoted name has to be the one asked for. Here "name" was read and the text speaks of
    // "scene", so it is kept as an ordinary value.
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
    // For options the message is recognised without regard to case and without quotes around the
    // name.
    QTest::newRow("option not defined in capitals")
        << ""
        << "1" << QByteArray("get vol\r\nVOL NOT DEFINED\r\n/ # ") << "option" << QByteArray("vol")
        << QByteArray() << E_CR_FAILED;
    // The shell's own complaint about an unknown command is a failed read, not the option's value.
    QTest::newRow("option command not found") << ""
                                              << "1" << QByteArray("get vol\r\nsh: get: not found\r\n/ # ")
                                              << "option" << QByteArray("vol") << QByteArray() << E_CR_FAILED;
    // The second echo names no option, so "vol" stays the pending name and takes the 7. The first
    // echo got no answer and yields no reply of its own.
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
    // Unlike an option echo, a configuration echo without a name clears the pending one, so the 5
    // belongs to nothing and is dropped.
    QTest::newRow("configuration echo without a name forgets the name")
        << ""
        << "1" << QByteArray("config --show ip\r\n/ # config --show \r\n5\r\n/ # ") << "none" << QByteArray()
        << QByteArray() << E_CR_SUCCEED;
}

// The reply follows the prompt that ended the login, so the device's echo of a command comes after it.
void TestReplyParser::reads()
{
    QFETCH(QString, prefix);
    QFETCH(QString, ifIndex);
    QFETCH(QByteArray, reply);
    QFETCH(QString, kind);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(E_CommResult, result);
    const QMap<QString, E_ReplyKind> kinds{
        {"param", E_RK_PARAM}, {"option", E_RK_OPTION}, {"config", E_RK_CONFIG}};
    const QList<T_DevReply> replies = Parse(prefix, ifIndex, reply);
    QCOMPARE(replies.size(), kind == "none" ? 0 : 1);
    // The list is empty in this case, so the accesses by index below must not be reached.
    if (kind == "none")
        return;
    QCOMPARE(replies.at(0).eKind, kinds.value(kind));
    QCOMPARE(replies.at(0).name, name);
    // The parameter code has to agree with the name for options and configuration values too, not
    // just for parameters.
    QCOMPARE(replies.at(0).eParam, DevParamOf(name));
    QCOMPARE(replies.at(0).value, value);
    QCOMPARE(replies.at(0).eResult, result);
}

// A verdict column of {} means that the parser gave no judgement, which differs from {false}, an
// answer judged wrong.
void TestReplyParser::identityAnswer_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<bool>>("verdicts");
    // Computed by the same transform the parser checks against, so these rows test how an answer
    // is recognised, not the transform's arithmetic.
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
    // Without the "ast_" prefix the echo is not taken as a challenge, so even the right number
    // after it is not judged.
    QTest::newRow("another prefix's echo") << "ast_"
                                           << "param_GetID 1234\r\n" + right + "\r\n/ # " << QList<bool>{};
    // The line after an echo is judged as its answer, whatever it holds. The repeated echo is no
    // number and fails, but it also starts a new challenge, so the number after it passes.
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
    QList<bool> found;
    for (const T_DevReply& r : Parse(prefix, "1", reply)) {
        QCOMPARE(r.eKind, E_RK_IDENTITY);
        found << r.bIdMatches;
    }
    // Comparing whole lists checks the number and order of the verdicts along with their values.
    QCOMPARE(found, verdicts);
}

// The manufacturer is packed into the first two bytes of the third column as three 5-bit letters,
// with 1 for A. 0x10ac is 0 00100 00101 01100 in bits, that is 4, 5 and 12, or DEL. In the same
// way 0x4c2d gives 19, 1 and 13, or SAM.
void TestReplyParser::monitorInfo_data()
{
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QByteArray>("manufacturer");
    QTest::addColumn<E_CommResult>("result");
    // The fixed 8 bytes that open an EDID block. They mark the dump line, and the two columns they
    // fill put the manufacturer in the third.
    const QByteArray head = "00 ff ff ff | ff ff ff 00 |";
    QTest::newRow("04 21 is AAA") << head + " 04 21 00 00 | 00 00 00 00 |" << QByteArray("AAA")
                                  << E_CR_SUCCEED;
    QTest::newRow("10 ac is DEL") << head + " 10 ac 40 a0 | 4c 4c 45 30 |" << QByteArray("DEL")
                                  << E_CR_SUCCEED;
    // The header is found behind an offset such as "0000: " too, and the echo, the title and the
    // second dump line must not add replies.
    QTest::newRow("in a whole dump")
        << "cat /sys/devices/platform/display/monitor_info\r\nEDID:\r\n0000: " + head +
               " 4c 2d 0f 0b | 00 00 00 00 |\r\n0010: 2a 1b 01 03 | 80 3c 22 78 | 2a 1b 01 03 | 80 3c 22 78 |"
        << QByteArray("SAM") << E_CR_SUCCEED;
    // Dropping everything but hex digits from the third column leaves 04210000, which is the four
    // bytes required. The fourth column may be blank.
    QTest::newRow("non-hex characters skipped")
        << head + " 04-21-zz-00-00 | |" << QByteArray("AAA") << E_CR_SUCCEED;
    // The third column must hold exactly four bytes. Three or five give a failed reply with an
    // empty value, even though the manufacturer's two bytes are there.
    QTest::newRow("three bytes") << head + " 04 21 00 | 00 00 00 00 |" << QByteArray() << E_CR_FAILED;
    QTest::newRow("five bytes") << head + " 04 21 00 00 00 | 00 |" << QByteArray() << E_CR_FAILED;
    // The right four bytes are present, but no bar closes the third column, so the line counts as
    // incomplete.
    QTest::newRow("three columns only") << head + " 04 21 00 00" << QByteArray() << E_CR_FAILED;
}

void TestReplyParser::monitorInfo()
{
    QFETCH(QByteArray, dump);
    QFETCH(QByteArray, manufacturer);
    QFETCH(E_CommResult, result);
    // Adds the line end and the prompt, so the dump line is parsed as a complete line.
    const QList<T_DevReply> replies = Parse(QString(), "1", dump + "\r\n/ # ");
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.at(0).eKind, E_RK_MONITOR);
    // The device never prints this name; the parser supplies it, so that the monitor's
    // manufacturer is reported like a parameter.
    QCOMPARE(replies.at(0).name, QByteArray("sinkinfo"));
    QCOMPARE(replies.at(0).eParam, E_DP_SINK_INFO);
    QCOMPARE(replies.at(0).value, manufacturer);
    QCOMPARE(replies.at(0).eResult, result);
}

// The args column lists the signal's arguments in order: name, value and result for a read,
// verdict and result for the identity check.
void TestReplyParser::resultsReported_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QList<QVariant>>("args");
    QTest::newRow("parameter") << QByteArray("param g 1 scene\r\n5\r\n/ # ") << "param"
                               << QList<QVariant>{QByteArray("scene"), QByteArray("5"), E_CR_SUCCEED};
    QTest::newRow("parameter not defined")
        << QByteArray("param g 1 scene\r\n\"scene\" not defined\r\n/ # ") << "param"
        << QList<QVariant>{QByteArray("scene"), QByteArray(), E_CR_FAILED};
    QTest::newRow("option") << QByteArray("get vol\r\n30\r\n/ # ") << "option"
                            << QList<QVariant>{QByteArray("vol"), QByteArray("30"), E_CR_SUCCEED};
    QTest::newRow("configuration") << QByteArray("config --show ip\r\n10.0.0.2\r\n/ # ") << "config"
                                   << QList<QVariant>{QByteArray("ip"), QByteArray("10.0.0.2"), E_CR_SUCCEED};
    // Monitor information has no signal of its own and arrives through the one for parameters,
    // under the name "sinkinfo".
    QTest::newRow("monitor") << QByteArray("00 ff ff ff | ff ff ff 00 | 10 ac 40 a0 | 4c 4c 45 30 |\r\n/ # ")
                             << "param"
                             << QList<QVariant>{QByteArray("sinkinfo"), QByteArray("DEL"), E_CR_SUCCEED};
    QTest::newRow("identity") << "param_GetID 1234\r\n" + Number(TransformDevId(1234)) + "\r\n/ # "
                              << "verdict" << QList<QVariant>{true, E_CR_SUCCEED};
}

// Each result reaches listeners through its own signal of the channel.
void TestReplyParser::resultsReported()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, signal);
    QFETCH(QList<QVariant>, args);
    HoiTest::CFakeComm comm;
    // The spies have to be in place before the channel is fed, since they record only what is
    // emitted after they are connected.
    QSignalSpy params(&comm, &CBaseComm::OnReadParam);
    QSignalSpy options(&comm, &CBaseComm::OnReadOption);
    QSignalSpy configs(&comm, &CBaseComm::OnReadConfig);
    QSignalSpy verdicts(&comm, &CBaseComm::OnVertifyDevId);
    comm.Open();
    comm.Feed("/ # " + reply);
    const QMap<QString, QSignalSpy*> spies{
        {"param", &params}, {"option", &options}, {"config", &configs}, {"verdict", &verdicts}};
    // Looks at all four signals, so a result that is also sent through a second one fails the row.
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QCOMPARE(it.value()->count(), it.key() == signal ? 1 : 0);
    const QList<QVariant> got = spies.value(signal)->at(0);
    QCOMPARE(got.size(), args.size());
    for (int i = 0; i < args.size(); ++i) {
        // The result is an enum of the program's own, so it is unpacked and compared as that type
        // instead of relying on how QVariant compares custom types.
        if (args.at(i).userType() == qMetaTypeId<E_CommResult>())
            QCOMPARE(got.at(i).value<E_CommResult>(), args.at(i).value<E_CommResult>());
        else
            QCOMPARE(got.at(i), args.at(i));
    }
}

// A device may print its answers in pieces: the identity answer and the dump line are judged once each,
// when their line is complete.
void TestReplyParser::answersJudgedWhenComplete()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    const QByteArray answer = Number(TransformDevId(4321));
    // The first two characters arrive alone. A parser that judged them at once would report a
    // wrong answer here and a second verdict later.
    QVERIFY(session.Feed("param_GetID 4321\r\n" + answer.left(2)));
    QVERIFY(session.Feed(answer.mid(2)));
    QVERIFY(session.Feed("\r\n/ # "));
    QCOMPARE(session.verdicts.count(), 1);
    QCOMPARE(session.verdicts.at(0).at(0).toBool(), true);

    // The cut falls inside the byte "ac", so the manufacturer cannot be read from this piece.
    QVERIFY(
        session.Feed("cat /sys/devices/platform/display/monitor_info\r\n00 ff ff ff | ff ff ff 00 | 10 a"));
    // All four columns are now there but the line end is not. Judging the line here and again when
    // it ends would report the monitor twice, which the count below rules out.
    QVERIFY(session.Feed("c 40 a0 | 4c 4c 45 30 |"));
    QVERIFY(session.Feed("\r\n/ # "));
    QCOMPARE(session.params.count(), 1);
    // Argument 1 of the signal is the value; it comes out whole although its bytes arrived in two
    // pieces.
    QCOMPARE(session.params.at(0).at(1).toByteArray(), QByteArray("DEL"));
}

HOI_TEST_GUILESS_MAIN(TestReplyParser)
#include "tst_replyparser.moc"
