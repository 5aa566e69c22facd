/*
 * Sends a probe from one UDP socket and counts the datagrams that arrive on another. After a
 * successful Start(), either the answer count or the single-shot timer leads to Finish(), which
 * prints the total and emits OnDone with the exit code.
 */
#include "simprobe.h"

#include <QNetworkDatagram>

#include <cstdio>

CSimProbe::CSimProbe(const QHostAddress& from, int nExpect, int nTimeoutMs, bool bList, QObject* pParent)
    : QObject(pParent), m_from(from), m_nExpect(nExpect), m_bList(bList)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(nTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &CSimProbe::slotOnTimeout);
    connect(&m_receiver, &QUdpSocket::readyRead, this, &CSimProbe::slotOnReadyRead);
}

bool CSimProbe::Start(QString* pError)
{
    // Bound before the probe goes out, so that an early answer finds the port open.
    if (!m_receiver.bind(QHostAddress::AnyIPv4, 3334,
                         QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        *pError = QStringLiteral("cannot bind UDP port 3334: %1").arg(m_receiver.errorString());
        return false;
    }
    m_receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    if (!m_sender.bind(m_from, 0)) {
        *pError = QStringLiteral("cannot bind to %1: %2").arg(m_from.toString(), m_sender.errorString());
        return false;
    }
    m_clock.start();
    m_timer.start();
    if (m_sender.writeDatagram(QByteArray(8, '\0'), QHostAddress(QStringLiteral("225.1.0.0")), 3333) != 8) {
        *pError = QStringLiteral("cannot send the probe: %1").arg(m_sender.errorString());
        return false;
    }
    return true;
}

void CSimProbe::slotOnReadyRead()
{
    while (m_receiver.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_receiver.receiveDatagram(296);
        ++m_nAnswers;
        m_nLastMs = m_clock.elapsed();
        if (m_bList) {
            const QByteArray data = d.data();
            // The status is in bytes 8 to 39 and the host name starts at 40; each ends at its
            // first zero byte.
            const QByteArray status = data.mid(8, 32).split('\0').first();
            const QByteArray host = data.mid(40).split('\0').first();
            std::printf("%s %s %s\n", qPrintable(d.senderAddress().toString()), host.constData(),
                        status.constData());
        }
    }
    if (m_nExpect > 0 && m_nAnswers >= m_nExpect)
        Finish();
}

void CSimProbe::slotOnTimeout()
{
    Finish();
}

void CSimProbe::Finish()
{
    // Both the count and the timer can lead here, but OnDone may go out only once.
    if (m_bDone)
        return;
    m_bDone = true;
    m_timer.stop();
    std::printf("answers: %d, last after %lld ms\n", m_nAnswers, static_cast<long long>(m_nLastMs));
    std::fflush(stdout);
    // With nExpect 5 and 3 answers the code is 1; with nExpect 0 the probe runs its full time and
    // gives 0.
    emit OnDone(m_nExpect > 0 && m_nAnswers < m_nExpect ? 1 : 0);
}
