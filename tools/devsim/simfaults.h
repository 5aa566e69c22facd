#pragma once

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

// The faults of one device. Every field has a harmless default; an installation file or the control
// socket sets only the ones it names. The names in comments are the JSON keys.
struct T_SimFaults
{
    bool bOffline = false;           // "offline": as if unplugged: no discovery answer, both ports refuse
    bool bNoDiscovery = false;       // "no_discovery"
    QString strAnswerHostName;       // "answer_host_name": host name sent in discovery answers instead
    bool bRefuseTcp = false;         // "refuse_tcp": the telnet port refuses connections
    bool bNoPrompt = false;          // "no_prompt": accepts connections but never prints anything
    int nNoPromptAfter = 0;          // "no_prompt_after": no prompt after the N-th command of a session
    int nCloseAfter = 0;             // "close_after": closes the session after the N-th command's reply
    int nReplyDelayMs = 0;           // "reply_delay_ms": replies are held back this long
    bool bWrongIdentity = false;     // "wrong_identity": the identity answer is off by one
    bool bIncorrectPassword = false; // "incorrect_password": every login fails
    int nLongLine = 0;               // "long_line": this many bytes without a line end before each reply
    bool bZeroBytes = false;         // "zero_bytes": zero bytes are mixed into the output
    int nCutReplies = 0;             // "cut_replies": output is written in pieces of 1 to N bytes
    bool bIrClosed = false;          // "ir_closed": the infrared port refuses connections
    QString strMatch;                // "match": regular expression; limits the reply faults to matching
                                     // command lines
    QRegularExpression reMatch;      // compiled form of strMatch

    // Applies the keys of obj on top of this record; a null value resets that fault. Returns false
    // with a message naming the key for an unknown key or a value of the wrong kind.
    bool Apply(const QJsonObject& obj, QString* pError);
    // The faults that differ from the defaults.
    QJsonObject ToJson() const;
    // Whether the reply faults (delay, long line, zero bytes, cut replies) apply to a line.
    bool AppliesTo(const QByteArray& line) const;
};
