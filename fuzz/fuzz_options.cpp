// The option texts devices report and project files hold: keys and values as anything may give them,
// turned into values and back, and the volume record's text form, which must read back as it was.
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"

#include <cstdlib>

namespace {
// A key of the vocabulary, or the input's own.
QByteArray Key(quint8 nWhich, CFuzzInput& input)
{
    switch (nWhich % 4) {
    case 0:
        return T_ProdIdInfo::OptionKey(input.TakeByte() % 16).toUtf8();
    case 1:
        return T_ProdIdInfo::VolOptionKey(input.TakeByte() % 4, qint8(input.TakeByte())).toUtf8();
    default:
        return input.TakeField();
    }
}

bool SameRecord(const T_VolParam& a, const T_VolParam& b)
{
    return a.nMask == b.nMask && a.nGain == b.nGain && a.nLevel == b.nLevel &&
           a.bPhantomPower == b.bPhantomPower && a.bMute == b.bMute;
}

void CheckVolText(const QByteArray& text)
{
    T_VolParam param;
    param.FromText(text);
    T_VolParam again;
    again.FromText(param.ToText().toUtf8());
    if (!SameRecord(param, again))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    T_ProdIdInfo::RegisterMetaTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    while (!input.AtEnd()) {
        const QByteArray key = Key(input.TakeByte(), input);
        const QByteArray value = input.TakeField();
        const QVariant v = T_ProdIdInfo::OptionText2Value(key, value);
        T_ProdIdInfo::OptionValue2Text(v);
        CheckVolText(value);
        const QString strValue = QString::fromUtf8(value);
        T_ProdIdInfo::FPSModeName2Type(strValue);
        T_ProdIdInfo::TrasportName2Type(strValue);
        T_ProdIdInfo::VolName2Type(strValue);
        T_ProdIdInfo::OptionName2Id(strValue);
    }
    return 0;
}
