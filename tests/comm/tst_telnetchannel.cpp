// The telnet channel: transport, negotiation, receive path, login dialogue, command queue and its results.
#include "commsession.h"
#include "fakecomm.h"
#include "testmain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <utility>

namespace {
using HoiTest::CFakeComm;
using HoiTest::kShortMs;

QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// A port on 127.0.0.1 that nobody listens on.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Collects every message the program writes while it lives.
class CMessageCapture
{
public:
    CMessageCapture() : m_previous(qInstallMessageHandler(&CMessageCapture::Handler)) { s_pCapture = this; }
    ~CMessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_pCapture = nullptr;
    }
    QStringList messages;

private:
    static void Handler(QtMsgType eType, const QMessageLogContext& context, const QString& strMsg)
    {
        s_pCapture->messages << strMsg;
        s_pCapture->m_previous(eType, context, strMsg);
    }
    static CMessageCapture* s_pCapture;
    QtMessageHandler m_previous;
};
CMessageCapture* CMessageCapture::s_pCapture = nullptr;

// A telnet channel whose test runs something just before the channel takes in the next chunk, while the
// chunk is already read from the socket: what the peer sends then arrives while the channel handles it.
class CPacedChannel : public CTelnetComm
{
public:
    explicit CPacedChannel(quint16 nPort)
        : CTelnetComm(QString(), "1", "127.0.0.1", nPort, nullptr,
                      CAppSettings(QString("/nonexistent/app.ini")))
    {
    }
    void BeforeNextChunk(std::function<void()> step) { m_step = std::move(step); }

protected:
    void OnReceiveData(const QByteArray& data) override
    {
        if (const std::function<void()> step = std::exchange(m_step, nullptr))
            step();
        CTelnetComm::OnReceiveData(data);
    }

private:
    std::function<void()> m_step;
};

// Overlong tails are warned about; how many warnings a flood gives depends on how it is cut up.
class CQuietWarnings
{
public:
    CQuietWarnings() { QLoggingCategory::setFilterRules("hoi.comm.warning=false"); }
    ~CQuietWarnings() { QLoggingCategory::setFilterRules(QString()); }
};

E_CommResult ResultAt(const QSignalSpy& spy, int nIndex)
{
    return spy.at(nIndex).at(0).value<E_CommResult>();
}

// Everything the channel reported as received, in order.
QByteArray ReceivedText(const QSignalSpy& received)
{
    QByteArray text;
    for (const QList<QVariant>& args : received)
        text += args.at(0).toByteArray();
    return text;
}
} // namespace

class TestTelnetChannel : public QObject
{
    Q_OBJECT

private slots:
    void connectRefusesAddress_data();
    void connectRefusesAddress();
    void connectRefusedWhileConnected();

    void negotiation_data();
    void negotiation();
    void splitOfferIsNotAnswered();
    void textBeforeOfferIsDiscarded();
    void unknownOfferLeavesText();
    void outputDuringAnswer_data();
    void outputDuringAnswer();

    void loginPrompt_data();
    void loginPrompt();
    void loginFromSettings_data();
    void loginFromSettings();
    void passwordNeverShown();
    void echoedPasswordMasked_data();
    void echoedPasswordMasked();
    void ubuntuShellBecomesRoot();
    void sudoSentOnce_data();
    void sudoSentOnce();
    void incorrectPasswordFailsQueue();
    void loginStepAskedAgain_data();
    void loginStepAskedAgain();
    void endlessNegotiationTimesOut();
    void slowLoginTimesOut();

    void tailLength_data();
    void tailLength();
    void promptAfterOverlongText_data();
    void promptAfterOverlongText();
    void eachByteReportedOnce_data();
    void eachByteReportedOnce();
    void zeroBytesRemoved();
    void zeroOnlyChunkAddsNothing();
    void emptyLinesSkipped();
    void lineEndSplitAcrossChunks();

    void pushWhileReadySendsAtOnce();
    void commandsQueuedBeforeConnect();
    void nullCommand_data();
    void nullCommand();
    void sameCommandSentTwice();
    void longLineKeepsOrder();
    void timeoutKeepsUnfinishedCommand();
    void silentDeviceTimesOut();
    void replyTimeoutFromEachWrite();
    void clearSendQueueInFlight();
    void lostConnection_data();
    void lostConnection();
    void refusedConnection_data();
    void refusedConnection();
    void sendFailureKeepsQueue();
    void rebootCompletesWithoutPrompt();
    void strayPromptReportsNothing();
    void commandIsOneLine_data();
    void commandIsOneLine();
    void unknownCommand_data();
    void unknownCommand();

    void hostileInput_data();
    void hostileInput();
};

void TestTelnetChannel::connectRefusesAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << "";
    QTest::newRow("host name") << "localhost";
    QTest::newRow("garbage") << "10.0.0.999";
    QTest::newRow("shell characters") << "127.0.0.1; reboot";
}

void TestTelnetChannel::connectRefusesAddress()
{
    QFETCH(QString, host);
    CCommSession session;
    session.Comm().SetHost(host);
    QVERIFY(!session.Comm().Connect());
    QVERIFY(!session.Comm().IsConnecting());
    QCOMPARE(session.results.count(), 0);
}

void TestTelnetChannel::connectRefusedWhileConnected()
{
    CCommSession session;
    QVERIFY(session.Comm().Connect());
    QVERIFY(session.Comm().IsConnecting());
    QVERIFY(!session.Comm().Connect());
    QTRY_VERIFY(session.Comm().IsConnected());
    QVERIFY(!session.Comm().Connect());
    QCOMPARE(session.connected.count(), 1);
}

void TestTelnetChannel::negotiation_data()
{
    QTest::addColumn<QByteArray>("offer");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("DO terminal type, speed, X display, new environment")
        << Hex("fffd18fffd20fffd23fffd27") << Hex("fffc18fffc20fffc23fffc27");
    QTest::newRow("WILL suppress go-ahead, DO echo, window size, WILL status, DO flow control")
        << Hex("fffb03fffd01fffd1ffffb05fffd21") << Hex("fffd03fffd01fffc1ffffe05fffc21");
    QTest::newRow("first row and old environment")
        << Hex("fffd18fffd20fffd23fffd27fffd24") << Hex("fffc18fffc20fffc23fffc27fffc24");
    QTest::newRow("second row and line mode")
        << Hex("fffb03fffd01fffd22fffd1ffffb05fffd21") << Hex("fffd03fffd01fffc22fffc1ffffe05fffc21");
    QTest::newRow("WILL echo") << Hex("fffb01") << QByteArray();
    QTest::newRow("WILL echo, DO timing mark, DO binary")
        << Hex("fffb01fffd06fffd00") << Hex("fffd01fffc06fffc00");
}

// Each offer is answered in one write, byte for byte (the last answer ends in a zero byte), and the buffer
// is empty afterwards: the next text arrives alone.
void TestTelnetChannel::negotiation()
{
    QFETCH(QByteArray, offer);
    QFETCH(QByteArray, answer);
    CCommSession session;
    QVERIFY(session.Connect());
    session.Peer().Send(offer);
    if (!answer.isEmpty()) {
        QVERIFY(session.Expect(answer));
        QCOMPARE(session.sent.count(), 1);
        QCOMPARE(session.sent.at(0).at(0).toByteArray(), answer);
        QCOMPARE(session.sent.at(0).at(1).toBool(), true);
    }
    QVERIFY(session.Feed("login: "));
    QVERIFY(session.Expect("root\r\n"));
    QCOMPARE(session.received.count(), 1);
    QCOMPARE(session.received.at(0).at(0).toByteArray(), QByteArray("login: "));
}

// Each half alone matches no offer and is dropped as a whole.
void TestTelnetChannel::splitOfferIsNotAnswered()
{
    CFakeComm comm;
    comm.Open();
    comm.Feed(Hex("fffd18fffd20"));
    comm.Feed(Hex("fffd23fffd27"));
    QCOMPARE(comm.Written(), QByteArray());
    comm.Feed("login: ");
    QCOMPARE(comm.Written(), QByteArray("root\r\n"));
}

// An offer arriving after unterminated text starts the buffer afresh, so it is still recognised.
void TestTelnetChannel::textBeforeOfferIsDiscarded()
{
    CCommSession session;
    QVERIFY(session.Connect());
    QVERIFY(session.Feed("Welcome"));
    session.Peer().Send(Hex("fffd18fffd20fffd23fffd27"));
    QVERIFY(session.Expect(Hex("fffc18fffc20fffc23fffc27")));
}

// An offer the console does not know is not answered; what follows its leading bytes is text.
void TestTelnetChannel::unknownOfferLeavesText()
{
    CCommSession session;
    QVERIFY(session.Connect());
    QVERIFY(session.Feed(Hex("fffb99fffd18") + "box login: "));
    QVERIFY(session.Expect("root\r\n"));
    QCOMPARE(session.received.at(0).at(0).toByteArray(), QByteArray("box login: "));
}

void TestTelnetChannel::outputDuringAnswer_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QByteArray>("answers");
    // A device that offers once and, its wait for the answer over, shows the login prompt.
    QTest::newRow("login prompt during the answer to an offer")
        << Hex("fffb03fffd01fffd1ffffb05fffd21") << QByteArray("login: ")
        << Hex("fffd03fffd01fffc1ffffe05fffc21") + "root\r\n";
    QTest::newRow("next offer during the answer to an offer")
        << Hex("fffd18fffd20fffd23fffd27") << Hex("fffb03fffd01fffd1ffffb05fffd21")
        << Hex("fffc18fffc20fffc23fffc27fffd03fffd01fffc1ffffe05fffc21");
    QTest::newRow("password prompt during the user name")
        << QByteArray("login: ") << QByteArray("Password: ") << QByteArray("root\r\n\r\n");
}

// What the device sends while the channel is still writing its answer to the previous chunk is handled
// as soon as that answer is out, not when the device sends something more.
void TestTelnetChannel::outputDuringAnswer()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, next);
    QFETCH(QByteArray, answers);
    HoiTest::CScriptedPeer peer;
    CPacedChannel comm(peer.Port());
    QVERIFY(comm.Connect());
    QVERIFY(peer.WaitForClient());
    QTRY_VERIFY(comm.IsConnected());
    comm.BeforeNextChunk([&peer, next] { peer.Send(next); });
    peer.Send(first);
    QCOMPARE(peer.WaitAndTake(answers.size()), answers);
}

void TestTelnetChannel::loginPrompt_data()
{
    QTest::addColumn<QByteArray>("prompt");
    QTest::addColumn<bool>("answered");
    QTest::newRow("without line end") << QByteArray("login: ") << true;
    QTest::newRow("after the host name") << QByteArray("matrix-rx login: ") << true;
    QTest::newRow("upper case") << QByteArray("LOGIN: ") << true;
    QTest::newRow("complete line") << QByteArray("login: \r\n") << false;
    QTest::newRow("without the space") << QByteArray("login:") << false;
}

void TestTelnetChannel::loginPrompt()
{
    QFETCH(QByteArray, prompt);
    QFETCH(bool, answered);
    CCommSession session;
    QVERIFY(session.Connect());
    QVERIFY(session.Feed(prompt));
    if (answered)
        QVERIFY(session.Expect("root\r\n"));
    // Whatever an unanswered prompt would have caused arrives before the answer to this one.
    QVERIFY(session.Feed("Password: "));
    QVERIFY(session.Expect("\r\n"));
}

void TestTelnetChannel::loginFromSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("userLine");
    QTest::addColumn<QByteArray>("passwordLine");
    QTest::newRow("defaults") << QByteArray("appendver=true\n") << QByteArray("root\r\n")
                              << QByteArray("\r\n");
    QTest::newRow("user and password") << QByteArray("telnet_user=admin\ntelnet_password=Zx9-q\n")
                                       << QByteArray("admin\r\n") << QByteArray("Zx9-q\r\n");
    // The settings file is UTF-8 text, and the device gets the password as UTF-8.
    QTest::newRow("non-ASCII password") << QByteArray("telnet_password=gr\xC3\xBC\xC3\x9F\n")
                                        << QByteArray("root\r\n") << QByteArray("gr\xC3\xBC\xC3\x9F\r\n");
}

void TestTelnetChannel::loginFromSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, userLine);
    QFETCH(QByteArray, passwordLine);
    CCommSession session(QString(), "1", ini);
    QVERIFY(session.Connect());
    QVERIFY(session.LogIn(userLine.chopped(2), passwordLine));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
}

// The password reaches the device, but neither the channel's signals nor any log line show it.
void TestTelnetChannel::passwordNeverShown()
{
    const QByteArray password = "N0t-f0r-l0gs";
    // The channel's traces are off by default; switched on here so that they are checked too.
    QLoggingCategory::setFilterRules("hoi.comm.debug=true");
    CMessageCapture capture;
    CCommSession session(QString(), "1", "telnet_password=" + password + "\n");
    QVERIFY(session.Connect());
    session.Peer().Send("login: ");
    QVERIFY(session.Expect("root\r\n"));
    session.Peer().Send("Password: ");
    QVERIFY(session.Expect(password + "\r\n"));
    session.Peer().Send("\r\nubuntu@box:~$ ");
    QVERIFY(session.Expect("sudo su\r\n"));
    session.Peer().Send("sudo su\r\n[sudo] password for ubuntu: ");
    QVERIFY(session.Expect(password + "\r\n"));
    QCOMPARE(session.sent.count(), 4);
    QCOMPARE(session.sent.at(1).at(0).toByteArray(), QByteArray("********"));
    QCOMPARE(session.sent.at(3).at(0).toByteArray(), QByteArray("********"));
    for (const QList<QVariant>& args : qAsConst(session.sent))
        QVERIFY2(!args.at(0).toByteArray().contains(password), args.at(0).toByteArray());
    QVERIFY(!capture.messages.isEmpty());
    QLoggingCategory::setFilterRules(QString());
    for (const QString& strMsg : qAsConst(capture.messages))
        QVERIFY2(!strMsg.contains(password), qPrintable(strMsg));
}

void TestTelnetChannel::echoedPasswordMasked_data()
{
    QTest::addColumn<QByteArrayList>("echo");
    QTest::newRow("in one piece") << QByteArrayList{"N0t-f0r-l0gs\r\n/ # "};
    QTest::newRow("in two pieces") << QByteArrayList{"N0t-f0", "r-l0gs\r\n/ # "};
    QTest::newRow("cut anywhere") << QByteArrayList{"N", "0t-f0r-l0g", "s", "\r", "\n/ # "};
    QTest::newRow("twice, the second cut") << QByteArrayList{"N0t-f0r-l0gsN0t-", "f0r-l0gs\r\n/ # "};
}

// A device that echoes the password: the received text the channel reports shows it masked, however the
// echo is cut up, and no trace shows it either.
void TestTelnetChannel::echoedPasswordMasked()
{
    QFETCH(QByteArrayList, echo);
    const QByteArray password = "N0t-f0r-l0gs";
    QLoggingCategory::setFilterRules("hoi.comm.debug=true");
    CMessageCapture capture;
    CCommSession session(QString(), "1", "telnet_password=" + password + "\n");
    QVERIFY(session.Connect());
    session.Peer().Send("login: ");
    QVERIFY(session.Expect("root\r\n"));
    session.Peer().Send("root\r\nPassword: ");
    QVERIFY(session.Expect(password + "\r\n"));
    for (const QByteArray& piece : echo) {
        // A piece that may begin the password is held back; the buffer shows that it has arrived.
        const int nBuffered = session.Comm().RecvBufferSize();
        const int nReceived = session.received.count();
        session.Peer().Send(piece);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return session.Comm().RecvBufferSize() != nBuffered || session.received.count() != nReceived;
            },
            kShortMs));
    }
    QTRY_COMPARE(session.results.count(), 1);
    QLoggingCategory::setFilterRules(QString());
    QByteArray shownEcho = echo.join();
    shownEcho.replace(password, "********");
    QCOMPARE(ReceivedText(session.received), "login: root\r\nPassword: " + shownEcho);
    for (const QString& strMsg : qAsConst(capture.messages))
        QVERIFY2(!strMsg.contains(password), qPrintable(strMsg));
}

// An unprivileged shell becomes root through sudo; the root prompt then starts the queue.
void TestTelnetChannel::ubuntuShellBecomesRoot()
{
    CCommSession session;
    QVERIFY(session.Comm().PushSendData("param g 1 scene", true));
    QVERIFY(session.Connect());
    session.Peer().Send("login: ");
    QVERIFY(session.Expect("root\r\n"));
    session.Peer().Send("Password: ");
    QVERIFY(session.Expect("\r\n"));
    session.Peer().Send("\r\nubuntu@box:~$ ");
    QVERIFY(session.Expect("sudo su\r\n"));
    session.Peer().Send("sudo su\r\n[sudo] password for ubuntu: ");
    QVERIFY(session.Expect("\r\n"));
    session.Peer().Send("\r\nroot@box:/home/ubuntu# ");
    QVERIFY(session.Expect("param g 1 scene\r\n"));
    QVERIFY(session.Feed("param g 1 scene\r\n3\r\nroot@box:/home/ubuntu# "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
}

void TestTelnetChannel::sudoSentOnce_data()
{
    QTest::addColumn<QByteArrayList>("prompt");
    QTest::newRow("in one piece") << QByteArrayList{"ubuntu@box:~$ "};
    QTest::newRow("in two pieces") << QByteArrayList{"ubuntu@", "box:~$ "};
    QTest::newRow("cut anywhere") << QByteArrayList{"ubu", "ntu@b", "ox:~", "$ "};
}

// However the unprivileged prompt is cut up, "sudo su" goes out once: a second one would reach the sudo
// password prompt and be taken for the password.
void TestTelnetChannel::sudoSentOnce()
{
    QFETCH(QByteArrayList, prompt);
    CCommSession session;
    QVERIFY(session.Connect());
    session.Peer().Send("login: ");
    QVERIFY(session.Expect("root\r\n"));
    QVERIFY(session.Feed("root\r\n"));
    for (const QByteArray& piece : prompt)
        QVERIFY(session.Feed(piece));
    session.Peer().Send("sudo su\r\n[sudo] password for ubuntu: ");
    QVERIFY(session.Expect("sudo su\r\n\r\n"));
    QVERIFY(session.Feed("\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
}

// A refused login fails the queue but keeps it and the connection: the device object decides.
void TestTelnetChannel::incorrectPasswordFailsQueue()
{
    CCommSession session;
    QVERIFY(session.Comm().PushSendData("param g 1 scene", true));
    QVERIFY(session.Connect());
    session.Peer().Send("login: ");
    QVERIFY(session.Expect("root\r\n"));
    QVERIFY(session.Feed("\r\nincorrect password"));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_FAILED);
    QVERIFY(session.Comm().IsConnected());
    QVERIFY(session.Feed("\r\n/ # "));
    QVERIFY(session.Expect("param g 1 scene\r\n"));
}

void TestTelnetChannel::loginStepAskedAgain_data()
{
    // What the device prints and what the console answers to each; the device's last text asks again.
    QTest::addColumn<QByteArrayList>("dialogue");
    QTest::addColumn<QByteArrayList>("answers");
    QTest::newRow("login after the password")
        << QByteArrayList{"login: ", "root\r\nPassword: ", "\r\nLogin incorrect\r\n\r\nlogin: "}
        << QByteArrayList{"root\r\n", "\r\n"};
    QTest::newRow("password asked again") << QByteArrayList{"login: ", "root\r\nPassword: ", "\r\nPassword: "}
                                          << QByteArrayList{"root\r\n", "\r\n"};
    QTest::newRow("login again without a password step")
        << QByteArrayList{"login: ", "root\r\n\r\nlogin: "} << QByteArrayList{"root\r\n"};
    QTest::newRow("sudo password asked again")
        << QByteArrayList{"login: ", "root\r\nubuntu@box:~$ ",
                          "sudo su\r\n[sudo] password for ubuntu: ", "\r\n[sudo] password for ubuntu: "}
        << QByteArrayList{"root\r\n", "sudo su\r\n", "\r\n"};
}

// A device that asks again for a step it was answered did not take the answer: the login fails at once and
// once; asking on gets neither another answer nor another report. The queue stays for the device object.
void TestTelnetChannel::loginStepAskedAgain()
{
    QFETCH(QByteArrayList, dialogue);
    QFETCH(QByteArrayList, answers);
    CCommSession session;
    QSignalSpy refused(&session.Comm(), &CBaseComm::OnLoginRefused);
    QVERIFY(session.Comm().PushSendData("e 1 x", true));
    QVERIFY(session.Connect());
    for (int i = 0; i < answers.size(); ++i) {
        session.Peer().Send(dialogue.at(i));
        QVERIFY(session.Expect(answers.at(i)));
    }
    QVERIFY(session.Feed(dialogue.last()));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_FAILED);
    QCOMPARE(refused.count(), 1);
    for (int i = 0; i < 3; ++i)
        QVERIFY(session.Feed(dialogue.last()));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(refused.count(), 1);
    // Had anything been answered meanwhile, it would arrive before the queued command.
    QVERIFY(session.Feed("\r\n/ # "));
    QVERIFY(session.Expect("e 1 x\r\n"));
}

// A device that negotiates for ever gets every offer answered, but the login keeps the deadline it got
// when the connection came up.
void TestTelnetChannel::endlessNegotiationTimesOut()
{
    CCommSession session;
    session.Comm().SetReplyTimeout(300);
    QVERIFY(session.Comm().PushSendData("e 1 x", true));
    QVERIFY(session.Connect());
    const QByteArray offer = Hex("fffd18fffd20fffd23fffd27");
    const QByteArray answer = Hex("fffc18fffc20fffc23fffc27");
    QElapsedTimer clock;
    clock.start();
    while (session.results.isEmpty() && clock.elapsed() < HoiTest::kMediumMs) {
        session.Peer().Send(offer);
        session.Peer().WaitAndTake(answer.size());
    }
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_TIMEOUT);
    QVERIFY(!session.Comm().IsConnected());
}

// The login's steps do not restart the reply time-out: a login that takes longer than one time-out from
// the connection fails, however soon each step is answered.
void TestTelnetChannel::slowLoginTimesOut()
{
    constexpr int kTimeoutMs = 2000;
    constexpr int kStepMs = kTimeoutMs * 7 / 10;
    CCommSession session;
    session.Comm().SetReplyTimeout(kTimeoutMs);
    QVERIFY(session.Connect());
    session.Peer().Send("login: ");
    QVERIFY(session.Expect("root\r\n"));
    QVERIFY(!session.results.wait(kStepMs));
    session.Peer().Send("root\r\nPassword: ");
    QVERIFY(session.Expect("\r\n"));
    // Due kTimeoutMs after the connection, not after the answer to the password prompt.
    QVERIFY(session.results.wait(kStepMs));
    QCOMPARE(ResultAt(session.results, 0), E_CR_TIMEOUT);
}

void TestTelnetChannel::tailLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1023 bytes") << 1023 << true;
    QTest::newRow("1024 bytes") << 1024 << false;
    QTest::newRow("4096 bytes") << 4096 << false;
}

// An unterminated tail is checked while it is shorter than 1024 bytes, and dropped whole from then on.
void TestTelnetChannel::tailLength()
{
    QFETCH(int, length);
    QFETCH(bool, kept);
    CCommSession session;
    QVERIFY(session.Connect());
    const QByteArray tail = QByteArray(length - 7, 'a') + "login: ";
    if (!kept)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("Recv line length(%1) too long. \n").arg(length)));
    session.Peer().Send(tail);
    QTRY_COMPARE(ReceivedText(session.received).size(), length);
    if (kept)
        QVERIFY(session.Expect("root\r\n"));
    // A dropped tail is gone: the next chunk starts the buffer afresh.
    QCOMPARE(session.Comm().RecvBufferSize(), kept ? length : 0);
    QVERIFY(session.Feed("\r\nPassword: "));
    QVERIFY(session.Expect("\r\n"));
}

void TestTelnetChannel::promptAfterOverlongText_data()
{
    QTest::addColumn<QByteArrayList>("output");
    QTest::newRow("1020 bytes and the prompt") << QByteArrayList{QByteArray(1020, 'x') + "/ # "};
    QTest::newRow("the prompt in the chunk that makes 1024 bytes")
        << QByteArrayList{QByteArray(1000, 'x'), QByteArray(20, 'x') + "/ # "};
    QTest::newRow("64 KB and the prompt") << QByteArrayList{QByteArray(64 * 1024, 'x') + "/ # "};
}

// Overlong unterminated text is dropped with the warning, but a prompt at its end still completes the
// command and stays the start of the next command's echo.
void TestTelnetChannel::promptAfterOverlongText()
{
    QFETCH(QByteArrayList, output);
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().PushSendData("param s 1 scene 5", true));
    QVERIFY(session.Comm().ReadParam("scene", 1));
    QVERIFY(session.Expect("param s 1 scene 5\r\n"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Recv line length\\(\\d+\\) too long"));
    QVERIFY(session.Feed("param s 1 scene 5\r\n"));
    for (const QByteArray& chunk : output)
        QVERIFY(session.Feed(chunk));
    QVERIFY(session.Expect("param g 1 scene\r\n"));
    QVERIFY(session.Feed("param g 1 scene\r\n5\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(1).toByteArray(), QByteArray("5"));
}

void TestTelnetChannel::eachByteReportedOnce_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::newRow("a line in pieces") << QByteArrayList{"param g 1 sc", "ene\r", "\n12", "\r\n/ ", "# "};
    QByteArrayList junk;
    for (int i = 0; i < 200; ++i)
        junk << QByteArray(100, char('a' + i % 26));
    QTest::newRow("text without line ends") << junk;
}

// The channel reports each chunk's new text, once: a device that streams text without line ends neither
// repeats itself in the reports nor grows the buffer.
void TestTelnetChannel::eachByteReportedOnce()
{
    QFETCH(QByteArrayList, chunks);
    const CQuietWarnings quiet;
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.received.clear();
    for (const QByteArray& chunk : chunks)
        QVERIFY(session.Feed(chunk));
    QCOMPARE(session.received.count(), chunks.size());
    QCOMPARE(ReceivedText(session.received), chunks.join());
    QVERIFY(session.Comm().RecvBufferSize() < 1024);
}

void TestTelnetChannel::zeroBytesRemoved()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    const QByteArray zero(1, '\0');
    QVERIFY(session.Feed("param g 1 na" + zero + "me\r\n4" + zero + "2\r\n/" + zero + " # "));
    QCOMPARE(session.received.last().at(0).toByteArray(), QByteArray("param g 1 name\r\n42\r\n/ # "));
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(0).toByteArray(), QByteArray("name"));
    QCOMPARE(session.params.at(0).at(1).toByteArray(), QByteArray("42"));
}

// The prompt that completed one command stays in the buffer; a chunk of zero bytes after it must not
// complete the next command as well.
void TestTelnetChannel::zeroOnlyChunkAddsNothing()
{
    CFakeComm comm;
    comm.Open();
    QSignalSpy results(&comm, &CBaseComm::OnSendQueueReturn);
    QSignalSpy received(&comm, &CBaseComm::OnRecvData);
    QVERIFY(comm.PushSendData("e 1 first", true));
    QVERIFY(comm.PushSendData("e 1 second", true));
    comm.Feed("/ # ");
    comm.Feed("e 1 first\r\n/ # ");
    QCOMPARE(comm.Written(), QByteArray("e 1 first\r\ne 1 second\r\n"));
    const int nReceived = received.count();
    comm.Feed(QByteArray(3, '\0'));
    QCOMPARE(received.count(), nReceived);
    QCOMPARE(results.count(), 0);
    comm.Feed("e 1 second\r\n/ # ");
    QCOMPARE(results.count(), 1);
    QCOMPARE(ResultAt(results, 0), E_CR_SUCCEED);
}

// An empty line is not a line: the value before it is still the previous line when the prompt comes.
void TestTelnetChannel::emptyLinesSkipped()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Feed("param g 1 scene\r\n7\r\n\r\n\r\n/ # "));
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(1).toByteArray(), QByteArray("7"));
}

void TestTelnetChannel::lineEndSplitAcrossChunks()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Feed("param g 1 sc"));
    QVERIFY(session.Feed("ene\r"));
    QVERIFY(session.Feed("\n12"));
    QVERIFY(session.Feed("\r\n/ "));
    QVERIFY(session.Feed("# "));
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(0).toByteArray(), QByteArray("scene"));
    QCOMPARE(session.params.at(0).at(1).toByteArray(), QByteArray("12"));
}

void TestTelnetChannel::pushWhileReadySendsAtOnce()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().PushSendData("e 1 link_on", true));
    QVERIFY(session.Expect("e 1 link_on\r\n"));
    QVERIFY(session.Comm().PushSendData("param save 1", true));
    QVERIFY(session.Feed("e 1 link_on\r\n/ # "));
    QVERIFY(session.Expect("param save 1\r\n"));
    QCOMPARE(session.results.count(), 0);
    QVERIFY(session.Feed("param save 1\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
}

void TestTelnetChannel::commandsQueuedBeforeConnect()
{
    CCommSession session;
    const QList<QByteArray> commands = {"param g 1 scene", "param g 1 name", "e 1 osd"};
    for (const QByteArray& cmd : commands)
        QVERIFY(session.Comm().PushSendData(cmd.constData(), true));
    QVERIFY(session.ConnectAndLogIn());
    for (const QByteArray& cmd : commands) {
        QVERIFY(session.Expect(cmd + "\r\n"));
        QCOMPARE(session.results.count(), 0);
        QVERIFY(session.Feed(cmd + "\r\n/ # "));
    }
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
}

void TestTelnetChannel::nullCommand_data()
{
    QTest::addColumn<bool>("appendCrlf");
    QTest::addColumn<bool>("queued");
    QTest::newRow("with line end") << true << true;
    QTest::newRow("without line end") << false << false;
}

void TestTelnetChannel::nullCommand()
{
    QFETCH(bool, appendCrlf);
    QFETCH(bool, queued);
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QCOMPARE(session.Comm().PushSendData(nullptr, appendCrlf), queued);
    QVERIFY(session.Comm().PushSendData("sentinel", true));
    QVERIFY(session.Expect(queued ? "\r\n" : "sentinel\r\n"));
}

void TestTelnetChannel::sameCommandSentTwice()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().PushSendData("e 1 next", true));
    QVERIFY(session.Comm().PushSendData("e 1 next", true));
    QVERIFY(session.Expect("e 1 next\r\n"));
    QVERIFY(session.Feed("e 1 next\r\n/ # "));
    QVERIFY(session.Expect("e 1 next\r\n"));
    QVERIFY(session.Feed("e 1 next\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
}

// A line longer than the connection takes at once goes out whole, and the next command, sent while most
// of it is still waiting in the channel, arrives behind it.
void TestTelnetChannel::longLineKeepsOrder()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    const QByteArray longLine(32 * 1024 * 1024, 'x');
    QVERIFY(session.Comm().PushSendData(longLine.constData(), true));
    QVERIFY(session.Comm().PushSendData("e 1 next", true));
    QVERIFY(session.Feed("/ # "));
    const QByteArray expected = longLine + "\r\ne 1 next\r\n";
    const QByteArray got = session.Peer().WaitAndTake(expected.size(), HoiTest::kLongMs);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
}

// No prompt in time: the connection is aborted, one E_CR_TIMEOUT is reported, and the unfinished command
// is sent again after the next login.
void TestTelnetChannel::timeoutKeepsUnfinishedCommand()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    session.Comm().SetReplyTimeout(300);
    QVERIFY(session.Comm().PushSendData("param g 1 scene", true));
    QVERIFY(session.Expect("param g 1 scene\r\n"));
    QVERIFY(session.results.wait(HoiTest::kMediumMs));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_TIMEOUT);
    QVERIFY(!session.Comm().IsConnected());
    QVERIFY(session.Peer().WaitForDisconnected());
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(session.disconnected.count(), 0);
    session.Comm().SetReplyTimeout(CBaseComm::kReplyTimeoutMs);
    QVERIFY(session.ConnectAndLogIn());
    QVERIFY(session.Expect("param g 1 scene\r\n"));
}

// A device that accepts the connection and then stays silent: the queue fails by the reply time-out
// instead of waiting for a login that never comes.
void TestTelnetChannel::silentDeviceTimesOut()
{
    CCommSession session;
    session.Comm().SetReplyTimeout(300);
    QVERIFY(session.Comm().PushSendData("param g 1 scene", true));
    QVERIFY(session.Connect());
    QVERIFY(session.results.wait(HoiTest::kMediumMs));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_TIMEOUT);
    QVERIFY(!session.Comm().IsConnected());
    QVERIFY(session.Expect(QByteArray()));
}

// Each command has the whole reply time-out from its own write, however long the one before it took.
void TestTelnetChannel::replyTimeoutFromEachWrite()
{
    constexpr int kTimeoutMs = 1000;
    constexpr int kReplyAfterMs = 600;
    CCommSession session;
    session.Comm().SetReplyTimeout(kTimeoutMs);
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().PushSendData("e 1 first", true));
    QVERIFY(session.Comm().PushSendData("e 1 second", true));
    QVERIFY(session.Expect("e 1 first\r\n"));
    QVERIFY(!session.results.wait(kReplyAfterMs));
    QVERIFY(session.Feed("e 1 first\r\n/ # "));
    QVERIFY(session.Expect("e 1 second\r\n"));
    // Past the first command's time-out, within the second's.
    QVERIFY(!session.results.wait(kReplyAfterMs));
    QVERIFY(session.Feed("e 1 second\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
}

void TestTelnetChannel::clearSendQueueInFlight()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().PushSendData("e 1 first", true));
    QVERIFY(session.Comm().PushSendData("e 1 second", true));
    QVERIFY(session.Expect("e 1 first\r\n"));
    session.Comm().ClearSendQueue();
    QVERIFY(session.Feed("e 1 first\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
    QVERIFY(session.Comm().PushSendData("sentinel", true));
    QVERIFY(session.Expect("sentinel\r\n"));
}

void TestTelnetChannel::lostConnection_data()
{
    QTest::addColumn<bool>("commandQueued");
    QTest::newRow("command in flight") << true;
    QTest::newRow("idle") << false;
}

void TestTelnetChannel::lostConnection()
{
    QFETCH(bool, commandQueued);
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    if (commandQueued) {
        QVERIFY(session.Comm().PushSendData("param g 1 scene", true));
        QVERIFY(session.Expect("param g 1 scene\r\n"));
    }
    session.Peer().Drop();
    QVERIFY(session.disconnected.wait(kShortMs));
    QCOMPARE(session.disconnected.count(), 1);
    QCOMPARE(session.results.count(), commandQueued ? 1 : 0);
    if (commandQueued)
        QCOMPARE(ResultAt(session.results, 0), E_CR_FAILED);
}

void TestTelnetChannel::refusedConnection_data()
{
    QTest::addColumn<bool>("commandQueued");
    QTest::newRow("commands waiting") << true;
    QTest::newRow("nothing waiting") << false;
}

void TestTelnetChannel::refusedConnection()
{
    QFETCH(bool, commandQueued);
    CCommSession session;
    session.Comm().SetPort(ClosedPort());
    if (commandQueued)
        QVERIFY(session.Comm().PushSendData("param g 1 scene", true));
    QVERIFY(session.Comm().Connect());
    QTRY_VERIFY(!session.Comm().IsConnecting());
    if (commandQueued) {
        QTRY_COMPARE(session.results.count(), 1);
        QCOMPARE(ResultAt(session.results, 0), E_CR_FAILED);
    }
    QCOMPARE(session.results.count(), commandQueued ? 1 : 0);
    QCOMPARE(session.connected.count(), 0);
}

// A failed write resets the channel, which drops the connection, and fails the queue once; the command
// stays queued for the next connection's prompt.
void TestTelnetChannel::sendFailureKeepsQueue()
{
    CFakeComm comm;
    comm.Open();
    QSignalSpy results(&comm, &CBaseComm::OnSendQueueReturn);
    QSignalSpy sent(&comm, &CBaseComm::OnSendData);
    comm.Feed("/ # ");
    QCOMPARE(results.count(), 1);
    results.clear();
    comm.SetWriteSucceeds(false);
    QVERIFY(comm.PushSendData("param s 1 scene 5", true));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("param s 1 scene 5\r\n"));
    QCOMPARE(sent.at(0).at(1).toBool(), false);
    QCOMPARE(results.count(), 1);
    QCOMPARE(ResultAt(results, 0), E_CR_FAILED);
    QVERIFY(!comm.IsConnected());
    comm.SetWriteSucceeds(true);
    comm.Open();
    comm.Feed("/ # ");
    QCOMPARE(comm.Written(), QByteArray("param s 1 scene 5\r\n"));
}

// A rebooting device prints no prompt: its next unterminated output completes the command, once.
void TestTelnetChannel::rebootCompletesWithoutPrompt()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().PushSendData("reboot", true));
    QVERIFY(session.Expect("reboot\r\n"));
    QVERIFY(session.Feed("reboot\r\n"));
    QCOMPARE(session.results.count(), 0);
    QVERIFY(session.Feed("The system is going down NOW!"));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), E_CR_SUCCEED);
    QVERIFY(session.Feed("\r\nSent SIGTERM to all processes"));
    QCOMPARE(session.results.count(), 1);
}

// A prompt with nothing in flight after the queue has reported (a command line that made the shell prompt
// twice) reports nothing: each command completes once, and the next one still waits for its own prompt.
void TestTelnetChannel::strayPromptReportsNothing()
{
    CCommSession session;
    QVERIFY(session.ConnectAndLogIn());
    QCOMPARE(session.results.count(), 1);
    QVERIFY(session.Comm().PushSendData("e e_cec_one_touch_play", true));
    QVERIFY(session.Expect("e e_cec_one_touch_play\r\n"));
    QVERIFY(session.Feed("e e_cec_one_touch_play\r\n/ # "));
    QCOMPARE(session.results.count(), 2);
    QVERIFY(session.Feed("\r\n/ # "));
    QCOMPARE(session.results.count(), 2);
    QVERIFY(session.Comm().PushSendData("e 1 next", true));
    QVERIFY(session.Expect("e 1 next\r\n"));
    QVERIFY(session.Feed("e 1 next\r\n"));
    QCOMPARE(session.results.count(), 2);
    QVERIFY(session.Feed("/ # "));
    QCOMPARE(session.results.count(), 3);
    QCOMPARE(ResultAt(session.results, 2), E_CR_SUCCEED);
}

void TestTelnetChannel::commandIsOneLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("appendCrlf");
    QTest::addColumn<bool>("queued");
    QTest::newRow("plain") << QByteArray("e e_cec_one_touch_play") << true << true;
    QTest::newRow("its own line end") << QByteArray("e 1 x\r\n") << false << true;
    QTest::newRow("line feed before the line end") << QByteArray("e e_cec_one_touch_play\n") << true << false;
    QTest::newRow("two commands") << QByteArray("e 1 x\nreboot") << true << false;
    QTest::newRow("carriage return") << QByteArray("e 1 x\rreboot") << true << false;
    QTest::newRow("line feed alone") << QByteArray("e 1 x\n") << false << false;
    QTest::newRow("two line ends") << QByteArray("e 1 x\r\n\r\n") << false << false;
}

// The shell prompts once for each line: a command holding a line break of its own would complete the next
// command with its second prompt, so the queue refuses it.
void TestTelnetChannel::commandIsOneLine()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, appendCrlf);
    QFETCH(bool, queued);
    CFakeComm comm;
    comm.Open();
    if (!queued)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Command refused"));
    QCOMPARE(comm.PushSendData(text.constData(), appendCrlf), queued);
    QCOMPARE(comm.SendQueueCount(), queued ? 1 : 0);
}

void TestTelnetChannel::unknownCommand_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("shell") << QByteArray("sh: mv_param: not found") << true;
    QTest::newRow("login shell") << QByteArray("-sh: mv_param: not found") << true;
    QTest::newRow("another command") << QByteArray("sh: param: not found") << false;
    QTest::newRow("not the shell") << QByteArray("mv_param: not found") << false;
    QTest::newRow("other words") << QByteArray("sh: mv_param: command not found") << false;
    QTest::newRow("inside a line") << QByteArray("echo sh: mv_param: not found") << false;
}

// Only the shell's own words for a command it does not have, naming the command in flight, fail it: its
// read gets no value, the rest of the queue still runs, and then the queue reports the failure once.
void TestTelnetChannel::unknownCommand()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, unknown);
    CCommSession session("mv_");
    QSignalSpy unknownSpy(&session.Comm(), &CBaseComm::OnCommandUnknown);
    QVERIFY(session.ConnectAndLogIn());
    session.results.clear();
    QVERIFY(session.Comm().ReadParam("scene", 1));
    QVERIFY(session.Comm().SendEvent("e_x"));
    QVERIFY(session.Expect("mv_param g 1 scene\r\n"));
    QVERIFY(session.Feed("mv_param g 1 scene\r\n" + answer + "\r\n/ # "));
    QVERIFY(session.Expect("e 1 e_x\r\n"));
    QVERIFY(session.Feed("e 1 e_x\r\n/ # "));
    QCOMPARE(session.results.count(), 1);
    QCOMPARE(ResultAt(session.results, 0), unknown ? E_CR_FAILED : E_CR_SUCCEED);
    QCOMPARE(unknownSpy.count(), unknown ? 1 : 0);
    if (unknown)
        QCOMPARE(unknownSpy.at(0).at(0).toByteArray(), QByteArray("mv_param g 1 scene"));
    QCOMPARE(session.params.count(), 1);
    QCOMPARE(session.params.at(0).at(1).toByteArray(), unknown ? QByteArray() : answer);
    QCOMPARE(session.params.at(0).at(2).value<E_CommResult>(), unknown ? E_CR_FAILED : E_CR_SUCCEED);
    // The next run of the queue starts afresh.
    QVERIFY(session.Comm().SendEvent("e_y"));
    QVERIFY(session.Expect("e 1 e_y\r\n"));
    QVERIFY(session.Feed("e 1 e_y\r\n/ # "));
    QCOMPARE(session.results.count(), 2);
    QCOMPARE(ResultAt(session.results, 1), E_CR_SUCCEED);
}

void TestTelnetChannel::hostileInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QRandomGenerator random(4711);
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    for (char& ch : noise)
        ch = char(random.bounded(256));
    QTest::newRow("random bytes") << noise;
    QTest::newRow("telnet commands only") << QByteArray(100000, '\xFF');
    QTest::newRow("one huge line") << QByteArray(4 * 1024 * 1024, 'x') + "\r\n";
    QTest::newRow("huge unterminated text") << QByteArray(4 * 1024 * 1024, 'x');
    QTest::newRow("line ends only") << QByteArray("\r\n").repeated(500000);
    QTest::newRow("carriage returns only") << QByteArray(500000, '\r');
    QTest::newRow("prompts only") << QByteArray("/ # \r\n").repeated(100000);
    QTest::newRow("zero bytes") << QByteArray(500000, '\0');
    QTest::newRow("huge echo of a read") << "/ # param g 1 " + QByteArray(1024 * 1024, 'n') + "\r\n/ # ";
    QTest::newRow("identity echo with a huge number")
        << QByteArray("/ # param_GetID 99999999999999999999999\r\n-9223372036854775808\r\n/ # ");
    QTest::newRow("EDID lines of separators")
        << "00 ff ff ff | ff ff ff 00 |" + QByteArray(1024 * 1024, '|') + "\r\n";
}

// Whatever the device sends, the channel stays responsive and its buffer bounded: a login prompt is
// answered right after it, and the next chunk finds nothing but that prompt before it in the buffer.
void TestTelnetChannel::hostileInput()
{
    QFETCH(QByteArray, input);
    const CQuietWarnings quiet;
    CCommSession session;
    QVERIFY(session.Connect());
    session.Peer().Send(input);
    session.Peer().Send("\r\nlogin: ");
    QByteArray answers;
    QTRY_VERIFY_WITH_TIMEOUT((answers += session.Peer().TakeReceived()).endsWith("root\r\n"),
                             HoiTest::kMediumMs);
    QVERIFY(session.Feed("Password: "));
    QVERIFY(session.Expect("\r\n"));
    QCOMPARE(session.received.last().at(0).toByteArray(), QByteArray("Password: "));
    QCOMPARE(session.Comm().RecvBufferSize(), QByteArray("login: Password: ").size());
    QVERIFY(session.Comm().IsConnected());
}

HOI_TEST_GUILESS_MAIN(TestTelnetChannel)
#include "tst_telnetchannel.moc"
