#pragma once

#include "hoicomm/telnetcomm.h"
#include "scriptedpeer.h"

#include <QSignalSpy>
#include <QTemporaryDir>

// A telnet channel and the scripted device it talks to, with spies on every signal of the channel. The
// login comes from an app.ini of the session's own.
class CCommSession
{
public:
    explicit CCommSession(const QString& strPrefix = QString(), const QString& strIfIndex = "1",
                          const QByteArray& iniContent = "telnet_user=root\ntelnet_password=\n");

    CTelnetComm& Comm() { return m_comm; }
    HoiTest::CScriptedPeer& Peer() { return m_peer; }

    // Connects the channel to the peer and waits until both sides see the connection.
    bool Connect();
    // The ordinary dialogue: "login: ", "Password: " and the first prompt.
    bool LogIn(const QByteArray& user = "root", const QByteArray& passwordLine = "\r\n");
    bool ConnectAndLogIn() { return Connect() && LogIn(); }
    // Sends bytes from the device and waits until the channel has taken them in (it reports every
    // chunk that is not a telnet negotiation).
    bool Feed(const QByteArray& data);
    // Waits until the peer has received exactly the expected bytes, and nothing else.
    bool Expect(const QByteArray& expected);

private:
    QTemporaryDir m_dir;
    HoiTest::CScriptedPeer m_peer;
    CTelnetComm m_comm;

public:
    QSignalSpy results{&m_comm, &CBaseComm::OnSendQueueReturn};
    QSignalSpy sent{&m_comm, &CBaseComm::OnSendData};
    QSignalSpy received{&m_comm, &CBaseComm::OnRecvData};
    QSignalSpy params{&m_comm, &CBaseComm::OnReadParam};
    QSignalSpy options{&m_comm, &CBaseComm::OnReadOption};
    QSignalSpy configs{&m_comm, &CBaseComm::OnReadConfig};
    QSignalSpy verdicts{&m_comm, &CBaseComm::OnVertifyDevId};
    QSignalSpy connected{&m_comm, &CBaseComm::OnConnected};
    QSignalSpy disconnected{&m_comm, &CBaseComm::OnDisconnected};
};
