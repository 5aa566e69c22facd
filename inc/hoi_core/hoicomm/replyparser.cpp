#include "replyparser.h"

#include "hoicomm/devidtransform.h"
#include "hoilogging.h"

namespace {
const QByteArray kPromptEnd("# ");
const QByteArray kEdidHeader("00 ff ff ff | ff ff ff 00 |");
const QByteArray kSinkInfoName(DevParamName(E_DP_SINK_INFO));

// Finds the echo pattern in a line; rest is what follows its first occurrence.
bool FindEcho(const QByteArray& line, const QByteArray& pattern, QByteArray& rest)
{
    if (pattern.isEmpty())
        return false;
    const int nPos = line.indexOf(pattern);
    if (nPos < 0)
        return false;
    rest = line.mid(nPos + pattern.size());
    return true;
}

// A parameter the device does not know is answered with its quoted name and "not defined".
E_CommResult TakeParamNotDefined(const QByteArray& name, QByteArray& value)
{
    if (!value.startsWith('"' + name + "\" not defined"))
        return E_CR_SUCCEED;
    value.clear();
    return E_CR_FAILED;
}

// Options and configuration entries the device does not know end in one of its two messages.
E_CommResult TakeNotDefinedSuffix(QByteArray& value)
{
    if (!CReplyParser::EndsWithNoCase(value, "not defined") &&
        !CReplyParser::EndsWithNoCase(value, ": not found"))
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
} // namespace

// Runs several times for every line a device prints, so it compares in place.
bool CReplyParser::EndsWithNoCase(const QByteArray& text, const QByteArray& suffix)
{
    return text.size() >= suffix.size() && qstrnicmp(text.constData() + text.size() - suffix.size(),
                                                     suffix.constData(), uint(suffix.size())) == 0;
}

bool CReplyParser::EndsInPrompt(const QByteArray& text)
{
    return EndsWithNoCase(text, kPromptEnd);
}

// A parameter echo goes on with the space between interface index and name; an option echo with nothing
// after it keeps the name in flight, a configuration echo forgets it.
CReplyParser::CReplyParser(const CDevCommands& commands)
    : m_getIdEcho(commands.GetIdEcho()),
      m_reads{{E_RK_PARAM, commands.ParamEcho(CDevCommands::kReadValue),
               commands.ParamEcho(CDevCommands::kReadRaw), 1, false, QByteArray()},
              {E_RK_OPTION, commands.GetEcho(), QByteArray(), 0, false, QByteArray()},
              {E_RK_CONFIG, commands.ConfigEcho(), QByteArray(), 0, true, QByteArray()}}
{
}

T_DevReply CReplyParser::ParseLine(const QByteArray& line, const QByteArray& lastLine)
{
    T_DevReply reply;
    if (ParseIdentity(line, lastLine, reply) || ParseMonitor(line, reply))
        return reply;
    return ParseReads(line, lastLine);
}

T_DevReply CReplyParser::ParseTail(const QByteArray& tail, const QByteArray& lastLine)
{
    return ParseReads(tail, lastLine);
}

// Each kind of read in turn: its echo, else, on a prompt line, its value if it is in flight.
T_DevReply CReplyParser::ParseReads(const QByteArray& line, const QByteArray& lastLine)
{
    const bool bPrompt = EndsInPrompt(line);
    T_DevReply reply;
    for (T_Read& read : m_reads) {
        if (TakeEcho(read, line)) {
            reply.eKind = E_RK_ECHO;
            return reply;
        }
        if (!bPrompt)
            continue;
        reply.bPrompt = true;
        if (!read.name.isEmpty())
            return TakeValue(read, line, lastLine);
    }
    return reply;
}

bool CReplyParser::TakeEcho(T_Read& read, const QByteArray& line) const
{
    QByteArray rest;
    if (!FindEcho(line, read.echo, rest) && !FindEcho(line, read.otherEcho, rest))
        return false;
    if (rest.size() > read.nSkip)
        read.name = rest.mid(read.nSkip).trimmed();
    else if (read.bBareEchoForgets)
        read.name.clear();
    else
        return true;
    qCDebug(lcHoiComm) << "Read echo:" << read.name;
    return true;
}

T_DevReply CReplyParser::TakeValue(T_Read& read, const QByteArray& line, const QByteArray& lastLine) const
{
    T_DevReply reply;
    reply.eKind = read.eKind;
    reply.bPrompt = true;
    reply.name = read.name;
    reply.eParam = DevParamOf(read.name);
    read.name.clear();
    reply.value = line.size() > kPromptBytes ? line.left(line.size() - kPromptBytes) : lastLine;
    reply.eResult = read.eKind == E_RK_PARAM ? TakeParamNotDefined(reply.name, reply.value)
                                             : TakeNotDefinedSuffix(reply.value);
    return reply;
}

// The line after the echo of the identity challenge is the device's answer to it.
bool CReplyParser::ParseIdentity(const QByteArray& line, const QByteArray& lastLine, T_DevReply& reply) const
{
    QByteArray rest;
    if (!FindEcho(lastLine, m_getIdEcho, rest))
        return false;
    // The challenge is read as an int so that its transform cannot overflow, whatever the echo says.
    const long long nCheckId = TransformDevId(rest.trimmed().toInt());
    const long long nAnswer = line.toLongLong();
    qCDebug(lcHoiComm) << "getid=" << nAnswer << ", nCheckId=" << nCheckId;
    reply.eKind = E_RK_IDENTITY;
    reply.value = line;
    reply.bIdMatches = nAnswer == nCheckId;
    return true;
}

// One line of the monitor's EDID dump carries the manufacturer (EDID bytes 8 to 11 in its third column).
bool CReplyParser::ParseMonitor(const QByteArray& line, T_DevReply& reply)
{
    if (!line.contains(kEdidHeader))
        return false;
    reply.eKind = E_RK_MONITOR;
    reply.name = kSinkInfoName;
    reply.eParam = E_DP_SINK_INFO;
    const QByteArray bytes = QByteArray::fromHex(ThirdColumn(line));
    if (bytes.size() != 4) {
        qCDebug(lcHoiComm) << "get SinkInfo failed.";
        reply.eResult = E_CR_FAILED;
        return true;
    }
    const SinkInfo sinkInfo{quint16((uchar(bytes.at(0)) << 8) | uchar(bytes.at(1)))};
    qCDebug(lcHoiComm) << "get SinkInfo: " << sinkInfo.Text();
    reply.value = sinkInfo.Text();
    return true;
}
