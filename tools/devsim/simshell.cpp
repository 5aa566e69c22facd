/*
 * Interprets one command line as the simulated device's shell. Run() journals the raw line, splits
 * off the first word and hands the remainder to the handler for that word, whose return value is
 * the text to print. Handlers keep no state of their own: they read and change the device through
 * m_pDev and journal what they understood. Most successful writes print nothing, so an empty
 * output means success or a blank line, and complaints come back as ordinary text.
 */
#include "simshell.h"

#include "simdevice.h"
#include "simedid.h"
#include "simjournal.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QByteArray kCrLf = "\r\n";

QByteArray NotDefined(const QByteArray& name)
{
    return '"' + name + "\" not defined\r\n";
}

// Values go through PutBytes, so one that is not valid UTF-8 adds a second key ending in "_hex".
QJsonObject Fields(std::initializer_list<std::pair<const char*, QByteArray>> texts)
{
    QJsonObject o;
    for (const auto& t : texts)
        CSimJournal::PutBytes(o, QLatin1String(t.first), t.second);
    return o;
}

bool IsYesNo(const QByteArray& v)
{
    return v == "y" || v == "n";
}

// Empty text, trailing letters as in "12a" and numbers outside the range of int all fail.
bool IsInteger(const QByteArray& v)
{
    bool bOk = false;
    v.toInt(&bOk);
    return bOk;
}

} // namespace

T_ShellResult CSimShell::Run(const QByteArray& line)
{
    // Journaled before any parsing, so blank and unknown commands leave an entry too.
    m_pDev->Journal(QStringLiteral("command"), Fields({{"text", line}}));
    T_ShellResult result;
    int nStart = 0;
    while (nStart < line.size() && (line.at(nStart) == ' ' || line.at(nStart) == '\t'))
        ++nStart;
    // Only leading blanks are dropped; trailing ones stay, since they can be part of a value being
    // written.
    const QByteArray text = line.mid(nStart);
    if (text.trimmed().isEmpty())
        return result;
    // Only the first space separates the word from its arguments. Later spaces reach the handler
    // untouched, and each handler decides what they mean.
    const int nSpace = text.indexOf(' ');
    const QByteArray word = nSpace < 0 ? text : text.left(nSpace);
    const QByteArray rest = nSpace < 0 ? QByteArray() : text.mid(nSpace + 1);
    const QByteArray& prefix = m_pDev->Config().prefix;

    if (word == prefix + "param")
        result.output = Param(word, rest);
    else if (word == prefix + "param_GetID")
        result.output = Identity(rest);
    else if (word == prefix + "get")
        result.output = GetOption(rest);
    else if (word == prefix + "set")
        result.output = SetOption(word, rest);
    else if (word == prefix + "config")
        result.output = Config(word, rest);
    else if (word == "e")
        result.output = Event(rest);
    else if (word == "osd_on.sh" || word == "osd_off.sh")
        result.output = Osd(word, rest);
    else if (word == "cat")
        result.output = Cat(rest);
    else if (word == "soip2")
        result.output = Serial(rest);
    else if (word == "reset_to_default.sh") {
        m_pDev->ResetToDefault();
        m_pDev->Journal(QStringLiteral("reset_default"));
    } else if (word == "reboot") {
        // Nothing restarts here: the caller has to act on bReboot after sending the output.
        result.output = "The system is going down NOW!\r\nRequesting system reboot";
        result.bReboot = true;
    } else
        result.output = "sh: " + word + ": not found\r\n";
    return result;
}

// Leaves *pIf alone on failure. On a device with 2 interfaces, empty text gives 1 and "2" gives 2,
// while "0", "3" and "x" fail.
bool CSimShell::Interface(const QByteArray& text, int* pIf) const
{
    if (text.isEmpty()) {
        *pIf = 1;
        return true;
    }
    bool bOk = false;
    const int n = text.toInt(&bOk);
    // toInt() accepts a leading plus sign, so "+1" has to be turned away separately.
    if (!bOk || n < 1 || n > m_pDev->Config().nInterfaces || text.startsWith('+'))
        return false;
    *pIf = n;
    return true;
}

// Splits at every single space, so an empty interface field counts: "g  name" with two spaces
// reads from interface 1. "save" is handled first because it needs no name and would fail the
// length check below.
QByteArray CSimShell::Param(const QByteArray& word, const QByteArray& rest)
{
    const QList<QByteArray> parts = rest.split(' ');
    const QByteArray mode = parts.value(0);
    const QByteArray usage = "usage: " + word + " g|r|s|save <interface> [<name> [<value>]]\r\n";
    if (mode == "save") {
        int nIf = 0;
        // value(1) is empty when the field is absent, so a bare "save" means interface 1.
        if (!Interface(parts.value(1), &nIf))
            return word + ": no interface '" + parts.value(1) + "'\r\n";
        m_pDev->SaveParams(nIf);
        m_pDev->Journal(QStringLiteral("param_save"), QJsonObject{{QStringLiteral("if"), nIf}});
        return QByteArray();
    }
    if ((mode != "g" && mode != "r" && mode != "s") || parts.size() < 3 || parts.at(2).isEmpty())
        return usage;
    int nIf = 0;
    if (!Interface(parts.at(1), &nIf))
        return word + ": no interface '" + parts.at(1) + "'\r\n";
    const QByteArray name = parts.at(2);
    if (mode == "s") {
        // The value is cut from rest instead of taken from parts, which keeps its spaces. For "s 1
        // vol a b" the offset is 2 + 1 + 1 + 3 + 1 = 8 and the value is "a b"; for "s 1 vol" it
        // lies past the end and the value is empty.
        const int nValueAt = 2 + parts.at(1).size() + 1 + name.size() + 1;
        const QByteArray value = rest.mid(nValueAt);
        m_pDev->WriteParam(nIf, name, value);
        QJsonObject o = Fields({{"name", name}, {"value", value}});
        o.insert(QStringLiteral("if"), nIf);
        m_pDev->Journal(QStringLiteral("param_write"), o);
        return QByteArray();
    }
    QByteArray value;
    if (!m_pDev->ReadParam(nIf, name, mode == "r", &value))
        return NotDefined(name);
    return value + kCrLf;
}

// Answers a challenge with the installation's multiplier and mask: challenge 3 with multiplier 5
// and mask 6 gives 15 XOR 6 = 9, or 10 when the bWrongIdentity fault is on. Text that is not a
// number counts as challenge 0, which makes the answer the mask itself.
QByteArray CSimShell::Identity(const QByteArray& rest)
{
    bool bOk = false;
    qint64 nChallenge = rest.trimmed().toLongLong(&bOk);
    if (!bOk)
        nChallenge = 0;
    const T_SimInstallationConfig& inst = m_pDev->Installation();
    qint64 nAnswer = (nChallenge * inst.nIdMultiplier) ^ inst.nIdMask;
    if (m_pDev->Faults().bWrongIdentity)
        nAnswer += 1;
    m_pDev->Journal(QStringLiteral("identity"), QJsonObject{{QStringLiteral("challenge"), nChallenge},
                                                            {QStringLiteral("answer"), nAnswer}});
    return QByteArray::number(nAnswer) + kCrLf;
}

QByteArray CSimShell::GetOption(const QByteArray& rest)
{
    const QByteArray name = rest.trimmed();
    QByteArray value;
    if (name.isEmpty() || !m_pDev->ReadOption(name, &value))
        return NotDefined(name);
    return value + kCrLf;
}

QByteArray CSimShell::SetOption(const QByteArray& word, const QByteArray& rest)
{
    // These checks guarantee a name of at least one character after the dash.
    if (!rest.startsWith('-') || rest.size() < 2 || rest.at(1) == ' ')
        return "usage: " + word + " -<option> <value>\r\n";
    // "-a 1 2" writes "1 2" to option "a"; without a space the option is written with an empty
    // value.
    const int nSpace = rest.indexOf(' ');
    const QByteArray name = nSpace < 0 ? rest.mid(1) : rest.mid(1, nSpace - 1);
    const QByteArray value = nSpace < 0 ? QByteArray() : rest.mid(nSpace + 1);
    m_pDev->WriteOption(name, value);
    m_pDev->Journal(QStringLiteral("option_write"), Fields({{"name", name}, {"value", value}}));
    return QByteArray();
}

// Either shows one option or sets some. Setting first collects everything in writes and stores it
// only if no word was bad, so a rejected line changes nothing.
QByteArray CSimShell::Config(const QByteArray& word, const QByteArray& rest)
{
    if (rest == "--show" || rest.startsWith("--show ")) {
        const QByteArray key = rest.mid(6).trimmed();
        QByteArray value;
        if (key.isEmpty())
            return "usage: " + word + " --show <option>\r\n";
        if (!m_pDev->ReadConfig(key, &value))
            return "config: " + key + ": not found\r\n";
        return value + kCrLf;
    }

    static const QRegularExpression reAudio(QStringLiteral("^--(line-in|line-out|mic)=[0-9]+$"));
    static const QRegularExpression reOption(QStringLiteral("^--[A-Za-z0-9_-]+(=.*)?$"));
    const QList<QByteArray> tokens = rest.split(' ');
    // Runs of spaces vanish here, so an option value cannot contain a space.
    QList<QByteArray> words;
    for (const QByteArray& t : tokens)
        if (!t.isEmpty())
            words.append(t);

    QByteArray error;
    QList<QPair<QByteArray, QByteArray>> writes;
    if (words.isEmpty())
        error = "usage: " + word + " --<option>[=<value>] ...\r\n";
    else if (reAudio.match(QString::fromLatin1(words.first())).hasMatch()) {
        // one audio channel: gain, phantom power, level, mute
        QByteArray current;
        // A channel is one entry whose key is the whole first word, such as "--line-in=1", and
        // whose value is four fields separated by spaces, "-" marking one not set. Starting from
        // the stored value keeps the fields this line does not mention: "- - - -" with --gain=5
        // --mute=y becomes "5 - - y".
        if (!m_pDev->ReadConfig(words.first(), &current))
            current = "- - - -";
        QList<QByteArray> fields = current.split(' ');
        // The assignments below index up to 3, so any other field count is replaced by four unset
        // fields.
        if (fields.size() != 4)
            fields = QList<QByteArray>{"-", "-", "-", "-"};
        for (int i = 1; i < words.size() && error.isEmpty(); ++i) {
            const QByteArray& w = words.at(i);
            const int nEq = w.indexOf('=');
            const QByteArray name = w.left(nEq);
            // A word without "=" gets an empty value, which fails both value checks and ends as a
            // bad option.
            const QByteArray value = nEq < 0 ? QByteArray() : w.mid(nEq + 1);
            if (name == "--gain" && IsInteger(value))
                fields[0] = QByteArray::number(value.toInt());
            else if (name == "--phantom-power" && IsYesNo(value))
                fields[1] = value;
            else if (name == "--level-control" && IsInteger(value))
                fields[2] = QByteArray::number(value.toInt());
            else if (name == "--mute" && IsYesNo(value))
                fields[3] = value;
            else
                error = "config: bad option '" + w + "'\r\n";
        }
        if (words.size() < 2)
            error = "config: nothing to set for " + words.first() + kCrLf;
        // Added even after an error, which does no harm because writes is then dropped.
        writes.append(qMakePair(words.first(), fields.join(' ')));
    } else {
        for (const QByteArray& w : qAsConst(words)) {
            if (!reOption.match(QString::fromLatin1(w)).hasMatch()) {
                error = "config: bad option '" + w + "'\r\n";
                break;
            }
            const int nEq = w.indexOf('=');
            // Splits at the first "=", so "--a=b=c" stores "b=c" under "--a".
            if (nEq > 0) // an option without a value is an action and stores nothing
                writes.append(qMakePair(w.left(nEq), w.mid(nEq + 1)));
        }
    }
    // Rejected lines are journaled as well, with "ok" false.
    QJsonObject o = Fields({{"text", rest}});
    o.insert(QStringLiteral("ok"), error.isEmpty());
    m_pDev->Journal(QStringLiteral("config_write"), o);
    if (!error.isEmpty())
        return error;
    for (const auto& w : qAsConst(writes))
        m_pDev->WriteConfig(w.first, w.second);
    return QByteArray();
}

// Without a space the whole text is the event and the interface is 1.
QByteArray CSimShell::Event(const QByteArray& rest)
{
    const int nSpace = rest.indexOf(' ');
    const QByteArray index = nSpace < 0 ? QByteArray() : rest.left(nSpace);
    const QByteArray event = (nSpace < 0 ? rest : rest.mid(nSpace + 1)).trimmed();
    if (event.isEmpty())
        return "usage: e <interface> <event>\r\n";
    // These two events are matched before the interface is checked, so whatever index precedes
    // them is ignored.
    if (event == "e_cec_one_touch_play" || event == "e_cec_system_standby") {
        QJsonObject o = Fields({{"event", event}});
        o.insert(QStringLiteral("on"), event == "e_cec_one_touch_play");
        m_pDev->Journal(QStringLiteral("cec"), o);
        return QByteArray();
    }
    int nIf = 0;
    if (!Interface(index, &nIf))
        return "e: no interface '" + index + "'\r\n";
    QJsonObject o = Fields({{"event", event}});
    o.insert(QStringLiteral("if"), nIf);
    m_pDev->Journal(QStringLiteral("event"), o);
    return QByteArray();
}

// The first field selects the interface, 1 if empty; everything after it is journaled as one
// argument, and the command word decides "on".
QByteArray CSimShell::Osd(const QByteArray& word, const QByteArray& rest)
{
    const QList<QByteArray> parts = rest.split(' ');
    int nIf = 0;
    if (!Interface(parts.value(0), &nIf))
        return word + ": no interface '" + parts.value(0) + "'\r\n";
    QJsonObject o = Fields({{"arg", parts.mid(1).join(' ')}});
    o.insert(QStringLiteral("if"), nIf);
    o.insert(QStringLiteral("on"), word == "osd_on.sh");
    m_pDev->Journal(QStringLiteral("osd"), o);
    return QByteArray();
}

QByteArray CSimShell::Cat(const QByteArray& rest)
{
    const QList<QByteArray> parts = rest.simplified().split(' ');
    // The complete argument list must match, so an extra file name leads to the error below.
    if (parts == QList<QByteArray>{"/sys/devices/platform/display/monitor_info"}) {
        quint32 nSerial = 0;
        // Derives the serial from the Ethernet address, so a device reports the same one each
        // time. Text "12" would give 49 * 31 + 50 = 1569; larger sums wrap at 32 bits.
        for (const char c : m_pDev->Config().ethaddr)
            nSerial = nSerial * 31 + static_cast<unsigned char>(c);
        return CSimEdid::MonitorInfo(m_pDev->Config().monitor, nSerial);
    }
    // The redirection is recognised as plain words and only journaled; no file is touched.
    if (parts == QList<QByteArray>{"/sys/devices/platform/display/default_edid_hdmi", ">",
                                   "/sys/devices/platform/videoip/eeprom_content"}) {
        m_pDev->Journal(QStringLiteral("edid_reset"));
        return QByteArray();
    }
    return "cat: " + parts.value(0) + ": No such file or directory\r\n";
}

QByteArray CSimShell::Serial(const QByteArray& rest)
{
    // soip2 -f <port> -b <baud>-<bits><parity><stop> [-r] -s "<message>"
    const int nMessage = rest.startsWith("-s ") ? 0 : rest.indexOf(" -s ") + 1;
    QByteArray port;
    QByteArray settings;
    bool bCrLf = false;
    // nMessage is where "-s" begins, but it is also 0 when there is none, so the start of the text
    // is checked again. In "-f 1 -s "hi"" it is 5 and the message starts at 8. The first " -s "
    // counts, so the message may contain another.
    bool bOk = nMessage >= 0 && (nMessage > 0 || rest.startsWith("-s "));
    QByteArray message;
    if (bOk) {
        message = rest.mid(nMessage + 3);
        // Quotes are removed only as a pair; the size check keeps a lone quote from serving as
        // both ends.
        if (message.size() >= 2 && message.startsWith('"') && message.endsWith('"'))
            message = message.mid(1, message.size() - 2);
        const QList<QByteArray> opts = rest.left(nMessage).simplified().split(' ');
        // ++i consumes an option's value. A "-f" or "-b" at the end has none and falls through to
        // the error branch.
        for (int i = 0; i < opts.size() && bOk; ++i) {
            if (opts.at(i) == "-f" && i + 1 < opts.size())
                port = opts.at(++i);
            else if (opts.at(i) == "-b" && i + 1 < opts.size())
                settings = opts.at(++i);
            else if (opts.at(i) == "-r")
                bCrLf = true;
            else if (!opts.at(i).isEmpty())
                bOk = false;
        }
        // "9600-8n1" passes; "9600-9n1" fails, as does a missing -b, which leaves the settings
        // empty.
        static const QRegularExpression reSettings(QStringLiteral("^[0-9]+-[5-8][noe][12]$"));
        bOk = bOk && !port.isEmpty() && reSettings.match(QString::fromLatin1(settings)).hasMatch();
    }
    QJsonObject o = Fields({{"port", port}, {"settings", settings}, {"text", message}});
    o.insert(QStringLiteral("crlf"), bCrLf);
    o.insert(QStringLiteral("ok"), bOk);
    m_pDev->Journal(QStringLiteral("serial"), o);
    return bOk ? QByteArray()
               : QByteArray("usage: soip2 -f <port> -b <baud>-<bits><parity><stop> [-r] -s \"<text>\"\r\n");
}
