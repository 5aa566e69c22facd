#include "basecomm.h"

#include "hoicomm/devidtransform.h"
#include "hoilogging.h"

#include <QTime>

#include <algorithm>
#include <climits>
#include <string>

namespace {
const QByteArray kCrLf("\r\n");
const QByteArray kPromptEnd("# ");
const QByteArray kPrompt("/ # ");
const QByteArray kLoginPrompt("login: ");
const QByteArray kPasswordPrompt("Password: ");
const QByteArray kUbuntuPrompt("ubuntu@");
const QByteArray kSudoPasswordPrompt("[sudo] password for ubuntu: ");
const QByteArray kIncorrectPassword("incorrect password");
const QByteArray kRebootCmd("reboot");
const QByteArray kEdidHeader("00 ff ff ff | ff ff ff 00 |");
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

bool EndsWithNoCase(const QByteArray& text, const QByteArray& suffix)
{
    return text.size() >= suffix.size() && text.right(suffix.size()).toLower() == suffix.toLower();
}

// The command line as typed, without its line end.
QByteArray CommandText(const QByteArray& cmd)
{
    return cmd.endsWith(kCrLf) ? cmd.chopped(kCrLf.size()) : cmd;
}

// One command, one line: a line break inside the command would make the shell prompt twice, and the second
// prompt would complete the next command.
bool IsOneLine(const QByteArray& cmd)
{
    const QByteArray text = CommandText(cmd);
    return !text.contains('\r') && !text.contains('\n');
}

bool IsAsciiAlnum(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Command lines reach the device's shell unquoted. Their variable parts (names, values, events) may hold
// only characters to which no shell gives a meaning (letters and digits of any script included), so that
// nothing a file or a device reported can become a command, a redirection or an expansion; values with
// anything else are percent-encoded by the callers.
bool IsInertShellText(const QString& strText)
{
    static const QString kInertPunctuation(" _-.:%=,+/@");
    return std::all_of(strText.cbegin(), strText.cend(), [](QChar ch) {
        const ushort c = ch.unicode();
        return c >= 0xA0 || (c < 0x80 && IsAsciiAlnum(char(c))) || kInertPunctuation.contains(ch);
    });
}

bool AreInert(std::initializer_list<QString> parts)
{
    const bool bInert = std::all_of(parts.begin(), parts.end(), IsInertShellText);
    if (!bInert)
        qCWarning(lcHoiComm) << "Command refused, it holds shell characters:" << QList<QString>(parts);
    return bInert;
}

// Finds the echo pattern in a line; rest is what follows its first occurrence.
bool FindEcho(const QByteArray& line, const QString& strPattern, QByteArray& rest)
{
    const QByteArray pattern = strPattern.toUtf8();
    const int nPos = line.indexOf(pattern);
    if (nPos < 0)
        return false;
    rest = line.mid(nPos + pattern.size());
    return true;
}

// Options and configuration entries the device does not know end in one of its two messages.
E_CommResult TakeNotDefinedSuffix(QByteArray& value)
{
    if (!EndsWithNoCase(value, "not defined") && !EndsWithNoCase(value, ": not found"))
        return E_CR_SUCCEED;
    value.clear();
    return E_CR_FAILED;
}

// The third "|"-separated column, or nothing when the line has fewer than four columns.
QByteArray ThirdColumn(const QByteArray& line)
{
    const int nFirst = line.indexOf('|');
    const int nSecond = nFirst < 0 ? -1 : line.indexOf('|', nFirst + 1);
    const int nThird = nSecond < 0 ? -1 : line.indexOf('|', nSecond + 1);
    return nThird < 0 ? QByteArray() : line.mid(nSecond + 1, nThird - nSecond - 1);
}

// The EDID manufacturer identifier as the EDID stores it (big-endian): three letter codes of 5 bits each,
// 1 standing for "A".
struct SinkInfo
{
    quint16 nValue;

    QByteArray Text() const
    {
        const char letters[] = {char((nValue >> 10) + 64), char(((nValue >> 5) & 31) + 64),
                                char((nValue & 31) + 64)};
        return QByteArray(letters, sizeof(letters));
    }
};
static_assert(sizeof(SinkInfo) == 2, "SinkInfo is the two EDID bytes");

const QString kParamEchoTemplate(" # %1param %2 %3");
} // namespace

CBaseComm::CBaseComm(const QString& strPrefix, const QString& strIfIndex, QObject* pParent,
                     const CAppSettings& settings)
    : QObject(pParent), m_strIfIndex(strIfIndex), m_strPrefix(strPrefix),
      m_strParamEcho(kParamEchoTemplate.arg(strPrefix, "g", strIfIndex)),
      m_strParamEchoR(kParamEchoTemplate.arg(strPrefix, "r", strIfIndex)),
      m_strGetEcho(QString(" # %1get ").arg(strPrefix)),
      m_strConfigShowCmd(QString("%1config --show").arg(strPrefix)),
      m_strConfigEcho(QString(" # %1 ").arg(m_strConfigShowCmd)),
      m_strGetIdCmd(QString("%1param_GetID").arg(strPrefix)),
      m_strGetIdEcho(QString("%1param_GetID ").arg(strPrefix)), m_strUser(settings.TelnetUser()),
      m_strPassword(settings.TelnetPassword()), m_random(quint32(QTime::currentTime().msecsSinceStartOfDay()))
{
    RegisterCommMetaTypes();
    m_checker.setInterval(m_nReplyTimeoutMs);
    connect(&m_checker, &QTimer::timeout, this, &CBaseComm::slotOnCheckerTimeOut);
}

bool CBaseComm::Reset()
{
    ++m_nResetCount;
    m_nPromptCount = 0;
    m_readParamName.clear();
    m_curCmd.clear();
    m_lastLine.clear();
    ClearRecvBuffer();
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

bool CBaseComm::PushUtf8(const QString& strCmd)
{
    return PushSendData(strCmd.toUtf8().constData(), true);
}

bool CBaseComm::PushLatin1(const QString& strCmd)
{
    return PushSendData(strCmd.toLatin1().constData(), true);
}

bool CBaseComm::ReadParam(const QString& strName, int nMode)
{
    const char* szMode = nMode == kReadRaw ? "r" : nMode == kReadValue ? "g" : nullptr;
    if (!szMode) {
        m_readParamName.clear();
        return false;
    }
    if (!AreInert({strName}))
        return false;
    return PushUtf8(
        QString("%1param %2 %3 %4").arg(m_strPrefix, QLatin1String(szMode), m_strIfIndex, strName));
}

bool CBaseComm::WriteParam(const QString& strName, const QString& strValue)
{
    if (!AreInert({strName, strValue}))
        return false;
    return PushUtf8(QString("%1param s %2 %3 %4").arg(m_strPrefix, m_strIfIndex, strName, strValue));
}

bool CBaseComm::SaveParam()
{
    return PushLatin1(QString("%1param save %2").arg(m_strPrefix, m_strIfIndex));
}

bool CBaseComm::SendEvent(const QString& strEvent)
{
    if (!AreInert({strEvent}))
        return false;
    return PushLatin1(QString("e %1 %2").arg(m_strIfIndex, strEvent));
}

bool CBaseComm::SetOsd(bool bOn)
{
    return PushLatin1((bOn ? QString("osd_on.sh %1 462929") : QString("osd_off.sh %1 0")).arg(m_strIfIndex));
}

bool CBaseComm::GetOption(const QString& strName)
{
    if (!AreInert({strName}))
        return false;
    return PushLatin1(QString("%1get %2").arg(m_strPrefix, strName));
}

bool CBaseComm::SetOption(const QString& strName, const QString& strValue)
{
    if (!AreInert({strName, strValue}))
        return false;
    return PushLatin1(QString("%1set -%2 %3").arg(m_strPrefix, strName, strValue));
}

bool CBaseComm::ReadConfig(const QString& strName)
{
    if (!AreInert({strName}))
        return false;
    return PushLatin1(QString("%1 %2").arg(m_strConfigShowCmd, strName));
}

bool CBaseComm::WriteConfig(const QString& strText)
{
    if (!AreInert({strText}))
        return false;
    return PushLatin1(QString("%1config %2").arg(m_strPrefix, strText));
}

bool CBaseComm::SetVideoInput(const QString& strText)
{
    if (!AreInert({strText}))
        return false;
    return PushLatin1(QString("%1set -vi %2 %3").arg(m_strPrefix, m_strIfIndex, strText));
}

bool CBaseComm::PushSendData(const char* pData, bool bAppendCrlf)
{
    if (!pData && !bAppendCrlf)
        return false;
    QByteArray cmd(pData);
    if (bAppendCrlf)
        cmd += kCrLf;
    if (!IsOneLine(cmd)) {
        qCWarning(lcHoiComm) << "Command refused, it holds a line break:" << cmd;
        return false;
    }
    m_sendQueue.append(cmd);
    if (IsConnected() && m_nPromptCount > 0 && !m_checker.isActive())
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
        nChallenge = m_random.generate() & 0xFFFF;
    return PushUtf8(QString("%1 %2").arg(m_strGetIdCmd, QString::number(nChallenge)));
}

bool CBaseComm::ReadMonitorInfo()
{
    return PushSendData("cat /sys/devices/platform/display/monitor_info", true);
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
        if (!EndsWithNoCase(m_recvBuffer, kPromptEnd)) {
            ClearRecvBuffer();
            return;
        }
        DropFront(m_recvBuffer.size() - kPrompt.size());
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
    const bool bPrompt = EndsWithNoCase(tail, kPromptEnd);
    if (bPrompt) {
        m_checker.stop();
        // The shell is there: the login, and its deadline, are over.
        m_loginDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    } else if (IsRebootInFlight()) {
        // A rebooting device prints no prompt again.
        m_checker.stop();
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
    CheckReads(tail);
    if (bPrompt && nSession == m_nResetCount)
        CompleteCommand();
}

bool CBaseComm::AnswerLoginStep(const QByteArray& tail)
{
    if (EndsWithNoCase(tail, kLoginPrompt)) {
        if (TakeLoginStep(E_LS_USER))
            SendData(m_strUser.toUtf8().constData(), true);
        return true;
    }
    if (EndsWithNoCase(tail, kPasswordPrompt)) {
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
    m_checker.stop();
    qCDebug(lcHoiComm) << "Login refused";
    emit OnLoginRefused();
    emit OnSendQueueReturn(E_CR_FAILED);
}

bool CBaseComm::IsRebootInFlight() const
{
    return CommandText(m_curCmd) == kRebootCmd;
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
    SendData(m_curCmd.constData(), false);
}

void CBaseComm::StartTimeOutChecker(int nMs)
{
    m_checker.stop();
    qCDebug(lcHoiComm) << "StartChecker: " << QTime::currentTime() << nMs;
    m_checker.start(nMs);
}

void CBaseComm::ReportQueueLost()
{
    if (!m_sendQueue.isEmpty())
        emit OnSendQueueReturn(E_CR_FAILED);
}

void CBaseComm::slotOnCheckerTimeOut()
{
    qCDebug(lcHoiComm) << QTime::currentTime() << "slotOnCheckerTimeOut";
    m_checker.stop();
    Reset();
    emit OnSendQueueReturn(IsConnecting() ? E_CR_CONNECT_TIMEOUT : E_CR_TIMEOUT);
}

void CBaseComm::slotOnSendFailed()
{
    qCDebug(lcHoiComm) << "Send failed";
    m_checker.stop();
    Reset();
    emit OnSendQueueReturn(E_CR_FAILED);
}

void CBaseComm::DueReceiveLine(const QByteArray& line)
{
    CheckCommandUnknown(line);
    if (!CheckIdAnswer(line) && !CheckMonitorInfo(line))
        CheckReads(line);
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

// The unterminated tail goes through the reads only: it may be the first part of an identity answer or
// of a dump line, which are judged once, when they are complete.
bool CBaseComm::CheckReads(const QByteArray& line)
{
    return CheckIsParamOrReadyRead(line) || CheckIsOptionOrReadyRead(line) || CheckIsConfigOrReadyRead(line);
}

// The line after the echo of the identity challenge is the device's answer to it.
bool CBaseComm::CheckIdAnswer(const QByteArray& line)
{
    QByteArray rest;
    if (!FindEcho(m_lastLine, m_strGetIdEcho, rest))
        return false;
    // The challenge is read as an int so that its transform cannot overflow, whatever the echo says.
    const long long nCheckId = TransformDevId(rest.trimmed().toInt());
    const long long nAnswer = line.toLongLong();
    qCDebug(lcHoiComm) << "getid=" << nAnswer << ", nCheckId=" << nCheckId;
    emit OnVertifyDevId(nAnswer == nCheckId, E_CR_SUCCEED);
    return true;
}

// One line of the monitor's EDID dump carries the manufacturer (EDID bytes 8 to 11 in its third column).
bool CBaseComm::CheckMonitorInfo(const QByteArray& line)
{
    if (!line.contains(kEdidHeader))
        return false;
    const QByteArray bytes = QByteArray::fromHex(ThirdColumn(line));
    if (bytes.size() != 4) {
        qCDebug(lcHoiComm) << "get SinkInfo failed.";
        emit OnReadParam("sinkinfo", QByteArray(), E_CR_FAILED);
        return true;
    }
    const SinkInfo sinkInfo{quint16((uchar(bytes.at(0)) << 8) | uchar(bytes.at(1)))};
    qCDebug(lcHoiComm) << "get SinkInfo: " << sinkInfo.Text();
    emit OnReadParam("sinkinfo", sinkInfo.Text(), E_CR_SUCCEED);
    return true;
}

// A prompt line ends the read in flight, if there is one: hands back its name (forgotten here) and its
// value, the text before the prompt or, when the prompt stands alone, the previous line.
bool CBaseComm::TakeReadResult(const QByteArray& line, QByteArray& readName, QByteArray& name,
                               QByteArray& value)
{
    if (!EndsWithNoCase(line, kPromptEnd))
        return false;
    m_checker.stop();
    m_nPromptCount = std::min(m_nPromptCount, INT_MAX - 1) + 1;
    if (readName.isEmpty())
        return false;
    name = readName;
    readName.clear();
    value = line.size() > kPrompt.size() ? line.left(line.size() - kPrompt.size()) : m_lastLine;
    return true;
}

// A read the shell could not run has no value: what it printed is the shell's complaint.
E_CommResult CBaseComm::JudgeRead(E_CommResult eResult, QByteArray& value) const
{
    if (!m_bCmdUnknown)
        return eResult;
    value.clear();
    return E_CR_FAILED;
}

bool CBaseComm::CheckIsParamOrReadyRead(QByteArray line)
{
    QByteArray rest;
    if (FindEcho(line, m_strParamEcho, rest) || FindEcho(line, m_strParamEchoR, rest)) {
        // The byte skipped is the space between interface index and name.
        if (rest.size() > 1) {
            m_readParamName = rest.mid(1).trimmed();
            qCDebug(lcHoiComm, "GetReadParamName: %s", m_readParamName.constData());
        }
        return true;
    }
    QByteArray name;
    QByteArray value;
    if (!TakeReadResult(line, m_readParamName, name, value))
        return false;
    E_CommResult eResult = E_CR_SUCCEED;
    if (value.startsWith('"' + name + "\" not defined")) {
        eResult = E_CR_FAILED;
        value.clear();
    }
    eResult = JudgeRead(eResult, value);
    qCDebug(lcHoiComm) << "Read param:" << name << "=" << value;
    emit OnReadParam(name, value, eResult);
    return true;
}

bool CBaseComm::CheckIsOptionOrReadyRead(QByteArray line)
{
    QByteArray rest;
    if (FindEcho(line, m_strGetEcho, rest)) {
        if (!rest.isEmpty()) {
            m_readOptionName = rest.trimmed();
            qCDebug(lcHoiComm, "GetReadOption: %s", m_readOptionName.constData());
        }
        return true;
    }
    QByteArray name;
    QByteArray value;
    if (!TakeReadResult(line, m_readOptionName, name, value))
        return false;
    const E_CommResult eResult = JudgeRead(TakeNotDefinedSuffix(value), value);
    qCDebug(lcHoiComm) << "Read option:" << name << "=" << value;
    emit OnReadOption(name, value, eResult);
    return true;
}

bool CBaseComm::CheckIsConfigOrReadyRead(QByteArray line)
{
    QByteArray rest;
    if (FindEcho(line, m_strConfigEcho, rest)) {
        m_readConfigName = rest.trimmed();
        qCDebug(lcHoiComm, "GetReadConfig: %s", m_readConfigName.constData());
        return true;
    }
    QByteArray name;
    QByteArray value;
    if (!TakeReadResult(line, m_readConfigName, name, value))
        return false;
    const E_CommResult eResult = JudgeRead(TakeNotDefinedSuffix(value), value);
    qCDebug(lcHoiComm) << "Read Config:" << name << "=" << value;
    emit OnReadConfig(name, value, eResult);
    return true;
}
