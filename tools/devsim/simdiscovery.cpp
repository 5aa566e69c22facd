/*
 * Waits for discovery probes on one UDP socket and queues an answer for each device that takes
 * part. slotOnReadyRead fills m_pending at its end, and slotOnSendBatch takes answers from its
 * front, so they leave in the order they were queued. The timer runs only while answers are
 * waiting, which spaces the batches out. Start has to succeed first, and from then on the Qt event
 * loop drives everything.
 */
#include "simdiscovery.h"

#include "simdevice.h"
#include "simjournal.h"

#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

const QHostAddress kGroup(QStringLiteral("225.1.0.0"));
// The limit is tested before a probe's answers are queued, not for each answer, so the queue can
// grow past it by up to one answer per device.
constexpr int kMaxPendingAnswers = 1000000;

} // namespace

// The device pointers are kept, so the devices must outlive this object. pJournal may be null,
// which turns journalling off. nBatch must be at least 1, because a batch of 0 would never shorten
// the queue.
CSimDiscovery::CSimDiscovery(const QList<CSimDevice*>& devices, int nBatch, int nIntervalMs,
                             CSimJournal* pJournal, QObject* pParent)
    : QObject(pParent), m_devices(devices), m_nBatch(nBatch), m_pJournal(pJournal)
{
    for (CSimDevice* pDev : devices)
        m_byAddress.insert(pDev->Config().address.toIPv4Address(), pDev);
    m_batchTimer.setInterval(nIntervalMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &CSimDiscovery::slotOnSendBatch);
    connect(&m_socket, &QUdpSocket::readyRead, this, &CSimDiscovery::slotOnReadyRead);
}

bool CSimDiscovery::Start(QString* pError)
{
    // Binding comes before joining, since Qt joins a group only on a bound socket. The two flags
    // let other sockets share the port.
    if (!m_socket.bind(QHostAddress::AnyIPv4, kProbePort,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        *pError = QStringLiteral("cannot bind UDP port %1: %2").arg(kProbePort).arg(m_socket.errorString());
        return false;
    }
    // Join the group on every interface that carries a device address.
    QSet<int> joined;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        // A second join of the same group on the same interface would be refused by the system and
        // make Start fail.
        if (joined.contains(iface.index()))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                m_byAddress.contains(e.ip().toIPv4Address())) {
                if (!m_socket.joinMulticastGroup(kGroup, iface)) {
                    *pError = QStringLiteral("cannot join %1 on %2: %3")
                                  .arg(kGroup.toString(), iface.name(), m_socket.errorString());
                    return false;
                }
                joined.insert(iface.index());
                // One matching address is enough, however many device addresses the interface
                // carries.
                break;
            }
        }
    }
    // An installation without devices starts successfully although no group was joined.
    if (joined.isEmpty() && !m_devices.isEmpty()) {
        *pError = QStringLiteral("no network interface carries a device address");
        return false;
    }
    return true;
}

// Both texts are cut one byte short of their fields, so a zero byte always follows: the status
// fills at most offsets 8 to 38 of a field ending at 39, the host name at most 40 to 294 of a
// field ending at 295. Replacing as many bytes as are inserted keeps the size at kAnswerBytes.
QByteArray CSimDiscovery::BuildAnswer(const QByteArray& status, const QByteArray& hostName)
{
    QByteArray d(kAnswerBytes, '\0');
    d[0] = 1;
    const QByteArray s = status.left(31);
    const QByteArray h = hostName.left(255);
    d.replace(8, s.size(), s);
    d.replace(40, h.size(), h);
    return d;
}

void CSimDiscovery::slotOnReadyRead()
{
    // Qt does not signal again for datagrams left unread, so the loop empties the socket.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram probe = m_socket.receiveDatagram(65536);
        const QHostAddress from = probe.senderAddress();
        QJsonObject o{{QStringLiteral("from"), from.toString()},
                      {QStringLiteral("from_port"), probe.senderPort()},
                      {QStringLiteral("bytes"), probe.data().size()}};
        int nAnswers = 0;
        // An ignored probe is still journalled, with the reason and an answer count of 0.
        if (probe.data().size() != kProbeBytes)
            o.insert(QStringLiteral("ignored"), QStringLiteral("not an 8-byte probe"));
        else if (m_byAddress.contains(from.toIPv4Address()))
            // In this private network a device's own addresses are never the console's.
            o.insert(QStringLiteral("ignored"), QStringLiteral("sent from a device address"));
        else if (m_pending.size() > kMaxPendingAnswers)
            o.insert(QStringLiteral("ignored"), QStringLiteral("too many answers waiting"));
        else {
            for (CSimDevice* pDev : qAsConst(m_devices)) {
                if (!pDev->AnswersDiscovery())
                    continue;
                // In T_Answer the sender is the device and the receiver the prober, the reverse of
                // the probe. The content is fixed here, so later changes to the device do not
                // alter answers already queued.
                m_pending.append(T_Answer{pDev->Config().address, from,
                                          BuildAnswer(pDev->Config().status, pDev->DiscoveryHostName())});
                ++nAnswers;
            }
        }
        o.insert(QStringLiteral("answers"), nAnswers);
        if (m_pJournal)
            m_pJournal->Write(QString(), QStringLiteral("probe"), o);
        // With the timer idle the first batch leaves at once. With the timer running the new
        // answers wait for its ticks, so several probes together do not exceed the batch rate.
        if (!m_pending.isEmpty() && !m_batchTimer.isActive())
            slotOnSendBatch();
    }
}

// With a batch of 50 and 120 answers waiting, 50 leave at once, 50 on the first tick and 20 on the
// second, which then stops the timer.
void CSimDiscovery::slotOnSendBatch()
{
    for (int i = 0; i < m_nBatch && !m_pending.isEmpty(); ++i) {
        // This refers to the list element itself, so it must not be used after removeFirst.
        const T_Answer& a = m_pending.first();
        const int nResult = SendFrom(a);
        if (nResult == EAGAIN || nResult == ENOBUFS)
            break; // the socket is full: the rest waits for the next tick
        // Any other error drops the answer after a warning; kept at the front, it would hold up
        // all those behind it.
        if (nResult != 0)
            qWarning("hoi-devsim: answer from %s to %s failed: %s", qPrintable(a.from.toString()),
                     qPrintable(a.to.toString()), std::strerror(nResult));
        m_pending.removeFirst();
    }
    if (m_pending.isEmpty())
        m_batchTimer.stop();
    else if (!m_batchTimer.isActive())
        m_batchTimer.start();
}

int CSimDiscovery::SendFrom(const T_Answer& a)
{
    // The answer has to leave from the device's own address. One socket serves every device, so the
    // source goes with each datagram (IP_PKTINFO, ipi_spec_dst).
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kAnswerPort);
    to.sin_addr.s_addr = htonl(a.to.toIPv4Address());
    iovec iov = {};
    iov.iov_base = const_cast<char*>(a.datagram.constData());
    iov.iov_len = static_cast<size_t>(a.datagram.size());
    // The buffer is accessed as a cmsghdr and needs its alignment. CMSG_SPACE includes the
    // padding, whereas cmsg_len below takes CMSG_LEN, which leaves out the padding at the end.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg = {};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof(to);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    // CMSG_FIRSTHDR reads msg_control and msg_controllen, so both must be set before.
    cmsghdr* pHeader = CMSG_FIRSTHDR(&msg);
    pHeader->cmsg_level = IPPROTO_IP;
    pHeader->cmsg_type = IP_PKTINFO;
    pHeader->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // The interface index stays 0, which leaves the choice of interface to the routing.
    in_pktinfo info = {};
    info.ipi_spec_dst.s_addr = htonl(a.from.toIPv4Address());
    std::memcpy(CMSG_DATA(pHeader), &info, sizeof(info));
    // MSG_DONTWAIT makes a full socket return EAGAIN instead of blocking the event loop, and
    // slotOnSendBatch relies on that to retry later.
    if (::sendmsg(static_cast<int>(m_socket.socketDescriptor()), &msg, MSG_DONTWAIT) < 0)
        return errno;
    return 0;
}
