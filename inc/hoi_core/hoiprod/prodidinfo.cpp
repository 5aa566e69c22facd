/*
 * Translates between the words used in device commands and the numbers and typed values the
 * program works with. The name tables are indexed by kind, option or mode number, and the small
 * lookups read them in both directions. OptionText2Value picks a value type from the option's key,
 * and OptionValue2Text picks the text form from the type stored in the variant. Unknown names
 * mostly fall back to a default or to raw bytes instead of an error.
 */
#include "prodidinfo.h"

#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/volparam.h"

#include <QCoreApplication>

namespace {
// The position is the port kind. Slot 0 is null, so searches begin at 1 and lookups by number
// check the range first.
const char* const kVolNames[T_ProdIdInfo::E_VOL_KIND_COUNT] = {nullptr, "line-in", "line-out", "mic"};

// The position is the option number, so the order must agree with the enum and with the numbers in
// OptionText2Value. Inserting a name in the middle would shift the meaning of those after it.
const char* const kOptionNames[T_ProdIdInfo::kOptionCount + 1] = {
    nullptr,      "hdcp-enable",    "enc-rc-mode",       "cbr-avg-bitrate", "vbr-max-bitrate",
    "vbr-min-qp", "vbr-max-qp",     "fixqp-iqp",         "fixqp-pqp",       "enc-gop",
    "enc-fps",    "transport-type", "suppressor-bypass", "suppressor-fix",  "suppressor-reset",
};

const char* const kFPSModeNames[] = {"vbr", "cbr", "fixqp"};
const char* const kTransportNames[] = {"raw", "ts"};

// Longest option name accepted in a "--name=..." key.
const int kMaxOptionNameLen = 63;

QString Tr(const char* szText)
{
    return QCoreApplication::translate("T_ProdIdInfo", szText);
}

QVariant BytesOrInvalid(const QByteArray& value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}
} // namespace

bool T_ProdIdInfo::HasAudioPorts() const
{
    for (int nKind = FirstVolType(); nKind != E_VOL_NONE; nKind = NextVolType(nKind)) {
        if (nPortCount[nKind] > 0)
            return true;
    }
    return false;
}

int T_ProdIdInfo::FirstVolType()
{
    return E_VOL_LINE_IN;
}

// Steps 1, 2, 3 and then E_VOL_NONE, which ends the loop; a number outside the range ends it at
// once.
int T_ProdIdInfo::NextVolType(int nKind)
{
    return (nKind >= E_VOL_LINE_IN && nKind < E_VOL_MIC) ? nKind + 1 : E_VOL_NONE;
}

QString T_ProdIdInfo::VolType2Name(int nKind)
{
    return (nKind > E_VOL_NONE && nKind < E_VOL_KIND_COUNT) ? QString(kVolNames[nKind]) : QString();
}

// The match is exact, so callers that read lists trim the name first.
int T_ProdIdInfo::VolName2Type(const QString& strName)
{
    for (int nKind = E_VOL_LINE_IN; nKind < E_VOL_KIND_COUNT; ++nKind) {
        if (strName == kVolNames[nKind])
            return nKind;
    }
    return E_VOL_NONE;
}

// nIndex counts from 0: 0 gives "Line In 1" and 3 gives the mixer's title. Among microphones a
// negative index stands for all of them.
QString T_ProdIdInfo::VolChannelTitle(int nKind, int nIndex)
{
    switch (nKind) {
    case E_VOL_LINE_IN:
        return nIndex == 3 ? Tr("Mixer In") : Tr("Line In %1").arg(nIndex + 1);
    case E_VOL_LINE_OUT:
        return QString("Line Out %1").arg(nIndex + 1);
    case E_VOL_MIC:
        return nIndex < 0 ? Tr("All Mic") : Tr("Mic %1").arg(nIndex + 1);
    default:
        return QString();
    }
}

QString T_ProdIdInfo::VolOptionKey(int nKind, int nIndex)
{
    const QString strName = VolType2Name(nKind);
    // The key counts from 1, so index 0 of the line inputs gives "--line-in=1" and index -1 of the
    // microphones gives "--mic=0".
    return strName.isEmpty() ? QString() : QString("--%1=%2").arg(strName, QString::number(nIndex + 1));
}

// Starting at 1, the walk passes through every option and ends with 0.
int T_ProdIdInfo::NextOptionId(int nId)
{
    return (nId >= 1 && nId < kOptionCount) ? nId + 1 : 0;
}

QString T_ProdIdInfo::OptionId2Name(int nId)
{
    return (nId >= 1 && nId <= kOptionCount) ? QString(kOptionNames[nId]) : QString();
}

int T_ProdIdInfo::OptionName2Id(const QString& strName)
{
    for (int nId = 1; nId <= kOptionCount; ++nId) {
        if (strName == kOptionNames[nId])
            return nId;
    }
    return 0;
}

QString T_ProdIdInfo::OptionKey(int nId)
{
    const QString strName = OptionId2Name(nId);
    return strName.isEmpty() ? QString() : "--" + strName;
}

bool T_ProdIdInfo::IsReadableOption(int nId)
{
    // Neither 0 nor the number after the last option is one; the devices do not report the two
    // suppressor settings.
    return nId != 0 && nId != E_OPT_SUPPRESSOR_FIX && nId != E_OPT_SUPPRESSOR_RESET &&
           nId != kOptionCount + 1;
}

QString T_ProdIdInfo::FPSModeType2Name(E_FPSMode eMode)
{
    return (eMode >= E_FPSM_VBR && eMode <= E_FPSM_FIXQP) ? QString(kFPSModeNames[eMode]) : QString();
}

// An unknown or empty name counts as VBR, so the result is a valid mode whatever a device prints.
E_FPSMode T_ProdIdInfo::FPSModeName2Type(const QString& strName)
{
    const QString strKey = strName.trimmed().toLower();
    if (strKey == "cbr")
        return E_FPSM_CBR;
    if (strKey == "fixqp")
        return E_FPSM_FIXQP;
    return E_FPSM_VBR;
}

QString T_ProdIdInfo::TrasportType2Name(E_TrasportType eType)
{
    return (eType == E_TT_RAW || eType == E_TT_TS) ? QString(kTransportNames[eType]) : QString();
}

E_TrasportType T_ProdIdInfo::TrasportName2Type(const QString& strName)
{
    qCDebug(lcHoiProd) << "TrasportName2Type" << strName;
    // Anything but "raw" counts as TS, empty text included.
    return strName.trimmed().toLower() == "raw" ? E_TT_RAW : E_TT_TS;
}

QVariant T_ProdIdInfo::OptionText2Value(const QByteArray& key, const QByteArray& value)
{
    const int nNameEnd = key.indexOf('=');
    // For "--mic=1" the "=" is at 5, so three characters from position 2 give "mic"; without "="
    // the name runs to the end. An "=" at 0 or 1 would make the length negative, but such a key
    // does not start with "--" and is turned away below.
    const QByteArray name = key.mid(2, nNameEnd < 0 ? -1 : nNameEnd - 2);
    if (!key.startsWith("--") || name.isEmpty() || name.size() > kMaxOptionNameLen)
        return BytesOrInvalid(value.trimmed());

    const QString strName = QString::fromUtf8(name);
    // Audio names are tried first because they are not in the option table. Malformed text still
    // gives a valid variant, holding a record whose mask is 0.
    if (VolName2Type(strName) != E_VOL_NONE) {
        T_VolParam param;
        param.FromText(value);
        return QVariant::fromValue(param);
    }
    const int nId = OptionName2Id(strName);
    const QString strValue = QString::fromUtf8(value);
    switch (nId) {
    case 1:
    case 12:
    case 13:
        return ParseBool(strValue, false);
    case E_OPT_ENC_RC_MODE:
        return QVariant::fromValue(FPSModeName2Type(strValue));
    case E_OPT_TRANSPORT_TYPE:
        return QVariant::fromValue(TrasportName2Type(strValue));
    default:
        // Options 3 to 10, from "cbr-avg-bitrate" to "enc-fps", are whole numbers; text that is
        // not a number gives 0.
        if (nId >= 3 && nId <= 10)
            return value.trimmed().toInt();
        // An unknown name and "suppressor-reset" keep their bytes untrimmed, or give an invalid
        // variant when empty.
        return BytesOrInvalid(value);
    }
}

QString T_ProdIdInfo::OptionValue2Text(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    // The three own types come before the general conversion, which does not know their command
    // words.
    if (v.userType() == qMetaTypeId<T_VolParam>())
        return v.value<T_VolParam>().ToText();
    if (v.userType() == qMetaTypeId<E_FPSMode>())
        return FPSModeType2Name(v.value<E_FPSMode>());
    if (v.userType() == qMetaTypeId<E_TrasportType>())
        return TrasportType2Name(v.value<E_TrasportType>());
    // Covers the remaining simple types: a bool becomes "true" or "false", which ParseBool can
    // read back, and 30 becomes "30".
    if (v.canConvert<QString>())
        return v.toString();
    bool bOk = false;
    const qlonglong nValue = v.toLongLong(&bOk);
    return bOk ? QString::number(nValue) : v.toString();
}

// Must run before these types are needed by name, as for arguments of queued signals. Repeating it
// does no harm.
void T_ProdIdInfo::RegisterMetaTypes()
{
    qRegisterMetaType<E_FPSMode>("E_FPSMode");
    qRegisterMetaType<E_TrasportType>("E_TrasportType");
    qRegisterMetaType<T_VolParam>("T_VolParam");
}
