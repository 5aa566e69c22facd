/*
 * Turns requests for parameters, options, configurations, events and serial messages into the
 * shell lines a device runs, and yields the echo texts that belong to its reads. Work goes in two
 * stages: static helpers encode values or compose configuration, input and event texts, then
 * instance builders put such a text behind the prefix and interface index. Instance builders that
 * take text check its characters first and return an empty array on refusal, which has to be told
 * apart from a line. Prefix and index are set at construction, so lines and echoes of one object
 * agree; a changed read format must be changed in its echo too.
 */
#include "devcommands.h"

#include "hoilogging.h"
#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"

#include <QUrl>
#include <QVariant>

#include <algorithm>

namespace {
bool IsAsciiAlnum(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One bad part refuses the whole line, and the warning lists all parts together, so the log shows
// the offending text in its context.
bool AreInert(std::initializer_list<QString> parts)
{
    const bool bInert = std::all_of(parts.begin(), parts.end(), CDevCommands::IsInertShellText);
    if (!bInert)
        qCWarning(lcHoiComm) << "Command refused, it holds shell characters:" << QList<QString>(parts);
    return bInert;
}

QString Assignment(const QString& strName, const QString& strValue)
{
    return QString("%1=%2").arg(strName, strValue);
}
} // namespace

CDevCommands::CDevCommands(const QString& strPrefix, const QString& strIfIndex)
    : m_strPrefix(strPrefix), m_strIfIndex(strIfIndex)
{
}

bool CDevCommands::IsReadMode(int nMode)
{
    return nMode == kReadRaw || nMode == kReadValue;
}

// Any mode but kReadRaw maps to "g", so the mode has to be checked beforehand: ReadParam does it
// with IsReadMode, ParamEcho leaves it to its caller.
const char* CDevCommands::ModeLetter(int nMode)
{
    return nMode == kReadRaw ? "r" : "g";
}

QByteArray CDevCommands::ReadParam(const QString& strName, int nMode) const
{
    if (!IsReadMode(nMode) || !AreInert({strName}))
        return QByteArray();
    // With prefix "x", index "0" and name "vol", kReadValue gives "xparam g 0 vol". The text
    // before the name must match ParamEcho, here " # xparam g 0". An empty index leaves two blanks
    // in a row, which the shell takes as one separator.
    return QString("%1param %2 %3 %4")
        .arg(m_strPrefix, QLatin1String(ModeLetter(nMode)), m_strIfIndex, strName)
        .toUtf8();
}

QByteArray CDevCommands::WriteParam(const QString& strName, const QString& strValue) const
{
    if (!AreInert({strName, strValue}))
        return QByteArray();
    // One arg() call fills all markers in a single pass. An encoded value such as "a%20b"
    // therefore stays as it is, whereas a further chained arg() could take its "%20" for a marker.
    return QString("%1param s %2 %3 %4").arg(m_strPrefix, m_strIfIndex, strName, strValue).toUtf8();
}

QByteArray CDevCommands::SaveParam() const
{
    return QString("%1param save %2").arg(m_strPrefix, m_strIfIndex).toLatin1();
}

QByteArray CDevCommands::SendEvent(const QString& strEvent) const
{
    if (!AreInert({strEvent}))
        return QByteArray();
    return QString("e %1 %2").arg(m_strIfIndex, strEvent).toLatin1();
}

QByteArray CDevCommands::SetOsd(bool bOn) const
{
    return (bOn ? QString("osd_on.sh %1 462929") : QString("osd_off.sh %1 0")).arg(m_strIfIndex).toLatin1();
}

QByteArray CDevCommands::GetOption(const QString& strName) const
{
    if (!AreInert({strName}))
        return QByteArray();
    return QString("%1get %2").arg(m_strPrefix, strName).toLatin1();
}

QByteArray CDevCommands::SetOption(const QString& strName, const QString& strValue) const
{
    if (!AreInert({strName, strValue}))
        return QByteArray();
    return QString("%1set -%2 %3").arg(m_strPrefix, strName, strValue).toLatin1();
}

QByteArray CDevCommands::ReadConfig(const QString& strName) const
{
    if (!AreInert({strName}))
        return QByteArray();
    return QString("%1config --show %2").arg(m_strPrefix, strName).toLatin1();
}

QByteArray CDevCommands::WriteConfig(const QString& strText) const
{
    if (!AreInert({strText}))
        return QByteArray();
    return QString("%1config %2").arg(m_strPrefix, strText).toLatin1();
}

QByteArray CDevCommands::SetVideoInput(const QString& strText) const
{
    if (!AreInert({strText}))
        return QByteArray();
    return QString("%1set -vi %2 %3").arg(m_strPrefix, m_strIfIndex, strText).toLatin1();
}

QByteArray CDevCommands::GetId(quint32 nChallenge) const
{
    // Needs no character check, since the challenge becomes plain decimal digits. The text up to
    // the number must stay equal to GetIdEcho.
    return (m_strPrefix + "param_GetID " + QString::number(nChallenge)).toUtf8();
}

QByteArray CDevCommands::Cec(bool bOn)
{
    // Unlike SendEvent, puts no interface index between "e" and the event name.
    return "e " + CecEvent(bOn).toLatin1();
}

QByteArray CDevCommands::SerialMessage(const QString& strMsg, bool bCrLf, int nBaudRate, int nDataBits,
                                       int nParity, int nStopBits)
{
    // The parity letter is typed into the shell as it is.
    if (nParity != 'n' && nParity != 'o' && nParity != 'e')
        return QByteArray();
    // 9600 baud, 8 data bits, 'n', 1 stop bit and bCrLf give "-b 9600-8n1 -r -s" before the quoted
    // message; " -r" brings its own leading blank. The message is escaped instead of checked, so
    // quotes and dollar signs in it are sent rather than refused.
    return QString("soip2 -f /dev/ttyS0 -b %1-%2%3%4%5 -s \"%6\"")
        .arg(QString::number(nBaudRate), QString::number(nDataBits), QChar(nParity),
             QString::number(nStopBits), bCrLf ? " -r" : "", EscapeForDoubleQuotes(strMsg))
        .toUtf8();
}

QByteArray CDevCommands::ParamEcho(int nMode) const
{
    return QString(" # %1param %2 %3")
        .arg(m_strPrefix, QLatin1String(ModeLetter(nMode)), m_strIfIndex)
        .toUtf8();
}

QByteArray CDevCommands::GetEcho() const
{
    return QString(" # %1get ").arg(m_strPrefix).toUtf8();
}

QByteArray CDevCommands::ConfigEcho() const
{
    return QString(" # %1config --show ").arg(m_strPrefix).toUtf8();
}

QByteArray CDevCommands::GetIdEcho() const
{
    return (m_strPrefix + "param_GetID ").toUtf8();
}

// The tilde is unreserved but would be expanded by the shell at the start of a word.
QString CDevCommands::EncodeValue(const QString& strValue)
{
    // Works on the UTF-8 bytes: "a b" becomes "a%20b" and "ä" becomes "%C3%A4". The result holds
    // only ASCII letters, digits and "%-._", so it passes IsInertShellText.
    return QString::fromLatin1(strValue.toUtf8().toPercentEncoding(QByteArray(), "~"));
}

QString CDevCommands::DecodeValue(const QByteArray& value)
{
    // A plus sign stays a plus sign here; a blank comes back only from "%20" or a literal blank.
    return QUrl::fromPercentEncoding(value);
}

QString CDevCommands::FlagValue(bool bOn)
{
    return bOn ? "y" : "n";
}

// Letters and digits of any script count, and a few punctuation characters no shell acts on.
bool CDevCommands::IsInertShellText(const QString& strText)
{
    // The blank is in the set because one argument may hold several words, as the texts of
    // VolumeConfig and VideoInputValue do. Adding a character here loosens the check for all
    // builders that use AreInert.
    static const QString kInertPunctuation(" _-.:%=,+/@");
    return std::all_of(strText.cbegin(), strText.cend(), [](QChar ch) {
        const ushort c = ch.unicode();
        // Compares UTF-16 units, so surrogate pairs pass as well. Control characters, line feed
        // and the range 0x80 to 0x9F among them, are refused. An empty text passes, because there
        // is no character to object to.
        return c >= 0xA0 || IsAsciiAlnum(c) || kInertPunctuation.contains(ch);
    });
}

QString CDevCommands::EscapeForDoubleQuotes(const QString& strMsg)
{
    QString strOut;
    strOut.reserve(strMsg.size());
    for (const QChar ch : strMsg) {
        // The backslash must be escaped too, or one already in the message would join with the
        // character after it. The message 5" $x becomes 5\" \$x.
        if (ch == '"' || ch == '\\' || ch == '$' || ch == '`')
            strOut += '\\';
        strOut += ch;
    }
    return strOut;
}

// Each mask bit adds its own option: key "k" with gain 5 and mute on gives "k --gain=5 --mute=y".
// With none of these bits set the result is empty, which the caller has to catch, since
// WriteConfig would accept an empty text and build a line without an argument.
QString CDevCommands::VolumeConfig(const QString& strKey, const T_VolParam& value)
{
    QString strOptions;
    if (value.nMask & T_VolParam::E_VM_GAIN)
        strOptions += QString(" --gain=%1").arg(value.nGain);
    if (value.nMask & T_VolParam::E_VM_PHANTOM_POWER)
        strOptions += QString(" --phantom-power=%1").arg(FlagValue(value.bPhantomPower));
    if (value.nMask & T_VolParam::E_VM_LEVEL)
        strOptions += QString(" --level-control=%1").arg(value.nLevel);
    if (value.nMask & T_VolParam::E_VM_MUTE)
        strOptions += QString(" --mute=%1").arg(FlagValue(value.bMute));
    return strOptions.isEmpty() ? QString() : strKey + strOptions;
}

QString CDevCommands::VideoConfig(int nOption, const QVariant& value)
{
    const QString strName = T_ProdIdInfo::OptionKey(nOption);
    // The null test comes before the switch, so even the reset option, which ignores its value,
    // needs a non-null one to be written.
    if (strName.isEmpty() || value.isNull())
        return QString();
    switch (nOption) {
    case T_ProdIdInfo::E_OPT_HDCP_ENABLE:
    case T_ProdIdInfo::E_OPT_SUPPRESSOR_BYPASS:
    case T_ProdIdInfo::E_OPT_SUPPRESSOR_FIX:
        return Assignment(strName, FlagValue(value.toBool()));
    case T_ProdIdInfo::E_OPT_ENC_RC_MODE:
        return Assignment(strName, T_ProdIdInfo::FPSModeType2Name(value.value<E_FPSMode>()));
    case T_ProdIdInfo::E_OPT_TRANSPORT_TYPE:
        return Assignment(strName, T_ProdIdInfo::TrasportType2Name(value.value<E_TrasportType>()));
    case T_ProdIdInfo::E_OPT_SUPPRESSOR_RESET:
        return strName;
    default:
        // Other options are written as whole numbers; a value that toInt() cannot convert becomes
        // 0.
        return Assignment(strName, QString::number(value.toInt()));
    }
}

QString CDevCommands::VideoInputSelection(const QString& strInput, const QString& strPlaceholder,
                                          const QString& strProfile)
{
    return QString("%1:%2:%3").arg(strInput, strPlaceholder, strProfile);
}

QString CDevCommands::VideoInputValue(bool bOldApi, int nIfIndex, const QString& strId,
                                      const QString& strSelection)
{
    // Interface 1, id "A" and selection "in:p:q" give "1 A:in:p:q"; the older form drops index and
    // id.
    return bOldApi ? strSelection : QString::number(nIfIndex) + ' ' + strId + ':' + strSelection;
}

// Decoders of the older API know a single input per TX.
QString CDevCommands::VideoSource(bool bOldApi, int nNumber, const QString& strTxId, int nTxIfIndex)
{
    if (bOldApi)
        return strTxId + ":hdmi00 ";
    // Interface indexes count from 1 but the hdmi names from 0: source 2 on TX "A", interface 1,
    // becomes "2 A:hdmi0 ". The closing blank lets further entries follow directly.
    return QString::number(nNumber) + ' ' + strTxId + ":hdmi" + QString::number(nTxIfIndex - 1) + ' ';
}

QString CDevCommands::CecEvent(bool bOn)
{
    return bOn ? "e_cec_one_touch_play" : "e_cec_system_standby";
}

QString CDevCommands::VwMonInfoEvent(int nVw, int nOw, int nVh, int nOh)
{
    // The order of the numbers is part of the event name, and as all are plain ints the compiler
    // will not notice a swapped pair.
    return QString::asprintf("e_vw_moninfo_%d_%d_%d_%d", nVw, nOw, nVh, nOh);
}

QString CDevCommands::VwEnableEvent(int nLastRow, int nLastCol, int nRow, int nCol)
{
    return QString::asprintf("e_vw_enable_%d_%d_%d_%d", nLastRow, nLastCol, nRow, nCol);
}

QString CDevCommands::VwPosLayoutEvent(int nLastRow, int nLastCol)
{
    return QString::asprintf("e_vw_pos_layout_%d_%d", nLastRow, nLastCol);
}

QString CDevCommands::VwRefreshPosEvent(int nRow, int nCol)
{
    return QString::asprintf("e_vw_refresh_pos_idx_%d_%d", nRow, nCol);
}

QString CDevCommands::VwRefreshPosForceEvent(int nRow, int nCol)
{
    return QString::asprintf("e_vw_refresh_pos_idx_force_%d_%d", nRow, nCol);
}

QString CDevCommands::VwVShiftEvent(int nShift)
{
    // The sign picks the letter and is then dropped: -5 gives "e_vw_v_shift_u_5", 5 gives
    // "e_vw_v_shift_d_5", and 0 counts as "d".
    return nShift < 0 ? QString::asprintf("e_vw_v_shift_u_%d", -nShift)
                      : QString::asprintf("e_vw_v_shift_d_%d", nShift);
}

QString CDevCommands::VwHShiftEvent(int nShift)
{
    // Same scheme as the vertical shift: -3 gives "l_3" at the end, 3 gives "r_3", and 0 goes to
    // "r".
    return nShift < 0 ? QString::asprintf("e_vw_h_shift_l_%d", -nShift)
                      : QString::asprintf("e_vw_h_shift_r_%d", nShift);
}

QString CDevCommands::VwHScaleEvent(int nScale)
{
    return QString::asprintf("e_vw_h_scale_%d", nScale);
}

QString CDevCommands::VwVScaleEvent(int nScale)
{
    return QString::asprintf("e_vw_v_scale_%d", nScale);
}

QString CDevCommands::VwDelayKickEvent(int nDelay)
{
    return QString::asprintf("e_vw_delay_kick_%d", nDelay);
}
