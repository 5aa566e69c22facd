#pragma once

#include "scriptedpeer.h"
#include "spiedchannel.h"

// A telnet channel with spies on every signal, and the scripted device on 127.0.0.1 it talks to. The
// login comes from an app.ini of the session's own.
class CCommSession : public HoiTest::CSpiedChannel
{
public:
    explicit CCommSession(const QString& strPrefix = QString(), const QString& strIfIndex = "1",
                          const QByteArray& iniContent = "telnet_user=root\ntelnet_password=\n");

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
    HoiTest::CScriptedPeer m_peer;
};
