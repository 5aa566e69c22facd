#pragma once

#include <QByteArray>
#include <QObject>

class CSimDevice;
class QTcpSocket;

// One connection to a device's infrared port. Cuts the byte stream into frames, checks each and records
// it in the journal as valid or invalid; sends nothing back.
class CSimIrSession : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the socket; the session is a child of the device.
    CSimIrSession(CSimDevice* pDev, QTcpSocket* pSocket);
    void Abort();

private slots:
    void slotOnReadyRead();
    void slotOnDisconnected();

private:
    void Record(const QByteArray& bytes, const QJsonObject& verdict);

    CSimDevice* m_pDev;
    QTcpSocket* m_pSocket;
    QByteArray m_buffer;
    bool m_bFinished = false;
};
