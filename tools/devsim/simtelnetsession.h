#pragma once

#include "simshell.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class CSimDevice;
class QTcpSocket;

// One connection to a device's telnet port: the negotiation offers, the login dialogue, the shell with
// its prompt and echo, and the faults that change what the peer sees. Input lines are handled one at a
// time and in order, also when replies are held back by a reply delay.
class CSimTelnetSession : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the socket; the session is a child of the device.
    CSimTelnetSession(CSimDevice* pDev, QTcpSocket* pSocket);

    // Closes the connection at once.
    void Abort();
    // Ignores further input and closes the connection once the output written so far has left.
    void CloseForReboot();

private slots:
    void slotOnReadyRead();
    void slotOnDisconnected();
    void slotOnNegotiationStep();
    void slotOnOutputTimer();
    void slotOnReplyTimer();

private:
    enum class E_State
    {
        Negotiating,
        Login,
        Password,
        LoginFailed,
        UbuntuShell,
        SudoPassword,
        SudoFailed,
        Shell,
        Silent,
        Closing,
    };

    // One piece of output, written after waiting nGapMs, or the end of the connection.
    struct T_Output
    {
        QByteArray bytes;
        int nGapMs = 0;
        bool bClose = false;
    };

    void FilterInput(const QByteArray& data);
    void EndLine();
    void ProcessNext();
    void HandleLine(const QByteArray& line);
    void HandleLoginLine(const QByteArray& line);
    void HandleShellLine(const QByteArray& line, bool bFaulted);
    void LoginSucceeded(bool bFaulted);
    QByteArray UbuntuPrompt() const;
    // Queues output; the reply faults change it when bFaulted.
    void Send(const QByteArray& bytes, bool bFaulted);
    void SendClose();
    void PumpOutput();
    // Runs a handler of input or time: what it sends leaves together at its end, in one write.
    template <class F> void Batched(F fnHandle)
    {
        ++m_nBatchDepth;
        fnHandle();
        if (--m_nBatchDepth == 0)
            FlushUnsent();
    }
    void FlushUnsent();

    CSimDevice* m_pDev;
    QTcpSocket* m_pSocket;
    CSimShell m_shell;
    E_State m_eState = E_State::Negotiating;
    int m_nOffer = 0;
    QTimer m_negotiationTimer;

    // telnet input filter
    enum class E_Filter
    {
        Data,
        Iac,
        Option,
        Sub,
        SubIac
    };
    E_Filter m_eFilter = E_Filter::Data;
    bool m_bAfterCr = false;
    QByteArray m_line;
    QByteArray m_telnetBytes;

    QList<QByteArray> m_lines;
    // A reply held back by the reply delay, sent when the timer fires; the lines after it wait meanwhile.
    QTimer m_replyTimer;
    std::function<void()> m_fnHeldReply;
    int m_nCommands = 0;
    QByteArray m_user;
    bool m_bPromptsOff = false;

    QList<T_Output> m_output;
    // Output due now but held until the running handler ends.
    QByteArray m_unsent;
    int m_nBatchDepth = 0;
    QTimer m_outputTimer;
    bool m_bWaitingGap = false;
    bool m_bFinished = false;
};
