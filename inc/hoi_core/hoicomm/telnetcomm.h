#pragma once

#include "hoicomm/basecomm.h"

#include <QAbstractSocket>

class CTcpStream;

// The command channel over TCP to the device's telnet service.
class CTelnetComm : public CBaseComm
{
    Q_OBJECT

public:
    // The most the channel takes in from the system at a time: a device that streams without pause
    // waits in its own socket rather than in the console's memory.
    static constexpr int kReadBufferBytes = 64 * 1024;

    CTelnetComm(const QString& strPrefix, const QString& strIfIndex, const QString& strHost, quint16 nPort,
                QObject* pParent = nullptr, const CAppSettings& settings = CAppSettings::Shared());
    ~CTelnetComm() override;

    void SetHost(const QString& strHost) { m_strHost = strHost; }
    void SetPort(quint16 nPort) { m_nPort = nPort; }

    bool Connect() override;
    bool Reset() override;
    bool IsConnecting() const override;
    void AbortConnect() override;
    bool IsConnected() const override;
    void SetAddress(const QString& strHost, quint16 nPort) override;

protected:
    bool WriteData(const QByteArray& data, bool bAppendCrlf) override;

private slots:
    void slotOnConnected();
    void slotOnReadData(const QByteArray& data);
    void slotOnDisconnected();
    void slotOnError(QAbstractSocket::SocketError err);

private:
    CTcpStream* Socket();

    CTcpStream* m_pSocket = nullptr;
    QString m_strHost;
    quint16 m_nPort;
};
