#include "commsession.h"

#include <QtTest>

// The peer picks its port once it exists, after the channel: the channel learns the port here.
CCommSession::CCommSession(const QString& strPrefix, const QString& strIfIndex, const QByteArray& iniContent)
    : CSpiedChannel("127.0.0.1", 0, strPrefix, strIfIndex, iniContent)
{
    Comm().SetPort(m_peer.Port());
}

bool CCommSession::Connect()
{
    return Comm().Connect() && m_peer.WaitForClient() &&
           (Comm().IsConnected() || connected.wait(HoiTest::kShortMs));
}

bool CCommSession::LogIn(const QByteArray& user, const QByteArray& passwordLine)
{
    m_peer.Send("login: ");
    if (!Expect(user + "\r\n"))
        return false;
    m_peer.Send(user + "\r\nPassword: ");
    if (!Expect(passwordLine))
        return false;
    return Feed("\r\n/ # ");
}

bool CCommSession::Feed(const QByteArray& data)
{
    m_peer.Send(data);
    return received.wait(HoiTest::kShortMs);
}

bool CCommSession::Expect(const QByteArray& expected)
{
    const QByteArray got = m_peer.WaitAndTake(expected.size());
    if (got == expected)
        return true;
    qWarning() << "expected" << expected << "got" << got;
    return false;
}
