#pragma once

#include "hoicomm/commdefs.h"
#include "hoicomm/devcommands.h"
#include "hoicomm/replyparser.h"
#include "hoiprod/appsettings.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// The command channel of one device: the device's shell, driven line by line. The channel answers the
// telnet negotiation and the login by itself, sends one queued command line at a time (each completed by
// the next shell prompt) and turns the shell's replies into read results. The lines come from the device
// command set (CDevCommands), the results from its reply parser. Transports derive from it and provide
// the connection and the raw write.
class CBaseComm : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReplyTimeoutMs = 15000;
    // Read modes of ReadParam: the parameter's raw stored value ("r") or its value ("g").
    static constexpr int kReadRaw = CDevCommands::kReadRaw;
    static constexpr int kReadValue = CDevCommands::kReadValue;

    // The login user and password are taken from the settings here.
    CBaseComm(const QString& strPrefix, const QString& strIfIndex, QObject* pParent = nullptr,
              const CAppSettings& settings = CAppSettings::Shared());

    // The virtual operations in their fixed order; the last two are the transports' side.
    virtual bool Connect() = 0;
    virtual bool Reset();
    virtual bool IsConnecting() const = 0;
    virtual void AbortConnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual bool SendData(const char* pData, bool bAppendCrlf);
    virtual bool ReadParam(const QString& strName, int nMode);
    virtual bool WriteParam(const QString& strName, const QString& strValue);
    virtual bool SaveParam();
    virtual bool SendEvent(const QString& strEvent);
    virtual bool SetOsd(bool bOn);
    virtual bool GetOption(const QString& strName);
    virtual bool SetOption(const QString& strName, const QString& strValue);
    virtual bool ReadConfig(const QString& strName);
    virtual bool WriteConfig(const QString& strText);
    virtual bool SetVideoInput(const QString& strText);
    virtual bool PushSendData(const char* pData, bool bAppendCrlf);
    virtual void ClearSendQueue();
    virtual bool VerifyDevId(bool bIsTx);
    virtual bool ReadMonitorInfo();
    // Where the next connect goes: the device's address and port, set before every attempt.
    virtual void SetAddress(const QString& strHost, quint16 nPort) = 0;

protected:
    virtual void OnReceiveData(const QByteArray& data);
    // Takes bytes rather than a zero-terminated text: one negotiation answer ends in a zero byte.
    virtual bool WriteData(const QByteArray& data, bool bAppendCrlf) = 0;

public:
    const CDevCommands& Commands() const { return m_commands; }
    int SendQueueCount() const { return m_sendQueue.size(); }
    // Received bytes kept for the next chunk: at most the unterminated tail of the output.
    int RecvBufferSize() const { return m_recvBuffer.size(); }

    // Test seams: a shorter reply time-out, and a fixed seed for the identity challenges of every channel.
    void SetReplyTimeout(int nMs) { m_nReplyTimeoutMs = nMs; }
    static void SetChallengeSeed(quint32 nSeed);

signals:
    void OnConnected();
    void OnDisconnected();
    void OnSendQueueReturn(E_CommResult eResult);
    void OnSendData(QByteArray strData, bool bSucceed);
    void OnRecvData(QByteArray strData);
    void OnReadParam(QByteArray strParamName, QByteArray strParamValue, E_CommResult eResult);
    void OnReadOption(QByteArray strOptionName, QByteArray strOptionValue, E_CommResult eResult);
    void OnReadConfig(QByteArray strConfigName, QByteArray strConfigValue, E_CommResult eResult);
    void OnVertifyDevId(bool bSucceed, E_CommResult eResult);
    // The device asked again for a login step it had been answered, or said the password was wrong. The
    // queue fails once with E_CR_FAILED right after.
    void OnLoginRefused();
    // The shell does not have the command in flight (strCmd, without its line end). The rest of the queue
    // still runs, and the queue then reports E_CR_FAILED.
    void OnCommandUnknown(QByteArray strCmd);

protected slots:
    void slotOnCheckerTimeOut();
    void slotOnSendFailed();

protected:
    void CheckSendNext();
    void StartTimeOutChecker(int nMs);
    void StopChecker();
    int ReplyTimeoutMs() const { return m_nReplyTimeoutMs; }
    // The connection is up: the whole login, up to the first shell prompt, must finish within one reply
    // time-out from now, however many steps it takes.
    void StartLoginDeadline();
    // The connection is gone: commands still waiting have failed (they stay queued for the next login).
    void ReportQueueLost();

    void DueReceiveLine(const QByteArray& line);

private:
    bool SendShown(const QByteArray& data, bool bAppendCrlf, const QByteArray& shown);
    bool SendSecret(const QString& strSecret);
    void HoldLoginDeadline();
    // Queues a line of the command set; an empty line is one the command set refused.
    bool PushLine(QByteArray line);
    // Queues a command line as it goes out, with its line end.
    bool QueueLine(QByteArray cmd);

    bool AnswerNegotiation();
    int StripToText();
    void RemoveNewZeros(int nFrom);
    void DropFront(int nCount);
    void ClearRecvBuffer();
    void ShowReceived(const QByteArray& fresh);
    QByteArray MaskSecret(const QByteArray& fresh);
    bool CutLines();
    void HandleTail(const QByteArray& tail);
    bool AnswerLoginStep(const QByteArray& tail);
    bool TakeLoginStep(int nStep);
    void RefuseLogin();
    void CheckCommandUnknown(const QByteArray& line);
    bool IsRebootInFlight() const;
    void CompleteCommand();

    void TakeReply(const T_DevReply& reply);
    void EmitRead(const T_DevReply& reply);
    E_CommResult JudgeRead(E_CommResult eResult, QByteArray& value) const;

    CDevCommands m_commands;
    CReplyParser m_parser;
    QString m_strUser;
    QString m_strPassword;
    QByteArray m_recvBuffer;
    QByteArray m_lastLine;
    QByteArray m_curCmd;
    int m_nPromptCount = 0;
    QList<QByteArray> m_sendQueue;
    QTimer m_checker;
    // The reply time-out runs (a command or login step is in flight) and ends at the deadline.
    bool m_bChecking = false;
    QDeadlineTimer m_checkDeadline;

    // Login steps answered on this connection (E_LoginStep bits). Each is answered once: a device that asks
    // again did not take the answer, and asking it for ever must not hold the queue.
    enum E_LoginStep
    {
        E_LS_USER = 1,
        E_LS_PASSWORD = 2,
        E_LS_SUDO = 4,
        E_LS_SUDO_PASSWORD = 8,
        E_LS_REFUSED = 16
    };
    int m_nLoginSteps = 0;
    // Runs from the connection to the first shell prompt; forever outside a login.
    QDeadlineTimer m_loginDeadline{QDeadlineTimer::Forever};
    // The queue has reported and nothing was sent since: a further prompt completes nothing.
    bool m_bQueueReported = false;
    // The shell does not have the command in flight; some command of this run of the queue failed so.
    bool m_bCmdUnknown = false;
    bool m_bQueueFailed = false;
    // Received bytes not shown yet because they may be the start of the password.
    QByteArray m_heldBack;

    // Where the search for the next CR LF resumes: the bytes before it hold none, so every received byte
    // is scanned about once however the device splits its output.
    int m_nScanPos = 0;
    // Counts resets. A listener of a signal emitted in the middle of the receive path may reset the
    // channel; the receive path then stops instead of working on a buffer that is gone.
    quint32 m_nResetCount = 0;
    int m_nReplyTimeoutMs = kReplyTimeoutMs;
};
