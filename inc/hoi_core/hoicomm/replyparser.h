#pragma once

#include "hoicomm/commdefs.h"
#include "hoicomm/devcommands.h"
#include "hoicomm/devparams.h"

#include <QByteArray>

// What one line of a device's output means.
enum E_ReplyKind
{
    E_RK_NONE = 0,
    E_RK_ECHO = 1,     // the echo of a read, whose value follows
    E_RK_PARAM = 2,    // the value of a parameter read
    E_RK_OPTION = 3,   // the value of an option read
    E_RK_CONFIG = 4,   // the value of a configuration read
    E_RK_IDENTITY = 5, // the answer to the identity challenge
    E_RK_MONITOR = 6,  // the monitor's manufacturer, read from its EDID dump
};

struct T_DevReply
{
    E_ReplyKind eKind = E_RK_NONE;
    // The line ends in the shell's prompt, which ends the command in flight.
    bool bPrompt = false;
    // What was read (values only): the name as the device gave it, and the parameter of that name.
    QByteArray name;
    E_DevParam eParam = E_DP_UNKNOWN;
    QByteArray value;
    E_CommResult eResult = E_CR_SUCCEED;
    // The identity answer is the one the challenge asks for.
    bool bIdMatches = false;
};

// The device's shell answers in plain text: it echoes each command line after its prompt, prints the
// command's output and prints the prompt again. The parser turns that output, a line at a time, into what
// was read. A read's value is the text before the prompt that ends it or, when the prompt stands alone,
// the line before; the parser remembers which reads are in flight, the channel the line before.
class CReplyParser
{
public:
    // The shell's prompt "/ # ".
    static constexpr int kPromptBytes = 4;

    explicit CReplyParser(const CDevCommands& commands);

    static bool EndsWithNoCase(const QByteArray& text, const QByteArray& suffix);
    // The text ends in the shell's prompt (its end "# ", in any letter case).
    static bool EndsInPrompt(const QByteArray& text);

    // A complete line: the identity answer (the line after the challenge's echo), the monitor's EDID, or
    // one of the reads.
    T_DevReply ParseLine(const QByteArray& line, const QByteArray& lastLine);
    // The unterminated end of the output: only the reads, since it may be the first part of an identity
    // answer or of a dump line, which are judged once, when they are complete.
    T_DevReply ParseTail(const QByteArray& tail, const QByteArray& lastLine);
    // The parameter read in flight gets no value.
    void ForgetParamRead() { m_reads[0].name.clear(); }

private:
    struct T_Read
    {
        E_ReplyKind eKind;
        QByteArray echo;
        QByteArray otherEcho;
        // Bytes between the echo pattern and the name.
        int nSkip;
        // An echo without a name forgets the one in flight.
        bool bBareEchoForgets;
        // The name of the read in flight.
        QByteArray name;
    };

    T_DevReply ParseReads(const QByteArray& line, const QByteArray& lastLine);
    bool TakeEcho(T_Read& read, const QByteArray& line) const;
    T_DevReply TakeValue(T_Read& read, const QByteArray& line, const QByteArray& lastLine) const;
    bool ParseIdentity(const QByteArray& line, const QByteArray& lastLine, T_DevReply& reply) const;
    static bool ParseMonitor(const QByteArray& line, T_DevReply& reply);

    QByteArray m_getIdEcho;
    // Parameter, option and configuration reads, in the order a line is tried against them.
    T_Read m_reads[3];
};
