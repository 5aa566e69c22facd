#include "basecomm.h"

#include "hoilogging.h"

#include <QRandomGenerator>
#include <QTime>

#include <algorithm>
#include <climits>
#include <string>

namespace {
const QByteArray kCrLf("\r\n");
const QByteArray kLoginPrompt("login: ");
const QByteArray kPasswordPrompt("Password: ");
const QByteArray kUbuntuPrompt("ubuntu@");
const QByteArray kSudoPasswordPrompt("[sudo] password for ubuntu: ");
const QByteArray kIncorrectPassword("incorrect password");
const QByteArray kMaskedSecret("********");
constexpr char kIac = '\xFF';
constexpr int kMaxTailBytes = 1024;
constexpr int kTraceBytes = 64;

// What the telnet service offers, and what the console answers (nothing where the answer is empty).
struct T_Negotiation
{
    const char* szOffer;
    const char* szAnswer;
};
constexpr T_Negotiation kNegotiation[] = {
    {"fffd18fffd20fffd23fffd27", "FFFC18FFFC20FFFC23FFFC27"},
    {"fffb03fffd01fffd1ffffb05fffd21", "FFFD03FFFD01FFFC1FFFFE05FFFC21"},
    {"fffd18fffd20fffd23fffd27fffd24", "FFFC18FFFC20FFFC23FFFC27FFFC24"},
    {"fffb03fffd01fffd22fffd1ffffb05fffd21", "fffd03fffd01fffc22fffc1ffffe05fffc21"},
    {"fffb01", ""},
    {"fffb01fffd06fffd00", "FFFD01FFFC06FFFC00"},
};

constexpr int LongestOfferBytes()
{
    int nLongest = 0;
    for (const T_Negotiation& row : kNegotiation)
        nLongest = std::max(nLongest, int(std::char_traits<char>::length(row.szOffer) / 2));
    return nLongest;
}

// The command line as typed, without its line end.
QByteArray CommandText(const QByteArray& cmd)
{
    return cmd.endsWith(kCrLf) ? cmd.chopped(kCrLf.size()) : cmd;
}

// One command, one line: a line break inside the command would make the shell prompt twice, and the second
// prompt would complete the next command. Only a line end of its own may follow it.
bool IsOneLine(const QByteArray& cmd)
{
    const int nTextEnd = cmd.endsWith(kCrLf) ? cmd.size() - kCrLf.size() : cmd.size();
    const char* pText = cmd.constData();
    return std::none_of(pText, pText + nTextEnd, [](char ch) { return ch == '\r' || ch == '\n'; });
}

// One generator for the challenges of all channels: seeding one per channel costs more than the rest of
// making the channel.
QRandomGenerator& ChallengeRandom()
{
    static QRandomGenerator s_random(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    return s_random;
}

bool IsAsciiAlnum(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
} // namespace

CBaseComm::CBaseComm(const QString& strPrefix, const QString& strIfIndex, QObject* pParent,
                     const CAppSettings& settings)
    : QObject(pParent), m_commands(strPrefix, strIfIndex), m_parser(m_commands),
      m_strUser(settings.TelnetUser()), m_strPassword(settings.TelnetPassword())
{
    RegisterCommMetaTypes();
    m_checker.setInterval(m_nReplyTimeoutMs);
    connect(&m_checker, &QTimer::timeout, this, &CBaseComm::slotOnCheckerTimeOut);
}

bool CBaseComm::Reset()
{
    ++m_nResetCount;
    m_nPromptCount = 0;
    m_parser.ForgetParamRead();
    m_curCmd.clear();
    m_lastLine.clear();
    ClearRecvBuffer();
    StopChecker();
    m_checker.stop();
    m_nLoginSteps = 0;
    m_loginDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_bQueueReported = false;
    m_bCmdUnknown = false;
    m_bQueueFailed = false;
    m_heldBack.clear();
    return true;
}

bool CBaseComm::SendData(const char* pData, bool bAppendCrlf)
{
    const QByteArray data(pData);
    return SendShown(data, bAppendCrlf, data);
}

// Writes data now, bypassing the queue; listeners and traces see the text shown instead.
bool CBaseComm::SendShown(const QByteArray& data, bool bAppendCrlf, const QByteArray& shown)
{
    qCDebug(lcHoiComm) << ">>>> SendData:" << shown;
    const bool bSucceed = WriteData(data, bAppendCrlf);
    if (bSucceed)
        HoldLoginDeadline();
    emit OnSendData(shown, bSucceed);
    if (!bSucceed)
        slotOnSendFailed();
    return bSucceed;
}

// The password goes out as it is but is shown masked, so that no log line reveals it.
bool CBaseComm::SendSecret(const QString& strSecret)
{
    return SendShown(strSecret.toUtf8(), true, kMaskedSecret);
}

// The write restarted the reply time-out; during the login the deadline of the whole login stays.
void CBaseComm::HoldLoginDeadline()
{
    if (!m_loginDeadline.isForever())
        StartTimeOutChecker(int(std::max<qint64>(0, m_loginDeadline.remainingTime())));
}

void CBaseComm::StartLoginDeadline()
{
    m_loginDeadline.setRemainingTime(m_nReplyTimeoutMs);
    StartTimeOutChecker(m_nReplyTimeoutMs);
}

bool CBaseComm::PushLine(QByteArray line)
{
    if (line.isEmpty())
        return false;
    line += kCrLf;
    return QueueLine(std::move(line));
}

bool CBaseComm::ReadParam(const QString& strName, int nMode)
{
    if (!CDevCommands::IsReadMode(nMode)) {
        m_parser.ForgetParamRead();
        return false;
    }
    return PushLine(m_commands.ReadParam(strName, nMode));
}

bool CBaseComm::WriteParam(const QString& strName, const QString& strValue)
{
    return PushLine(m_commands.WriteParam(strName, strValue));
}

bool CBaseComm::SaveParam()
{
    return PushLine(m_commands.SaveParam());
}

bool CBaseComm::SendEvent(const QString& strEvent)
{
    return PushLine(m_commands.SendEvent(strEvent));
}

bool CBaseComm::SetOsd(bool bOn)
{
    return PushLine(m_commands.SetOsd(bOn));
}

bool CBaseComm::GetOption(const QString& strName)
{
    return PushLine(m_commands.GetOption(strName));
}

bool CBaseComm::SetOption(const QString& strName, const QString& strValue)
{
    return PushLine(m_commands.SetOption(strName, strValue));
}

bool CBaseComm::ReadConfig(const QString& strName)
{
    return PushLine(m_commands.ReadConfig(strName));
}

bool CBaseComm::WriteConfig(const QString& strText)
{
    return PushLine(m_commands.WriteConfig(strText));
}

bool CBaseComm::SetVideoInput(const QString& strText)
{
    return PushLine(m_commands.SetVideoInput(strText));
}

bool CBaseComm::PushSendData(const char* pData, bool bAppendCrlf)
{
    if (!pData && !bAppendCrlf)
        return false;
    QByteArray cmd(pData);
    if (bAppendCrlf)
        cmd += kCrLf;
    return QueueLine(std::move(cmd));
}

bool CBaseComm::QueueLine(QByteArray cmd)
{
    if (!IsOneLine(cmd)) {
        qCWarning(lcHoiComm) << "Command refused, it holds a line break:" << cmd;
        return false;
    }
    m_sendQueue.append(std::move(cmd));
    if (IsConnected() && m_nPromptCount > 0 && !m_bChecking)
        CheckSendNext();
    qCDebug(lcHoiComm) << "CBaseComm::PushSendData"
                       << "m_sendQueue=" << m_sendQueue.size();
    return true;
}

void CBaseComm::ClearSendQueue()
{
    qCDebug(lcHoiComm) << "CBaseComm::ClearSendQueue";
    m_sendQueue.clear();
}

// Never 0: a challenge of 0 would read the same as a missing number in the echo.
bool CBaseComm::VerifyDevId(bool /*bIsTx*/)
{
    quint32 nChallenge = 0;
    while (nChallenge == 0)
        nChallenge = ChallengeRandom().generate() & 0xFFFF;
    return PushLine(m_commands.GetId(nChallenge));
}

void CBaseComm::SetChallengeSeed(quint32 nSeed)
{
    ChallengeRandom().seed(nSeed);
}

bool CBaseComm::ReadMonitorInfo()
{
    return PushLine(CDevCommands::kMonitorInfoLine);
}

void CBaseComm::OnReceiveData(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    if (data.at(0) == kIac && !m_recvBuffer.isEmpty() && m_recvBuffer.at(0) != kIac)
        ClearRecvBuffer();
    int nNewFrom = m_recvBuffer.size();
    m_recvBuffer.append(data);
    if (m_recvBuffer.at(0) == kIac) {
        if (AnswerNegotiation())
            return;
        nNewFrom = std::max(0, nNewFrom - StripToText());
        if (m_recvBuffer.isEmpty())
            return;
    }
    RemoveNewZeros(nNewFrom);
    // A chunk of nothing but zero bytes leaves the buffer as it was; handling its tail again would
    // complete the command in flight with the prompt that completed the previous one.
    if (m_recvBuffer.size() == nNewFrom)
        return;
    const quint32 nSession = m_nResetCount;
    ShowReceived(m_recvBuffer.mid(nNewFrom));
    if (nSession != m_nResetCount || !CutLines() || m_recvBuffer.isEmpty())
        return;
    if (m_recvBuffer.size() >= kMaxTailBytes) {
        qCWarning(lcHoiComm, "Recv line length(%d) too long. \n", m_recvBuffer.size());
        qCDebug(lcHoiComm) << m_recvBuffer.left(kTraceBytes).toHex();
        // Text without line ends is not kept, but a prompt at its end still ends the command in flight.
        if (!CReplyParser::EndsInPrompt(m_recvBuffer)) {
            ClearRecvBuffer();
            return;
        }
        DropFront(m_recvBuffer.size() - CReplyParser::kPromptBytes);
    }
    HandleTail(QByteArray(m_recvBuffer));
}

// Listeners see each received byte once, and never the password, should the device echo it.
void CBaseComm::ShowReceived(const QByteArray& fresh)
{
    const QByteArray shown = MaskSecret(fresh);
    if (shown.isEmpty())
        return;
    qCDebug(lcHoiComm, "<<<< OnReceiveData: %s", shown.left(kMaxTailBytes).constData());
    emit OnRecvData(shown);
}

// Masks every occurrence of the password, holding back an end that may be its first part until the next
// chunk tells.
QByteArray CBaseComm::MaskSecret(const QByteArray& fresh)
{
    const QByteArray secret = m_strPassword.toUtf8();
    if (secret.isEmpty())
        return fresh;
    QByteArray text = m_heldBack + fresh;
    m_heldBack.clear();
    text.replace(secret, kMaskedSecret);
    for (int nKeep = std::min(text.size(), secret.size() - 1); nKeep > 0; --nKeep) {
        if (text.endsWith(secret.left(nKeep))) {
            m_heldBack = text.right(nKeep);
            text.chop(nKeep);
            break;
        }
    }
    return text;
}

// Only a buffer as short as the longest offer can match one exactly, which also keeps the comparison and
// its trace small whatever the device sends.
bool CBaseComm::AnswerNegotiation()
{
    if (m_recvBuffer.size() > LongestOfferBytes())
        return false;
    const QByteArray hex = m_recvBuffer.toHex();
    qCDebug(lcHoiComm) << "<<<< OnReceiveDataHex:" << hex;
    for (const T_Negotiation& row : kNegotiation) {
        if (hex != row.szOffer)
            continue;
        ClearRecvBuffer();
        const QByteArray answer = QByteArray::fromHex(row.szAnswer);
        if (!answer.isEmpty())
            SendShown(answer, false, answer);
        return true;
    }
    return false;
}

// Drops what is left of an offer the console does not know, up to the first letter or digit.
int CBaseComm::StripToText()
{
    int nCount = 0;
    while (nCount < m_recvBuffer.size() && !IsAsciiAlnum(m_recvBuffer.at(nCount)))
        ++nCount;
    DropFront(nCount);
    return nCount;
}

// Bytes before nFrom have been cleaned already.
void CBaseComm::RemoveNewZeros(int nFrom)
{
    char* pBegin = m_recvBuffer.data();
    char* pEnd = std::remove(pBegin + nFrom, pBegin + m_recvBuffer.size(), '\0');
    m_recvBuffer.truncate(int(pEnd - pBegin));
}

void CBaseComm::DropFront(int nCount)
{
    m_recvBuffer.remove(0, nCount);
    m_nScanPos = std::max(0, m_nScanPos - nCount);
}

void CBaseComm::ClearRecvBuffer()
{
    m_recvBuffer.clear();
    m_nScanPos = 0;
}

// Hands every complete non-empty line to the line handler and drops the lines, leaving the unterminated
// tail. False when a listener reset the channel meanwhile.
bool CBaseComm::CutLines()
{
    const QByteArray buffer = m_recvBuffer;
    const quint32 nSession = m_nResetCount;
    int nLineStart = 0;
    int nEnd = -1;
    while ((nEnd = buffer.indexOf(kCrLf, std::max(m_nScanPos, nLineStart))) >= 0) {
        const QByteArray line = buffer.mid(nLineStart, nEnd - nLineStart);
        nLineStart = nEnd + kCrLf.size();
        if (line.isEmpty())
            continue;
        DueReceiveLine(line);
        if (nSession != m_nResetCount)
            return false;
        m_lastLine = line;
    }
    DropFront(nLineStart);
    // The last byte may be the CR of a pair that the next chunk completes.
    m_nScanPos = std::max(0, m_recvBuffer.size() - 1);
    return true;
}

void CBaseComm::HandleTail(const QByteArray& tail)
{
    const bool bPrompt = CReplyParser::EndsInPrompt(tail);
    if (bPrompt) {
        StopChecker();
        // The shell is there: the login, and its deadline, are over.
        m_loginDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    } else if (IsRebootInFlight()) {
        // A rebooting device prints no prompt again.
        StopChecker();
        CompleteCommand();
        return;
    }
    if (AnswerLoginStep(tail))
        return;
    if (tail.contains(kIncorrectPassword)) {
        RefuseLogin();
        return;
    }
    const quint32 nSession = m_nResetCount;
    TakeReply(m_parser.ParseTail(tail, m_lastLine));
    if (bPrompt && nSession == m_nResetCount)
        CompleteCommand();
}

bool CBaseComm::AnswerLoginStep(const QByteArray& tail)
{
    if (CReplyParser::EndsWithNoCase(tail, kLoginPrompt)) {
        if (TakeLoginStep(E_LS_USER))
            SendData(m_strUser.toUtf8().constData(), true);
        return true;
    }
    if (CReplyParser::EndsWithNoCase(tail, kPasswordPrompt)) {
        if (TakeLoginStep(E_LS_PASSWORD))
            SendSecret(m_strPassword);
        return true;
    }
    if (tail.startsWith(kUbuntuPrompt)) {
        // The rest of the prompt may still be on its way: the tail stays this prompt until a line end.
        if (!(m_nLoginSteps & E_LS_SUDO)) {
            m_nLoginSteps |= E_LS_SUDO;
            SendData("sudo su", true);
        }
        return true;
    }
    if (tail == kSudoPasswordPrompt) {
        if (TakeLoginStep(E_LS_SUDO_PASSWORD))
            SendSecret(m_strPassword);
        return true;
    }
    return false;
}

// False when the step was answered on this connection already: the device did not take the answer.
bool CBaseComm::TakeLoginStep(int nStep)
{
    if (m_nLoginSteps & nStep) {
        RefuseLogin();
        return false;
    }
    m_nLoginSteps |= nStep;
    return true;
}

// Reported once per connection; the connection and the queue stay, the device object decides.
void CBaseComm::RefuseLogin()
{
    if (m_nLoginSteps & E_LS_REFUSED)
        return;
    m_nLoginSteps |= E_LS_REFUSED;
    StopChecker();
    qCDebug(lcHoiComm) << "Login refused";
    emit OnLoginRefused();
    emit OnSendQueueReturn(E_CR_FAILED);
}

bool CBaseComm::IsRebootInFlight() const
{
    return CommandText(m_curCmd) == CDevCommands::kRebootLine;
}

// The prompt ended the command in flight. Forgetting it afterwards keeps a rebooting device's further
// output from completing it again. A prompt with nothing in flight once the queue has reported is a stray
// one and reports nothing: each command completes once.
void CBaseComm::CompleteCommand()
{
    if (m_curCmd.isEmpty() && m_bQueueReported && m_sendQueue.isEmpty())
        return;
    if (!m_sendQueue.isEmpty() && m_sendQueue.first() == m_curCmd)
        m_sendQueue.removeFirst();
    m_curCmd.clear();
    CheckSendNext();
}

void CBaseComm::CheckSendNext()
{
    qCDebug(lcHoiComm) << "CBaseComm::CheckSendNext"
                       << "m_sendQueue=" << m_sendQueue.size();
    if (m_sendQueue.isEmpty()) {
        qCDebug(lcHoiComm) << "SendQueueReturn";
        const E_CommResult eResult = m_bQueueFailed ? E_CR_FAILED : E_CR_SUCCEED;
        m_bQueueFailed = false;
        m_bQueueReported = true;
        emit OnSendQueueReturn(eResult);
        return;
    }
    m_bQueueReported = false;
    m_bCmdUnknown = false;
    m_curCmd = m_sendQueue.first();
    SendShown(m_curCmd, false, m_curCmd);
}

// Every command starts the reply time-out and every prompt ends it. Stopping and starting a timer costs
// a search through all the program's timers, one per device, so the timer itself runs on: it is started
// again only when it would fire after the new deadline, and when it fires before the deadline (or with
// no command in flight) it only waits on.
void CBaseComm::StartTimeOutChecker(int nMs)
{
    qCDebug(lcHoiComm) << "StartChecker: " << QTime::currentTime() << nMs;
    m_bChecking = true;
    m_checkDeadline.setRemainingTime(nMs);
    if (!m_checker.isActive() || m_checker.remainingTime() > nMs)
        m_checker.start(nMs);
}

void CBaseComm::StopChecker()
{
    m_bChecking = false;
}

void CBaseComm::ReportQueueLost()
{
    if (!m_sendQueue.isEmpty())
        emit OnSendQueueReturn(E_CR_FAILED);
}

void CBaseComm::slotOnCheckerTimeOut()
{
    if (!m_bChecking) {
        StopChecker();
        return;
    }
    if (!m_checkDeadline.hasExpired()) {
        m_checker.start(int(std::max<qint64>(1, m_checkDeadline.remainingTime())));
        return;
    }
    qCDebug(lcHoiComm) << QTime::currentTime() << "slotOnCheckerTimeOut";
    Reset();
    emit OnSendQueueReturn(IsConnecting() ? E_CR_CONNECT_TIMEOUT : E_CR_TIMEOUT);
}

void CBaseComm::slotOnSendFailed()
{
    qCDebug(lcHoiComm) << "Send failed";
    Reset();
    emit OnSendQueueReturn(E_CR_FAILED);
}

void CBaseComm::DueReceiveLine(const QByteArray& line)
{
    CheckCommandUnknown(line);
    TakeReply(m_parser.ParseLine(line, m_lastLine));
}

// The shell's own answer to a command it does not have, "sh: NAME: not found" ("-sh: ..." from a login
// shell), NAME being the first word of the command in flight. No other output is judged: what a command
// prints is its own business.
void CBaseComm::CheckCommandUnknown(const QByteArray& line)
{
    if (m_bCmdUnknown || !line.endsWith(": not found"))
        return;
    const QByteArray cmd = CommandText(m_curCmd);
    const QByteArray name = cmd.trimmed().split(' ').value(0);
    if (name.isEmpty() || (line != "sh: " + name + ": not found" && line != "-sh: " + name + ": not found"))
        return;
    m_bCmdUnknown = true;
    m_bQueueFailed = true;
    qCDebug(lcHoiComm) << "Command not found:" << cmd;
    emit OnCommandUnknown(cmd);
}

// A prompt the reads saw means the shell is there again: the reply time-out is over.
void CBaseComm::TakeReply(const T_DevReply& reply)
{
    if (reply.bPrompt) {
        StopChecker();
        m_nPromptCount = std::min(m_nPromptCount, INT_MAX - 1) + 1;
    }
    switch (reply.eKind) {
    case E_RK_PARAM:
    case E_RK_OPTION:
    case E_RK_CONFIG:
        EmitRead(reply);
        break;
    case E_RK_IDENTITY:
        emit OnVertifyDevId(reply.bIdMatches, E_CR_SUCCEED);
        break;
    case E_RK_MONITOR:
        emit OnReadParam(reply.name, reply.value, reply.eResult);
        break;
    case E_RK_NONE:
    case E_RK_ECHO:
        break;
    }
}

void CBaseComm::EmitRead(const T_DevReply& reply)
{
    QByteArray value = reply.value;
    const E_CommResult eResult = JudgeRead(reply.eResult, value);
    if (reply.eKind == E_RK_PARAM) {
        qCDebug(lcHoiComm) << "Read param:" << reply.name << "=" << value;
        emit OnReadParam(reply.name, value, eResult);
    } else if (reply.eKind == E_RK_OPTION) {
        qCDebug(lcHoiComm) << "Read option:" << reply.name << "=" << value;
        emit OnReadOption(reply.name, value, eResult);
    } else {
        qCDebug(lcHoiComm) << "Read Config:" << reply.name << "=" << value;
        emit OnReadConfig(reply.name, value, eResult);
    }
}

// A read the shell could not run has no value: what it printed is the shell's complaint.
E_CommResult CBaseComm::JudgeRead(E_CommResult eResult, QByteArray& value) const
{
    if (!m_bCmdUnknown)
        return eResult;
    value.clear();
    return E_CR_FAILED;
}
