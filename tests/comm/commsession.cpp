/*
 * Plays the device's side of a telnet dialogue against a CTelnetComm: Feed sends device text and
 * Expect checks the channel's answer, so LogIn can run only once Connect has joined the two.
 */
#include "commsession.h"

#include <QtTest>

namespace {
QString WriteIni(const QTemporaryDir& dir, const QByteArray& content)
{
    return HoiTest::WriteTempFile(dir, "app.ini", content);
}
} // namespace

// The header declares m_dir and m_peer before m_comm, so the folder and the port exist when its
// arguments are evaluated.
CCommSession::CCommSession(const QString& strPrefix, const QString& strIfIndex, const QByteArray& iniContent)
    : m_comm(strPrefix, strIfIndex, "127.0.0.1", m_peer.Port(), nullptr,
             CAppSettings(WriteIni(m_dir, iniContent)))
{
}

bool CCommSession::Connect()
{
    // The signal may already have come while the peer was waited for; waiting on the spy then
    // would time out.
    return m_comm.Connect() && m_peer.WaitForClient() &&
           (m_comm.IsConnected() || connected.wait(HoiTest::kShortMs));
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
