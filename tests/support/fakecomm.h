#pragma once

#include "hoicomm/basecomm.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace HoiTest {

// A command channel without a network, for tests that play the device themselves: it keeps every byte
// the channel writes and takes the device's output from the test, so the channel's whole logic (login,
// queue, replies) runs as it does over a connection. It connects when the test accepts, and stays
// connected until the channel aborts or resets, as a telnet connection does.
class CFakeComm : public CBaseComm
{
public:
    // Without an app.ini the login is the default one (root, no password).
    explicit CFakeComm(const QString& strPrefix = QString(), const QString& strIfIndex = "1",
                       QObject* pParent = nullptr, const QString& strAppIni = "/nonexistent/app.ini");

    bool Connect() override;
    bool IsConnecting() const override { return m_eState == E_FS_CONNECTING; }
    void AbortConnect() override { m_eState = E_FS_IDLE; }
    bool IsConnected() const override { return m_eState == E_FS_CONNECTED; }
    bool Reset() override;
    void SetAddress(const QString& strHost, quint16 nPort) override;

    // The device's side. The connection comes up as a telnet connection does: the login's deadline starts
    // and OnConnected follows.
    void Accept();
    // Connect() and Accept() in one.
    void Open();
    void Feed(const QByteArray& data) { OnReceiveData(data); }
    // The shell answers the command in flight: its echo after the prompt, the output (if any) on a line of
    // its own, and the prompt.
    void Answer(const QByteArray& output = QByteArray());
    // The command line in flight: the last line written, without its line end.
    QByteArray LastLine() const { return m_lastLine; }
    // Every byte written, and the lines among them (without their line ends).
    const QByteArray& Written() const { return m_written; }
    QList<QByteArray> WrittenLines() const;
    void SetWriteSucceeds(bool bSucceeds) { m_bWriteSucceeds = bSucceeds; }

    int ConnectCount() const { return m_nConnects; }
    const QString& Host() const { return m_strHost; }
    quint16 Port() const { return m_nPort; }

protected:
    bool WriteData(const QByteArray& data, bool bAppendCrlf) override;

private:
    enum E_FakeState
    {
        E_FS_IDLE,
        E_FS_CONNECTING,
        E_FS_CONNECTED
    };
    E_FakeState m_eState = E_FS_IDLE;
    bool m_bWriteSucceeds = true;
    QByteArray m_written;
    QByteArray m_lastLine;
    int m_nConnects = 0;
    QString m_strHost;
    quint16 m_nPort = 0;
};

} // namespace HoiTest
