#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

class CSimDevice;
class CSimJournal;

// The discovery responder of all devices: one socket on UDP port 3333, joined to 225.1.0.0 on every
// interface that carries a device address. Each 8-byte probe is answered by every device that answers
// discovery, with one datagram sent from the device's own address to the prober's address, port 3334.
// Answers leave in batches so that a large installation does not flood the prober's receive buffer.
class CSimDiscovery : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kProbePort = 3333;
    static constexpr quint16 kAnswerPort = 3334;
    static constexpr int kProbeBytes = 8;
    static constexpr int kAnswerBytes = 296;

    CSimDiscovery(const QList<CSimDevice*>& devices, int nBatch, int nIntervalMs, CSimJournal* pJournal,
                  QObject* pParent = nullptr);

    bool Start(QString* pError);
    // The 296-byte answer: 8 bytes (01 and seven zero bytes), the status text at offset 8 and the host
    // name at offset 40, each ended by a zero byte, zero bytes up to the end.
    static QByteArray BuildAnswer(const QByteArray& status, const QByteArray& hostName);

private slots:
    void slotOnReadyRead();
    void slotOnSendBatch();

private:
    struct T_Answer
    {
        QHostAddress from;
        QHostAddress to;
        QByteArray datagram;
    };

    // Sends one answer; 0 or the error number.
    int SendFrom(const T_Answer& a);

    QList<CSimDevice*> m_devices;
    QHash<quint32, CSimDevice*> m_byAddress;
    int m_nBatch;
    CSimJournal* m_pJournal;
    QUdpSocket m_socket;
    QList<T_Answer> m_pending;
    QTimer m_batchTimer;
};
