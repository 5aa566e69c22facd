// Whole telnet sessions with the simulated devices in the sandbox: negotiation, login and a queue of reads
// and writes, checked against the values the simulator holds and the command lines its journal shows;
// and what device faults make of the queue.
#include "hoicomm/devidtransform.h"
#include "simfixture.h"
#include "spiedchannel.h"
#include "testmain.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
using HoiTest::CSandboxEnv;
using HoiTest::kLongMs;
using HoiTest::kMediumMs;

// The channel reaches a device by address, while faults, state and journal records are looked up
// by host name, so this name and the address below must belong to the same simulated device.
const QString kRx = "ZRX200-0a0000000001";
const QString kRxAddress = "10.77.1.1";
const QString kUbuntuRx = "ZRX300-0a0000000003";
// The simulated devices listen here and not on telnet's usual port 23.
constexpr quint16 kTelnetPort = 24;

// A channel to one simulated device's telnet port, with the login of an app.ini of its own.
class CDeviceChannel : public HoiTest::CSpiedChannel
{
public:
    // The password becomes a line of the channel's own settings text, so it must not hold a line
    // break. Without the argument the key is written with an empty value.
    CDeviceChannel(const QString& strAddress, const QString& strPrefix, const QString& strIfIndex,
                   const QByteArray& password = QByteArray())
        : CSpiedChannel(strAddress, kTelnetPort, strPrefix, strIfIndex, "telnet_password=" + password + "\n")
    {
    }
};

// Flattens each report into name, value and "ok" or "failed", so that a whole spy compares with a
// literal list, order included. Every result but E_CR_SUCCEED becomes "failed", a time-out too: an
// unknown parameter gives {"nosuch", "", "failed"}.
QList<QByteArrayList> Reads(const QSignalSpy& spy)
{
    QList<QByteArrayList> reads;
    for (const QList<QVariant>& args : spy)
        reads.append({args.at(0).toByteArray(), args.at(1).toByteArray(),
                      args.at(2).value<E_CommResult>() == E_CR_SUCCEED ? "ok" : "failed"});
    return reads;
}
} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row gets a simulator process of
// its own. The tests rely on that: they change parameters, options and faults, and compare the
// journal's whole command list.
class TestSandboxSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholeSession_data();
    void wholeSession();
    void faults_data();
    void faults();
    void garbledReplies_data();
    void garbledReplies();
    void ubuntuLoginInPieces();
    void longLineBeforePrompt_data();
    void longLineBeforePrompt();
    void rebootEndsSession();

private:
    // Usable only between init() and cleanup(), while m_pSim is set; it dereferences the pointer
    // unchecked.
    HoiTest::CSimJournalReader& Journal() { return m_pSim->Journal(); }
    bool SetFaults(const QString& strHost, const QJsonObject& faults);

    // Replaced for every data row, so nothing obtained from it may be kept from one row to the
    // next.
    std::unique_ptr<HoiTest::CSimProcess> m_pSim;
};

// A skip here makes Qt Test skip all test functions together with their init() and cleanup(), so
// outside the sandbox no simulator is started and cleanup() never meets a null m_pSim.
void TestSandboxSession::initTestCase()
{
    if (!CSandboxEnv::IsInside())
        QSKIP("talks to simulated devices: runs only through scripts/sandbox (ctest does)");
}

void TestSandboxSession::init()
{
    m_pSim = std::make_unique<HoiTest::CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), CSandboxEnv::Config(), {}, &strError),
             qPrintable(strError));
}

void TestSandboxSession::cleanup()
{
    // The simulator's exit is part of every test: a result other than 0 fails the row even when
    // its own checks passed. The comparison then returns before the reset below, and the next
    // init() replaces the old object.
    QCOMPARE(m_pSim->Stop(), 0);
    m_pSim.reset();
}

bool TestSandboxSession::SetFaults(const QString& strHost, const QJsonObject& faults)
{
    // "clear" goes along with "set", so the given faults replace the earlier ones and an empty
    // object simply removes them. A reply without "ok" reads as false.
    return m_pSim->Control({{"cmd", "faults"}, {"host", strHost}, {"clear", true}, {"set", faults}})
        .value("ok")
        .toBool();
}

// "answers" lists what the console sends back during negotiation, in hex, one string for each
// journal record; an empty list means that it must send nothing. An empty "monitor" means that the
// monitor query gives no report at all, not a failed one.
void TestSandboxSession::wholeSession_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("ifIndex");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QByteArray>("hdcp");
    QTest::addColumn<QByteArray>("monitor");
    QTest::newRow("two offers") << kRx << kRxAddress << ""
                                << "1" << QByteArray()
                                << QStringList{"fffc18fffc20fffc23fffc27", "fffd03fffd01fffc1ffffe05fffc21"}
                                << QByteArray("n") << QByteArray("DEL");
    QTest::newRow("longer offers, prefix, second interface")
        << "ZTX400-0a0000000002"
        << "10.77.1.2"
        << "ast_"
        << "2" << QByteArray()
        << QStringList{"fffc18fffc20fffc23fffc27fffc24", "fffd03fffd01fffc22fffc1ffffe05fffc21"}
        << QByteArray("y") << QByteArray();
    QTest::newRow("echo offers, ubuntu shell")
        << "ZRX300-0a0000000003"
        << "10.77.1.3"
        << "mv_"
        << "1" << QByteArray() << QStringList{"fffd01fffc06fffc00"} << QByteArray("n") << QByteArray("SAM");
    // The login has to go through although the offer gets no answer. This is also the row whose
    // device wants a password.
    QTest::newRow("offer not in the table, password")
        << "ZRX150-0a0000000004"
        << "10.77.1.4"
        << ""
        << "1" << QByteArray("Kx7-q") << QStringList() << QByteArray("n") << QByteArray();
    // Neither part of a split offer matches a known one, so no answer is expected, and the login
    // must still succeed.
    QTest::newRow("split offers") << "ZRX200-0a0000000005"
                                  << "10.77.1.5"
                                  << ""
                                  << "1" << QByteArray() << QStringList() << QByteArray("n") << QByteArray();
}

// Every command is queued before the connection exists; after the login they go out one by one.
void TestSandboxSession::wholeSession()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    QFETCH(QString, prefix);
    QFETCH(QString, ifIndex);
    QFETCH(QByteArray, password);
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, hdcp);
    QFETCH(QByteArray, monitor);
    CDeviceChannel channel(address, prefix, ifIndex, password);
    CTelnetComm& comm = channel.Comm();
    // The write comes before the read of the same parameter, so the read must return the new value
    // and not the simulator's initial one.
    QVERIFY(comm.WriteParam("scene", "Board room 2"));
    QVERIFY(comm.SaveParam());
    // The second argument selects the verb: 0 goes out as "param r", 1 as "param g".
    QVERIFY(comm.ReadParam("scene", 0));
    // A parameter the device lacks fails only its own read: the report carries an empty value,
    // while the queue as a whole still ends in E_CR_SUCCEED.
    QVERIFY(comm.ReadParam("nosuch", 1));
    // Reading the option on both sides of the write shows that the queue keeps its order: first
    // "auto", then "1080p60".
    QVERIFY(comm.GetOption("vo"));
    QVERIFY(comm.SetOption("vo", "1080p60"));
    QVERIFY(comm.GetOption("vo"));
    QVERIFY(comm.ReadConfig("--hdcp-enable"));
    QVERIFY(comm.SendEvent("e_link_on"));
    QVERIFY(comm.SetOsd(true));
    QVERIFY(comm.VerifyDevId(false));
    QVERIFY(comm.ReadMonitorInfo());
    QVERIFY(comm.Connect());
    QVERIFY(channel.results.wait(kLongMs));
    QCOMPARE(channel.results.count(), 1);
    QCOMPARE(channel.Result(0), E_CR_SUCCEED);

    QList<QByteArrayList> params = {{"scene", "Board room 2", "ok"}, {"nosuch", "", "failed"}};
    // The monitor query arrives through the same signal as parameter reads, under the name
    // "sinkinfo", and comes last because it was queued last.
    if (!monitor.isEmpty())
        params.append({"sinkinfo", monitor, "ok"});
    QCOMPARE(Reads(channel.params), params);
    QCOMPARE(Reads(channel.options), (QList<QByteArrayList>{{"vo", "auto", "ok"}, {"vo", "1080p60", "ok"}}));
    QCOMPARE(Reads(channel.configs), (QList<QByteArrayList>{{"--hdcp-enable", hdcp, "ok"}}));
    QCOMPARE(channel.verdicts.count(), 1);
    QCOMPARE(channel.verdicts.at(0).at(0).toBool(), true);

    QCOMPARE(Journal().Fields(host, "telnet", "hex"), answers);
    // The challenge is taken from the device's own record, because the expected param_GetID line
    // below has to contain the same one.
    const QStringList challenges = Journal().Fields(host, "identity", "challenge");
    QCOMPARE(challenges.size(), 1);
    const QString strIf = ifIndex;
    // The prefix belongs to the param, get, set, config and param_GetID commands; the event, OSD
    // and monitor lines go out without it. With prefix "ast_" and interface 2, the first line is
    // "ast_param s 2 scene Board room 2" and the event line is "e 2 e_link_on".
    const QStringList expected = {
        prefix + "param s " + strIf + " scene Board room 2",
        prefix + "param save " + strIf,
        prefix + "param r " + strIf + " scene",
        prefix + "param g " + strIf + " nosuch",
        prefix + "get vo",
        prefix + "set -vo 1080p60",
        prefix + "get vo",
        prefix + "config --show --hdcp-enable",
        "e " + strIf + " e_link_on",
        "osd_on.sh " + strIf + " 462929",
        prefix + "param_GetID " + challenges.first(),
        "cat /sys/devices/platform/display/monitor_info",
    };
    QCOMPARE(Journal().Fields(host, "command", "text"), expected);

    const QJsonObject device = m_pSim->Control({{"cmd", "state"}, {"host", host}}).value("device").toObject();
    // Interfaces count from 1 on the command line but from 0 in the simulator's array, so "2"
    // looks at element 1.
    const int nIf = ifIndex.toInt() - 1;
    // Looks at the saved set, which proves that "param save" took effect and not just the write
    // before it.
    QCOMPARE(device.value("saved_params").toArray().at(nIf).toObject().value("scene").toString(),
             QString("Board room 2"));
    QCOMPARE(device.value("options").toObject().value("vo").toString(), QString("1080p60"));
}

// "resent" is what the second connection must send. A command leaves the queue only when its
// prompt arrives, so the one in flight at the failure is sent again with those behind it.
void TestSandboxSession::faults_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<E_CommResult>("result");
    QTest::addColumn<int>("disconnects");
    QTest::addColumn<QStringList>("resent");
    const QStringList all = {"e 1 e_a", "e 1 e_b", "e 1 e_c"};
    // The first command got its prompt and is done; the second was sent but never completed, so
    // the repeat starts with e_b. The time-out aborts the connection from the console's side,
    // which gives no disconnect report.
    QTest::newRow("no prompt after the second command")
        << QJsonObject{{"no_prompt_after", 2}} << E_CR_TIMEOUT << 0 << QStringList{"e 1 e_b", "e 1 e_c"};
    QTest::newRow("connection closed after the first command")
        << QJsonObject{{"close_after", 1}} << E_CR_FAILED << 1 << all;
    QTest::newRow("login refused") << QJsonObject{{"incorrect_password", true}} << E_CR_FAILED << 0 << all;
    QTest::newRow("telnet port refused") << QJsonObject{{"refuse_tcp", true}} << E_CR_FAILED << 0 << all;
    // The 3000 ms delay exceeds the 1000 ms time-out set in the test. The pattern limits it to the
    // event commands, so the login is not slowed and the time-out strikes the first command.
    QTest::newRow("replies slower than the time-out")
        << QJsonObject{{"reply_delay_ms", 3000}, {"match", "^e "}} << E_CR_TIMEOUT << 0 << all;
}

// A fault gives one failure report and keeps the queue: once the fault is gone, the next connection sends
// the unfinished commands again.
void TestSandboxSession::faults()
{
    QFETCH(QJsonObject, faults);
    QFETCH(E_CommResult, result);
    QFETCH(int, disconnects);
    QFETCH(QStringList, resent);
    QVERIFY(SetFaults(kRx, faults));
    CDeviceChannel channel(kRxAddress, QString(), "1");
    channel.Comm().SetReplyTimeout(1000);
    for (const char* szEvent : {"e_a", "e_b", "e_c"})
        QVERIFY(channel.Comm().SendEvent(szEvent));
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kMediumMs));
    QCOMPARE(channel.results.count(), 1);
    QCOMPARE(channel.Result(0), result);
    QCOMPARE(channel.disconnected.count(), disconnects);
    // Commands the device received before the failure are in the journal too; counting them lets
    // the last check look only at the second connection. With e_a and e_b already received, mid(2)
    // leaves e_b and e_c.
    const int nBefore = Journal().Fields(kRx, "command", "text").size();

    QVERIFY(SetFaults(kRx, {}));
    // A refused login can leave the connection up, and Connect() refuses while one exists, so the
    // channel is reset first. The queue survives the reset.
    channel.Comm().Reset();
    // The whole login shares one reply time-out, so the short value is lifted before the run that
    // has to succeed.
    channel.Comm().SetReplyTimeout(CBaseComm::kReplyTimeoutMs);
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kMediumMs));
    QCOMPARE(channel.results.count(), 2);
    QCOMPARE(channel.Result(1), E_CR_SUCCEED);
    QCOMPARE(Journal().Fields(kRx, "command", "text").mid(nBefore), resent);
}

void TestSandboxSession::garbledReplies_data()
{
    QTest::addColumn<QJsonObject>("faults");
    // The space after the verb keeps param_GetID out of the match, and the login is not matched
    // either, so this row cuts only the replies to the reads.
    const QString strReads = "^(param|get|config) ";
    QTest::newRow("replies in pieces") << QJsonObject{{"cut_replies", 3}, {"match", strReads}};
    QTest::newRow("zero bytes in replies") << QJsonObject{{"zero_bytes", true}};
    // Without a "match" the faults apply to all output, the login prompts included.
    QTest::newRow("both, login included") << QJsonObject{{"cut_replies", 2}, {"zero_bytes", true}};
}

// However the device's output is cut up or sprinkled with zero bytes, the reads give the same values.
void TestSandboxSession::garbledReplies()
{
    QFETCH(QJsonObject, faults);
    QVERIFY(SetFaults(kRx, faults));
    CDeviceChannel channel(kRxAddress, QString(), "1");
    QVERIFY(channel.Comm().ReadParam("scene", 1));
    QVERIFY(channel.Comm().ReadParam("ethaddr", 1));
    QVERIFY(channel.Comm().GetOption("vo"));
    QVERIFY(channel.Comm().ReadConfig("--hdcp-enable"));
    // The identity check is the strictest of these reads: its answer has to survive the cutting
    // whole for the verdict to be true.
    QVERIFY(channel.Comm().VerifyDevId(false));
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kLongMs));
    QCOMPARE(channel.results.count(), 1);
    QCOMPARE(channel.Result(0), E_CR_SUCCEED);
    QCOMPARE(Reads(channel.params),
             (QList<QByteArrayList>{{"scene", "Lobby", "ok"}, {"ethaddr", "0a:00:00:00:00:01", "ok"}}));
    QCOMPARE(Reads(channel.options), (QList<QByteArrayList>{{"vo", "auto", "ok"}}));
    QCOMPARE(Reads(channel.configs), (QList<QByteArrayList>{{"--hdcp-enable", "n", "ok"}}));
    QCOMPARE(channel.verdicts.count(), 1);
    QCOMPARE(channel.verdicts.at(0).at(0).toBool(), true);
}

// The login of a device with an unprivileged shell, its every reply cut in pieces: "sudo su" goes out
// once, so the sudo password prompt gets the password.
void TestSandboxSession::ubuntuLoginInPieces()
{
    // No "match" is given, so the login prompts are cut as well.
    QVERIFY(SetFaults(kUbuntuRx, {{"cut_replies", 7}}));
    CDeviceChannel channel("10.77.1.3", "mv_", "1");
    QVERIFY(channel.Comm().GetOption("vo"));
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kLongMs));
    QCOMPARE(channel.Result(0), E_CR_SUCCEED);
    QCOMPARE(Reads(channel.options), (QList<QByteArrayList>{{"vo", "auto", "ok"}}));
    // Comparing the complete list catches a repeated "sudo" as well as a missing step.
    QCOMPARE(Journal().Fields(kUbuntuRx, "login", "step"),
             (QStringList{"user", "sudo", "sudo_password", "ok"}));
}

void TestSandboxSession::longLineBeforePrompt_data()
{
    QTest::addColumn<int>("length");
    // The prompt "/ # " adds 4 bytes to the text: 1019 + 4 = 1023 is still below the limit of
    // 1024, and 1020 + 4 = 1024 reaches it.
    QTest::newRow("the tail one byte short of the limit") << 1019;
    QTest::newRow("the tail at the limit") << 1020;
    QTest::newRow("the tail far beyond it") << 5000;
}

// Text without a line end before a command's prompt: however long, the prompt still completes the command
// (the overlong text is dropped with a warning).
void TestSandboxSession::longLineBeforePrompt()
{
    QFETCH(int, length);
    // Only the parameter write gets the long line, so the event after it shows that the channel
    // carries on normally.
    QVERIFY(SetFaults(kRx, {{"long_line", length}, {"match", "^param s "}}));
    CDeviceChannel channel(kRxAddress, QString(), "1");
    channel.Comm().SetReplyTimeout(2000);
    QVERIFY(channel.Comm().WriteParam("scene", "Long"));
    QVERIFY(channel.Comm().SendEvent("e_a"));
    // Qt Test fails a test whose announced message never comes, so the warning is announced only
    // for the rows that reach the limit, and before the connection that causes it.
    if (length + 4 >= 1024)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Recv line length\\(\\d+\\) too long"));
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kMediumMs));
    QCOMPARE(channel.Result(0), E_CR_SUCCEED);
    QCOMPARE(Journal().Fields(kRx, "command", "text"), (QStringList{"param s 1 scene Long", "e 1 e_a"}));
}

// A rebooting device prints no prompt: its last words complete the command, then it goes away and comes
// back with what was saved.
void TestSandboxSession::rebootEndsSession()
{
    CDeviceChannel channel(kRxAddress, QString(), "1");
    QVERIFY(channel.Comm().WriteParam("scene", "Saved"));
    QVERIFY(channel.Comm().SaveParam());
    // Sent as a raw line behind the save, so the value is stored before the device goes down.
    QVERIFY(channel.Comm().PushSendData("reboot", true));
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kMediumMs));
    QCOMPARE(channel.Result(0), E_CR_SUCCEED);
    // The disconnect follows the queue's result. With nothing left in the queue, it must not add a
    // second result, which the next line checks.
    QTRY_COMPARE_WITH_TIMEOUT(channel.disconnected.count(), 1, kMediumMs);
    QCOMPARE(channel.results.count(), 1);
    // The device has to be up again before the next Connect(), or the connection could be refused.
    QVERIFY(Journal().WaitFor(kRx, "boot", kMediumMs));

    QVERIFY(channel.Comm().ReadParam("scene", 1));
    QVERIFY(channel.Comm().Connect());
    QVERIFY(channel.results.wait(kMediumMs));
    // The spies are not cleared between the two connections, so the second run's result is at
    // index 1.
    QCOMPARE(channel.Result(1), E_CR_SUCCEED);
    QCOMPARE(Reads(channel.params), (QList<QByteArrayList>{{"scene", "Saved", "ok"}}));
}

HOI_TEST_GUILESS_MAIN(TestSandboxSession)
#include "tst_sandboxsession.moc"
