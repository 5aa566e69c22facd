#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

// Sends one discovery probe the way the console does (8 zero bytes from a local address to 225.1.0.0,
// UDP port 3333) and collects the answers on UDP port 3334, until the expected number has arrived or
// the time is up. For checking an installation by hand inside the sandbox.
class CSimProbe : public QObject
{
    Q_OBJECT

public:
    CSimProbe(const QHostAddress& from, int nExpect, int nTimeoutMs, bool bList, QObject* pParent = nullptr);
    bool Start(QString* pError);

signals:
    void OnDone(int nExitCode);

private slots:
    void slotOnReadyRead();
    void slotOnTimeout();

private:
    void Finish();

    QHostAddress m_from;
    int m_nExpect;
    bool m_bList;
    QUdpSocket m_receiver;
    QUdpSocket m_sender;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_nAnswers = 0;
    qint64 m_nLastMs = 0;
    bool m_bDone = false;
};
