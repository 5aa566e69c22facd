#include "devicesearcher.h"

#include "hoilogging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <sys/socket.h>

namespace {
const char* const kProbeGroup = "225.1.0.0";
constexpr quint16 kProbePort = 3333;
constexpr quint16 kAnswerPort = 3334;
constexpr int kProbeBytes = 8;
constexpr int kStatusOffset = 8;
constexpr int kStatusBytes = 32;
constexpr int kHostNameOffset = kStatusOffset + kStatusBytes;
constexpr int kHostNameBytes = 256;
constexpr int kAnswerBytes = kHostNameOffset + kHostNameBytes;

// One probe sender for the whole program, bound in turn to each local address.
QUdpSocket& ProbeSocket()
{
    static QPointer<QUdpSocket> s_pSocket;
    if (!s_pSocket)
        s_pSocket = new QUdpSocket(QCoreApplication::instance());
    return *s_pSocket;
}

// Binding to the address makes the probe leave through that address's interface.
void SendProbe(const QHostAddress& address)
{
    QUdpSocket& socket = ProbeSocket();
    socket.close();
    socket.bind(address, 0);
    socket.writeDatagram(QByteArray(kProbeBytes, '\0'), QHostAddress(QLatin1String(kProbeGroup)), kProbePort);
}

QList<QList<QNetworkAddressEntry>> RunningInterfaceEntries()
{
    QList<QList<QNetworkAddressEntry>> entries;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsRunning))
            entries << iface.addressEntries();
    }
    return entries;
}

// The kernel caps an ordinary request at its limit; a process allowed to go beyond it (as in a private
// network namespace) gets the whole buffer.
void AskForReceiveBuffer(QUdpSocket& socket, int nBytes)
{
#ifdef SO_RCVBUFFORCE
    if (setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &nBytes, sizeof nBytes) == 0)
        return;
#endif
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, nBytes);
}

QByteArray TextField(const QByteArray& datagram, int nOffset, int nMaxBytes)
{
    const QByteArray field = datagram.mid(nOffset, nMaxBytes);
    const int nEnd = field.indexOf('\0');
    return nEnd < 0 ? field : field.left(nEnd);
}
} // namespace

QDeviceSearcher::QDeviceSearcher(int nRounds, QObject* pParent) : QObject(pParent), m_nRounds(nRounds)
{
    m_timer.setInterval(kRoundIntervalMs);
    m_endTimer.setInterval(kEndDelayMs);
    m_endTimer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QDeviceSearcher::slotDoSearch));
    connect(&m_endTimer, &QTimer::timeout, this, &QDeviceSearcher::slotSearchDone);
    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(0);
    connect(&m_udpSocket, &QUdpSocket::readyRead, this, &QDeviceSearcher::slotOnUdpReady);
    connect(&m_reportTimer, &QTimer::timeout, this, &QDeviceSearcher::ReportAnswers);
}

void QDeviceSearcher::StartSearch()
{
    StopSearch();
    m_nState = kStateSearching;
    m_foundHosts.clear();
    BindAnswerSocket();
    slotDoSearch(true);
}

void QDeviceSearcher::BindAnswerSocket()
{
    if (!m_udpSocket.bind(QHostAddress::AnyIPv4, kAnswerPort,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return;
    AskForReceiveBuffer(m_udpSocket, kReceiveBufferBytes);
    qCDebug(lcHoiComm) << "Answer socket receive buffer:"
                       << m_udpSocket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt()
                       << "bytes";
}

void QDeviceSearcher::StopSearch()
{
    m_timer.stop();
    m_endTimer.stop();
    m_reportTimer.stop();
    m_udpSocket.close();
    m_queueUnreported.clear();
    m_bEnding = false;
    m_nState = kStateIdle;
}

void QDeviceSearcher::slotDoSearch(bool bFirstCall)
{
    // Listing the interfaces reads every address of the machine: the rounds of a search share one list.
    if (bFirstCall) {
        m_nRound = 0;
        m_listProbeEntries = SelectProbeEntries(RunningInterfaceEntries());
    }
    if (m_nRound >= m_nRounds) {
        slotSearchDone();
        return;
    }
    QStringList addresses;
    for (const QNetworkAddressEntry& entry : qAsConst(m_listProbeEntries)) {
        addresses << entry.ip().toString();
        SendProbe(entry.ip());
    }
    ++m_nRound;
    if (m_nRound == 1) {
        if (addresses.isEmpty())
            m_endTimer.start();
        else
            m_timer.start();
    }
    emit OnStartBroadcast(m_nRounds, m_nRound, addresses.join(','));
}

void QDeviceSearcher::slotDoSearch()
{
    slotDoSearch(false);
}

// Answers that came before the end still count.
void QDeviceSearcher::slotSearchDone()
{
    m_timer.stop();
    m_endTimer.stop();
    ReadPendingDatagrams();
    m_udpSocket.close();
    m_bEnding = true;
    ReportAnswers();
}

void QDeviceSearcher::slotOnUdpReady()
{
    ReadPendingDatagrams();
    ReportAnswers();
}

// Everything the socket holds is read at once, however busy the event loop is: what the kernel cannot
// buffer any more is lost.
void QDeviceSearcher::ReadPendingDatagrams()
{
    while (m_udpSocket.state() == QAbstractSocket::BoundState && m_udpSocket.hasPendingDatagrams()) {
        T_Datagram datagram{QByteArray(kAnswerBytes, Qt::Uninitialized), QHostAddress()};
        const qint64 nRead =
            m_udpSocket.readDatagram(datagram.data.data(), datagram.data.size(), &datagram.sender);
        if (nRead < 0)
            return;
        if (m_queueUnreported.size() >= kMaxUnreportedAnswers)
            continue;
        datagram.data.truncate(int(nRead));
        m_queueUnreported.enqueue(std::move(datagram));
    }
}

// A listener may end or restart the search from within OnFoundDevice; the loop then goes on with what
// the search holds now.
void QDeviceSearcher::ReportAnswers()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_queueUnreported.isEmpty()) {
        if (slice.elapsed() >= kReportSliceMs) {
            m_reportTimer.start();
            return;
        }
        const T_Datagram datagram = m_queueUnreported.dequeue();
        ReportAnswer(datagram.data, datagram.sender);
    }
    if (m_bEnding) {
        StopSearch();
        emit OnStop();
    }
}

void QDeviceSearcher::ReportAnswer(const QByteArray& datagram, const QHostAddress& sender)
{
    const T_SearchAnswer answer = ParseSearchAnswer(datagram);
    // Latin-1 keeps different byte strings different.
    const QPair<QString, quint32> found(QString::fromLatin1(answer.strHostName), sender.toIPv4Address());
    if (m_foundHosts.contains(found) || m_foundHosts.size() >= kMaxHostsPerSearch)
        return;
    m_foundHosts.insert(found);
    qCDebug(lcHoiComm) << "Found device" << sender << answer.strHostName << answer.strStatus;
    emit OnFoundDevice(QString(), sender.toString().toLatin1(), answer.strHostName, answer.strStatus);
}

T_SearchAnswer ParseSearchAnswer(const QByteArray& datagram)
{
    return {TextField(datagram, kStatusOffset, kStatusBytes),
            TextField(datagram, kHostNameOffset, kHostNameBytes)};
}

QList<QNetworkAddressEntry> SelectProbeEntries(const QList<QList<QNetworkAddressEntry>>& entriesPerInterface)
{
    QList<QNetworkAddressEntry> selected;
    QSet<QPair<int, quint32>> probed;
    for (int nIface = 0; nIface < entriesPerInterface.size(); ++nIface) {
        for (const QNetworkAddressEntry& entry : entriesPerInterface.at(nIface)) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip == QHostAddress(QHostAddress::LocalHost))
                continue;
            const QPair<int, quint32> key(nIface, entry.broadcast().toIPv4Address());
            if (probed.contains(key))
                continue;
            probed.insert(key);
            selected << entry;
        }
    }
    return selected;
}
