#include "simtelnetsession.h"

#include "simdevice.h"
#include "simjournal.h"

#include <QJsonObject>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace {

constexpr int kMaxLineBytes = 65536;
const QByteArray kPrompt = "/ # ";
const QByteArray kCrLf = "\r\n";

// Handing every short reply to the socket's own buffer switches its write notifier on and off again each
// time, which costs more than the reply. So it goes straight to the descriptor while that buffer is empty
// (else it would overtake the buffer's bytes); what the system does not take, and any error, goes
// through the buffered write, which also reports a broken connection the usual way.
void WriteToSocket(QTcpSocket& socket, const QByteArray& bytes)
{
    const qintptr nFd = socket.socketDescriptor();
    ssize_t nSent = 0;
    if (nFd >= 0 && socket.bytesToWrite() == 0) {
        do {
            nSent = ::send(int(nFd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (nSent < 0 && errno == EINTR);
    }
    if (nSent < bytes.size())
        socket.write(bytes.mid(int(qMax<ssize_t>(0, nSent))));
}

} // namespace

CSimTelnetSession::CSimTelnetSession(CSimDevice* pDev, QTcpSocket* pSocket)
    : QObject(pDev), m_pDev(pDev), m_pSocket(pSocket), m_shell(pDev)
{
    m_pSocket->setParent(this);
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CSimTelnetSession::slotOnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CSimTelnetSession::slotOnDisconnected);
    m_negotiationTimer.setSingleShot(true);
    connect(&m_negotiationTimer, &QTimer::timeout, this, &CSimTelnetSession::slotOnNegotiationStep);
    m_outputTimer.setSingleShot(true);
    connect(&m_outputTimer, &QTimer::timeout, this, &CSimTelnetSession::slotOnOutputTimer);
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &CSimTelnetSession::slotOnReplyTimer);

    m_pDev->Journal(QStringLiteral("connect"),
                    QJsonObject{{QStringLiteral("service"), QStringLiteral("telnet")},
                                {QStringLiteral("peer"), m_pSocket->peerAddress().toString()},
                                {QStringLiteral("peer_port"), m_pSocket->peerPort()}});

    if (m_pDev->Faults().bNoPrompt) {
        m_eState = E_State::Silent;
        return;
    }
    slotOnNegotiationStep();
}

void CSimTelnetSession::Abort()
{
    if (m_bFinished)
        return;
    m_eState = E_State::Closing;
    m_pSocket->abort();
    slotOnDisconnected();
}

void CSimTelnetSession::CloseForReboot()
{
    if (m_eState == E_State::Closing)
        return;
    m_eState = E_State::Closing;
    m_lines.clear();
    m_negotiationTimer.stop();
    SendClose();
}

void CSimTelnetSession::slotOnNegotiationStep()
{
    if (m_eState != E_State::Negotiating)
        return;
    const QList<T_SimOffer>& offers = m_pDev->Config().offers;
    if (m_nOffer < offers.size()) {
        const QByteArray& bytes = offers.at(m_nOffer++).bytes;
        if (m_pDev->Config().bSplitOffers && bytes.size() > 1) {
            const int nHalf = bytes.size() / 2;
            m_output.append(T_Output{bytes.left(nHalf), 0, false});
            m_output.append(T_Output{bytes.mid(nHalf), m_pDev->Installation().nSegmentGapMs, false});
            PumpOutput();
        } else
            Send(bytes, false);
        // the next step comes with the peer's answer or after the wait
        m_negotiationTimer.start(m_pDev->Installation().nNegotiationWaitMs);
        return;
    }
    m_eState = E_State::Login;
    Send("login: ", m_pDev->Faults().strMatch.isEmpty());
    ProcessNext();
}

void CSimTelnetSession::slotOnReadyRead()
{
    const QByteArray data = m_pSocket->readAll();
    if (m_eState == E_State::Closing || m_bFinished)
        return;
    Batched([this, &data] {
        FilterInput(data);
        if (!m_telnetBytes.isEmpty()) {
            m_pDev->Journal(QStringLiteral("telnet"),
                            QJsonObject{{QStringLiteral("hex"), QString::fromLatin1(m_telnetBytes.toHex())}});
            m_telnetBytes.clear();
            if (m_eState == E_State::Negotiating) {
                m_negotiationTimer.stop();
                slotOnNegotiationStep();
            }
        }
        ProcessNext();
    });
}

void CSimTelnetSession::FilterInput(const QByteArray& data)
{
    for (const char c : data) {
        const auto b = static_cast<unsigned char>(c);
        switch (m_eFilter) {
        case E_Filter::Data:
            if (b == 0xff) {
                m_eFilter = E_Filter::Iac;
                m_telnetBytes += c;
            } else if (b == '\r') {
                EndLine();
                m_bAfterCr = true;
            } else if (b == '\n' || b == 0) {
                if (!m_bAfterCr && b == '\n')
                    EndLine();
                m_bAfterCr = false;
            } else {
                m_bAfterCr = false;
                m_line += c;
                if (m_line.size() >= kMaxLineBytes)
                    EndLine();
            }
            break;
        case E_Filter::Iac:
            if (b == 0xff) { // an escaped 0xff data byte
                m_telnetBytes.chop(1);
                m_line += c;
                m_eFilter = E_Filter::Data;
            } else {
                m_telnetBytes += c;
                m_eFilter = b == 250 ? E_Filter::Sub : (b >= 251 ? E_Filter::Option : E_Filter::Data);
            }
            break;
        case E_Filter::Option:
            m_telnetBytes += c;
            m_eFilter = E_Filter::Data;
            break;
        case E_Filter::Sub:
            m_telnetBytes += c;
            if (b == 0xff)
                m_eFilter = E_Filter::SubIac;
            if (m_telnetBytes.size() > kMaxLineBytes)
                m_eFilter = E_Filter::Data;
            break;
        case E_Filter::SubIac:
            m_telnetBytes += c;
            m_eFilter = b == 240 ? E_Filter::Data : E_Filter::Sub;
            break;
        }
    }
}

void CSimTelnetSession::EndLine()
{
    m_lines.append(m_line);
    m_line.clear();
}

void CSimTelnetSession::ProcessNext()
{
    while (!m_fnHeldReply && !m_lines.isEmpty() && m_eState != E_State::Negotiating &&
           m_eState != E_State::Closing && !m_bFinished) {
        HandleLine(m_lines.takeFirst());
    }
}

void CSimTelnetSession::HandleLine(const QByteArray& line)
{
    const T_SimFaults& faults = m_pDev->Faults();
    switch (m_eState) {
    case E_State::Silent:
        m_pDev->Journal(QStringLiteral("ignored"), [&line] {
            QJsonObject o;
            CSimJournal::PutBytes(o, QStringLiteral("text"), line);
            return o;
        }());
        return;
    case E_State::Shell:
        HandleShellLine(line, faults.AppliesTo(line));
        return;
    default:
        HandleLoginLine(line);
        return;
    }
}

void CSimTelnetSession::HandleLoginLine(const QByteArray& line)
{
    const T_SimDeviceConfig& config = m_pDev->Config();
    const T_SimFaults& faults = m_pDev->Faults();
    const bool bFaulted = faults.strMatch.isEmpty();
    const auto journal = [this, &line](const char* pStep, bool bSecret) {
        QJsonObject o{{QStringLiteral("step"), QLatin1String(pStep)}};
        CSimJournal::PutBytes(o, QStringLiteral("text"), bSecret && line.isEmpty() ? QByteArray() : line);
        m_pDev->Journal(QStringLiteral("login"), o);
    };
    const auto fail = [this, bFaulted](const QByteArray& text, E_State eNext) {
        m_pDev->Journal(QStringLiteral("login"),
                        QJsonObject{{QStringLiteral("step"), QStringLiteral("failed")}});
        Send(text, bFaulted);
        m_eState = eNext;
    };

    switch (m_eState) {
    case E_State::Login: {
        journal("user", false);
        Send(line + kCrLf, bFaulted);
        m_user = line;
        if (config.bAskPassword || !config.password.isEmpty()) {
            Send("Password: ", bFaulted);
            m_eState = E_State::Password;
        } else if (line == config.user && !faults.bIncorrectPassword)
            LoginSucceeded(bFaulted);
        else
            fail("\r\nlogin: incorrect password", E_State::LoginFailed);
        return;
    }
    case E_State::Password:
        journal("password", true);
        Send(kCrLf, bFaulted);
        if (m_user == config.user && line == config.password && !faults.bIncorrectPassword)
            LoginSucceeded(bFaulted);
        else
            fail("login: incorrect password", E_State::LoginFailed);
        return;
    case E_State::LoginFailed:
        Send("\r\nlogin: ", bFaulted);
        m_eState = E_State::Login;
        return;
    case E_State::UbuntuShell:
        Send(line + kCrLf, bFaulted);
        if (line.trimmed() == "sudo su") {
            journal("sudo", false);
            Send("[sudo] password for ubuntu: ", bFaulted);
            m_eState = E_State::SudoPassword;
        } else {
            journal("ubuntu", false);
            if (!line.trimmed().isEmpty())
                Send(line.trimmed().split(' ').first() + ": command not found\r\n", bFaulted);
            Send(UbuntuPrompt(), bFaulted);
        }
        return;
    case E_State::SudoPassword:
        journal("sudo_password", true);
        Send(kCrLf, bFaulted);
        if (line == config.sudoPassword && !faults.bIncorrectPassword) {
            m_pDev->Journal(QStringLiteral("login"),
                            QJsonObject{{QStringLiteral("step"), QStringLiteral("ok")}});
            m_eState = E_State::Shell;
            Send(kPrompt, bFaulted);
        } else
            fail("sudo: 1 incorrect password attempt", E_State::SudoFailed);
        return;
    case E_State::SudoFailed:
        Send(kCrLf + UbuntuPrompt(), bFaulted);
        m_eState = E_State::UbuntuShell;
        return;
    default:
        return;
    }
}

void CSimTelnetSession::LoginSucceeded(bool bFaulted)
{
    if (m_pDev->Config().bUbuntuShell) {
        m_eState = E_State::UbuntuShell;
        Send(UbuntuPrompt(), bFaulted);
        return;
    }
    m_pDev->Journal(QStringLiteral("login"), QJsonObject{{QStringLiteral("step"), QStringLiteral("ok")}});
    m_eState = E_State::Shell;
    Send(kPrompt, bFaulted);
}

QByteArray CSimTelnetSession::UbuntuPrompt() const
{
    return "ubuntu@" + m_pDev->HostName().toUtf8() + ":~$ ";
}

void CSimTelnetSession::HandleShellLine(const QByteArray& line, bool bFaulted)
{
    const T_SimFaults& faults = m_pDev->Faults();
    ++m_nCommands;
    // the shell echoes the line at once; the command's output follows
    Send(line + kCrLf, bFaulted);
    const T_ShellResult result = m_shell.Run(line);

    const bool bClose = faults.nCloseAfter > 0 && m_nCommands >= faults.nCloseAfter;
    if (faults.nNoPromptAfter > 0 && m_nCommands >= faults.nNoPromptAfter)
        m_bPromptsOff = true;
    const auto finish = [this, result, bFaulted, bClose] {
        const T_SimFaults& f = m_pDev->Faults();
        if (bFaulted && f.nLongLine > 0) {
            QByteArray junk(f.nLongLine, 'x');
            for (int i = 0; i < junk.size(); i += 64)
                junk[i] = static_cast<char>('a' + (i / 64) % 26);
            Send(junk, false);
        }
        Send(result.output, bFaulted);
        if (result.bReboot) {
            m_pDev->Reboot(); // closes this session once the output has left
            return;
        }
        if (bClose)
            SendClose();
        else if (!m_bPromptsOff)
            Send(kPrompt, bFaulted);
    };
    if (bFaulted && faults.nReplyDelayMs > 0) {
        m_fnHeldReply = finish;
        m_replyTimer.start(faults.nReplyDelayMs);
        return;
    }
    finish();
}

void CSimTelnetSession::slotOnReplyTimer()
{
    const std::function<void()> fnReply = std::exchange(m_fnHeldReply, nullptr);
    if (m_eState != E_State::Shell)
        return;
    Batched([this, &fnReply] {
        fnReply();
        ProcessNext();
    });
}

void CSimTelnetSession::Send(const QByteArray& bytes, bool bFaulted)
{
    if (bytes.isEmpty() || m_bFinished)
        return;
    const T_SimFaults& faults = m_pDev->Faults();
    QByteArray data = bytes;
    if (bFaulted && faults.bZeroBytes) {
        QByteArray mixed;
        mixed.reserve(data.size() + data.size() / 3 + 1);
        mixed += '\0';
        for (int i = 0; i < data.size(); ++i) {
            mixed += data.at(i);
            if (i % 3 == 2)
                mixed += '\0';
        }
        data = mixed;
    }
    if (bFaulted && faults.nCutReplies > 0) {
        const int nGap = m_pDev->Installation().nSegmentGapMs;
        int nPos = 0;
        while (nPos < data.size()) {
            const int nLen =
                1 + static_cast<int>(m_pDev->Random().bounded(static_cast<quint32>(faults.nCutReplies)));
            m_output.append(T_Output{data.mid(nPos, nLen), nGap, false});
            nPos += nLen;
        }
    } else
        m_output.append(T_Output{data, 0, false});
    PumpOutput();
}

void CSimTelnetSession::SendClose()
{
    m_output.append(T_Output{QByteArray(), 0, true});
    PumpOutput();
}

void CSimTelnetSession::PumpOutput()
{
    while (!m_bWaitingGap && !m_output.isEmpty() && !m_bFinished) {
        T_Output& next = m_output.first();
        if (next.nGapMs > 0) {
            m_bWaitingGap = true;
            m_outputTimer.start(next.nGapMs);
            return;
        }
        const T_Output out = m_output.takeFirst();
        if (out.bClose) {
            FlushUnsent();
            m_output.clear();
            m_eState = E_State::Closing;
            m_pSocket->disconnectFromHost();
            if (m_pSocket->state() == QAbstractSocket::UnconnectedState)
                slotOnDisconnected();
            return;
        }
        // What one input line produces (echo, output, prompt) leaves in one segment instead of one
        // system call and segment per piece.
        m_unsent += out.bytes;
        if (m_nBatchDepth == 0)
            FlushUnsent();
    }
}

void CSimTelnetSession::FlushUnsent()
{
    if (!m_unsent.isEmpty() && !m_bFinished)
        WriteToSocket(*m_pSocket, m_unsent);
    m_unsent.clear();
}

void CSimTelnetSession::slotOnOutputTimer()
{
    m_bWaitingGap = false;
    if (!m_output.isEmpty())
        m_output.first().nGapMs = 0;
    PumpOutput();
}

void CSimTelnetSession::slotOnDisconnected()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_negotiationTimer.stop();
    m_outputTimer.stop();
    m_replyTimer.stop();
    m_pDev->Journal(QStringLiteral("disconnect"),
                    QJsonObject{{QStringLiteral("service"), QStringLiteral("telnet")}});
    deleteLater();
}
