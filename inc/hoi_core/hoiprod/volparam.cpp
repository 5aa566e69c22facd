/*
 * Converts one channel's settings to and from a line of four fields. The mask links both
 * directions: FromText sets a bit for a field that is present, and ToText writes "-" where the bit
 * is missing.
 */
#include "volparam.h"

#include "hoiglobal.h"

#include <QList>

namespace {
// Reads a signed decimal number from the start of the token ("12dB" gives 12); 0 without a number.
int LeadingInt(const QByteArray& token)
{
    int nEnd = 0;
    if (nEnd < token.size() && (token[nEnd] == '-' || token[nEnd] == '+'))
        ++nEnd;
    while (nEnd < token.size() && token[nEnd] >= '0' && token[nEnd] <= '9')
        ++nEnd;
    // A lone sign has no digits, so the conversion fails and gives 0.
    return token.left(nEnd).toInt();
}

QString FlagText(bool bFlag)
{
    return bFlag ? "y" : "n";
}
} // namespace

void T_VolParam::FromText(const QByteArray& text)
{
    // Tabs, line ends and repeated spaces count as one separator, and tokens after the fourth are
    // ignored.
    const QList<QByteArray> tokens = text.simplified().split(' ');
    if (tokens.size() < 4)
        return;
    // All four lengths are checked before a field is written. Seven characters also keep any
    // number within int.
    for (int i = 0; i < 4; ++i) {
        if (tokens[i].size() > 7)
            return;
    }
    if (tokens[0] != "-") {
        nMask |= E_VM_GAIN;
        nGain = LeadingInt(tokens[0]);
    }
    if (tokens[1] != "-") {
        nMask |= E_VM_PHANTOM_POWER;
        bPhantomPower = ParseBool(QString::fromUtf8(tokens[1]), bPhantomPower);
    }
    if (tokens[2] != "-") {
        nMask |= E_VM_LEVEL;
        nLevel = LeadingInt(tokens[2]);
    }
    if (tokens[3] != "-") {
        nMask |= E_VM_MUTE;
        bMute = ParseBool(QString::fromUtf8(tokens[3]), bMute);
    }
}

QString T_VolParam::ToText() const
{
    // Mask 5 with gain 12 and level -3 gives "12 - -3 -".
    QString strText = (nMask & E_VM_GAIN) ? QString::number(nGain) : QString("-");
    strText += " " + ((nMask & E_VM_PHANTOM_POWER) ? FlagText(bPhantomPower) : QString("-"));
    strText += " " + ((nMask & E_VM_LEVEL) ? QString::number(nLevel) : QString("-"));
    strText += " " + ((nMask & E_VM_MUTE) ? FlagText(bMute) : QString("-"));
    return strText;
}
