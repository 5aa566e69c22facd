/*
 * Converts the fault settings of one device from and to JSON. Apply passes each key to a reader
 * for its kind of value, collects the results in a copy and takes the copy over only when every
 * key was accepted. ToJson uses the same keys and leaves out defaults, so applying its output to a
 * default record restores the settings. AppliesTo tests a command line against the expression that
 * Apply compiled.
 */
#include "simfaults.h"

#include <QJsonValue>

namespace {

// Nothing is converted: the number 1 or the text "true" is refused.
bool ReadBool(const QJsonValue& v, const QString& strKey, bool* pOut, QString* pError)
{
    if (v.isNull()) {
        *pOut = false;
        return true;
    }
    if (!v.isBool()) {
        *pError = QStringLiteral("fault \"%1\" must be true or false").arg(strKey);
        return false;
    }
    *pOut = v.toBool();
    return true;
}

bool ReadCount(const QJsonValue& v, const QString& strKey, int nMax, int* pOut, QString* pError)
{
    if (v.isNull()) {
        *pOut = 0;
        return true;
    }
    // Anything but a number yields -1 here. The range is tested before the cast, because
    // converting a double that does not fit an int is undefined; nMax therefore has to fit an int.
    // A value of 2.5 becomes 2 in the cast, differs from it and is refused.
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > nMax || d != static_cast<int>(d)) {
        *pError = QStringLiteral("fault \"%1\" must be a whole number from 0 to %2").arg(strKey).arg(nMax);
        return false;
    }
    *pOut = static_cast<int>(d);
    return true;
}

// Null and an empty text both leave *pOut empty, so either one resets a text fault.
bool ReadText(const QJsonValue& v, const QString& strKey, QString* pOut, QString* pError)
{
    if (v.isNull()) {
        pOut->clear();
        return true;
    }
    if (!v.isString()) {
        *pError = QStringLiteral("fault \"%1\" must be a text").arg(strKey);
        return false;
    }
    *pOut = v.toString();
    return true;
}

} // namespace

bool T_SimFaults::Apply(const QJsonObject& obj, QString* pError)
{
    // Working on a copy makes the change all or nothing: with {"offline": true, "zzz": 1} the
    // first key is accepted into the copy, the second fails, and the record keeps its old
    // bOffline.
    T_SimFaults next = *this;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString& k = it.key();
        const QJsonValue v = it.value();
        // The branch for an unknown key relies on this false and only sets the message.
        bool bOk = false;
        if (k == QLatin1String("offline"))
            bOk = ReadBool(v, k, &next.bOffline, pError);
        else if (k == QLatin1String("no_discovery"))
            bOk = ReadBool(v, k, &next.bNoDiscovery, pError);
        else if (k == QLatin1String("answer_host_name")) {
            bOk = ReadText(v, k, &next.strAnswerHostName, pError);
            // The limit counts UTF-8 bytes, not characters, so 200 letters of two bytes each are
            // too long. It equals the length at which CSimDiscovery::BuildAnswer cuts a host name.
            if (bOk && next.strAnswerHostName.toUtf8().size() > 255) {
                *pError = QStringLiteral("fault \"answer_host_name\" is longer than 255 bytes");
                bOk = false;
            }
        } else if (k == QLatin1String("refuse_tcp"))
            bOk = ReadBool(v, k, &next.bRefuseTcp, pError);
        else if (k == QLatin1String("no_prompt"))
            bOk = ReadBool(v, k, &next.bNoPrompt, pError);
        else if (k == QLatin1String("no_prompt_after"))
            bOk = ReadCount(v, k, 1000000, &next.nNoPromptAfter, pError);
        else if (k == QLatin1String("close_after"))
            bOk = ReadCount(v, k, 1000000, &next.nCloseAfter, pError);
        else if (k == QLatin1String("reply_delay_ms"))
            bOk = ReadCount(v, k, 600000, &next.nReplyDelayMs, pError);
        else if (k == QLatin1String("wrong_identity"))
            bOk = ReadBool(v, k, &next.bWrongIdentity, pError);
        else if (k == QLatin1String("incorrect_password"))
            bOk = ReadBool(v, k, &next.bIncorrectPassword, pError);
        else if (k == QLatin1String("long_line"))
            bOk = ReadCount(v, k, 1 << 20, &next.nLongLine, pError);
        else if (k == QLatin1String("zero_bytes"))
            bOk = ReadBool(v, k, &next.bZeroBytes, pError);
        else if (k == QLatin1String("cut_replies"))
            bOk = ReadCount(v, k, 65536, &next.nCutReplies, pError);
        else if (k == QLatin1String("ir_closed"))
            bOk = ReadBool(v, k, &next.bIrClosed, pError);
        else if (k == QLatin1String("match")) {
            bOk = ReadText(v, k, &next.strMatch, pError);
            if (bOk) {
                // strMatch and reMatch have to change together, since AppliesTo looks at both. A
                // reset compiles the empty pattern, which is valid.
                next.reMatch = QRegularExpression(next.strMatch);
                if (!next.reMatch.isValid()) {
                    *pError = QStringLiteral("fault \"match\" is not a valid regular expression: %1")
                                  .arg(next.reMatch.errorString());
                    bOk = false;
                }
            }
        } else
            *pError = QStringLiteral("unknown fault \"%1\"").arg(k);
        if (!bOk)
            return false;
    }
    *this = next;
    return true;
}

// An empty object means that no fault is set. reMatch is not written because Apply rebuilds it
// from "match".
QJsonObject T_SimFaults::ToJson() const
{
    QJsonObject obj;
    const auto flag = [&obj](const char* pKey, bool b) {
        if (b)
            obj.insert(QLatin1String(pKey), true);
    };
    const auto count = [&obj](const char* pKey, int n) {
        if (n != 0)
            obj.insert(QLatin1String(pKey), n);
    };
    flag("offline", bOffline);
    flag("no_discovery", bNoDiscovery);
    if (!strAnswerHostName.isEmpty())
        obj.insert(QStringLiteral("answer_host_name"), strAnswerHostName);
    flag("refuse_tcp", bRefuseTcp);
    flag("no_prompt", bNoPrompt);
    count("no_prompt_after", nNoPromptAfter);
    count("close_after", nCloseAfter);
    count("reply_delay_ms", nReplyDelayMs);
    flag("wrong_identity", bWrongIdentity);
    flag("incorrect_password", bIncorrectPassword);
    count("long_line", nLongLine);
    flag("zero_bytes", bZeroBytes);
    count("cut_replies", nCutReplies);
    flag("ir_closed", bIrClosed);
    if (!strMatch.isEmpty())
        obj.insert(QStringLiteral("match"), strMatch);
    return obj;
}

bool T_SimFaults::AppliesTo(const QByteArray& line) const
{
    // Without an expression every line qualifies. The search is not anchored, so "cat" also
    // matches inside "concat"; an expression for whole lines needs ^ and $.
    return strMatch.isEmpty() || reMatch.match(QString::fromUtf8(line)).hasMatch();
}
