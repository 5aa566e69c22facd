#pragma once

#include "hoicomm/commdefs.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;

// The infrared link of one device: a TCP connection that carries queued frames one at a time, then closes
// itself and reports. The device sends no answer that the link reads.
class CIrComm : public QObject
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 2000;

    CIrComm(const QString& strHost, quint16 nPort, QObject* pParent = nullptr);
    ~CIrComm() override;

    bool Connect();
    bool IsConnected() const;
    bool IsConnecting() const;
    // The device's address may change between batches; the link is pointed at it before connecting.
    void SetHost(const QString& strHost) { m_strHost = strHost; }
    // Aborts the connection and drops the frames still queued.
    bool Close();
    bool PushFrame(const QByteArray& frame);

    // Test seam: a shorter connect time-out.
    void SetConnectTimeout(int nMs) { m_nConnectTimeoutMs = nMs; }

public slots:
    void CheckSendNext();

signals:
    void OnConnected();
    void OnSendQueueReturn(E_CommResult eResult);

protected:
    void timerEvent(QTimerEvent* pEvent) override;

private slots:
    void slotOnConnected();
    void slotOnReadData();
    void slotOnDisconnected();
    void slotOnBytesWritten(qlonglong bytes);
    void slotOnError(QAbstractSocket::SocketError err);

private:
    bool DoSendData(const QByteArray& frame);
    void CancelConnectTimeout();

    QTcpSocket* m_pSocket;
    QString m_strHost;
    quint16 m_nPort;
    int m_nTimerId = 0;
    QList<QByteArray> m_sendQueue;
    int m_nConnectTimeoutMs = kConnectTimeoutMs;
};
