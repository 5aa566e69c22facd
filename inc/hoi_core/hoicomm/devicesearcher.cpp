#include "devicesearcher.h"

#include "hoilogging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QPair>
#include <QPointer>
#include <QSet>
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
// The host name starts at 8 + 32 = 40, so a full answer takes 40 + 256 = 296 bytes; the read
// buffer has this size, and a longer datagram is cut to it.
constexpr int kAnswerBytes = kHostNameOffset + kHostNameBytes;

// One probe sender for the whole program, bound in turn to each local address.
QUdpSocket& ProbeSocket()
{
    static QPointer<QUdpSocket> s_pSocket;
    // The application object owns the socket. The QPointer turns null when the socket is deleted,
    // so a later call creates a new one instead of using a dangling pointer.
    if (!s_pSocket)
        s_pSocket = new QUdpSocket(QCoreApplication::instance());
    return *s_pSocket;
}

// Binding to the address makes the probe leave through that address's interface.
void SendProbe(const QHostAddress& address)
{
    QUdpSocket& socket = ProbeSocket();
    // A bound socket cannot be bound again, so it is closed first; port 0 lets the system pick a
    // free source port.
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

// The field in place, valid as long as the datagram's bytes are.
QByteArray FieldView(const QByteArray& datagram, int nOffset, int nMaxBytes)
{
    if (datagram.size() <= nOffset)
        return QByteArray();
    const char* pField = datagram.constData() + nOffset;
    return QByteArray::fromRawData(pField,
                                   int(qstrnlen(pField, uint(qMin(nMaxBytes, datagram.size() - nOffset)))));
}

QByteArray TextField(const QByteArray& datagram, int nOffset, int nMaxBytes)
{
    const QByteArray view = FieldView(datagram, nOffset, nMaxBytes);
    return QByteArray(view.constData(), view.size());
}
} // namespace

QDeviceSearcher::QDeviceSearcher(int nRounds, QObject* pParent)
    : QObject(pParent), m_nRounds(nRounds), m_readBuffer(kAnswerBytes, Qt::Uninitialized)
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
    // A search most likely hears as many answers as the one before: the tables are sized for them at
    // once, rather than grown step by step while the answers come in.
    const int nLastFound = m_nFoundHosts;
    m_hashFoundHosts.clear();
    m_hashFoundHosts.reserve(nLastFound);
    m_queueUnreported.reserve(nLastFound);
    m_nFoundHosts = 0;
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
    // Listing the interfaces reads every address of the machine: the rounds of a search, and the searches
    // while nothing changed, share one list.
    if (bFirstCall) {
        m_nRound = 0;
        if (m_addressWatch.IsStale()) {
            m_addressWatch.MarkListed();
            m_listProbeEntries = SelectProbeEntries(RunningInterfaceEntries());
        }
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
// buffer any more is lost. Reading until nothing is left, rather than asking first whether a datagram
// is there, saves a system call on every answer.
void QDeviceSearcher::ReadPendingDatagrams()
{
    while (m_udpSocket.state() == QAbstractSocket::BoundState) {
        const qint64 nRead = m_udpSocket.readDatagram(m_readBuffer.data(), kAnswerBytes, &m_readSender);
        if (nRead < 0)
            return;
        if (m_queueUnreported.size() >= kMaxUnreportedAnswers)
            continue;
        const QByteArray datagram = QByteArray::fromRawData(m_readBuffer.constData(), int(nRead));
        const quint32 nSender = m_readSender.toIPv4Address();
        if (!IsNewAnswer(FieldView(datagram, kHostNameOffset, kHostNameBytes), nSender))
            continue;
        const T_SearchAnswer answer = ParseSearchAnswer(datagram);
        m_hashFoundHosts[nSender] << answer.strHostName;
        ++m_nFoundHosts;
        m_queueUnreported.enqueue({answer.strHostName, answer.strStatus, m_readSender});
    }
}

// Once per host name (as bytes: different byte strings stay different) and sender address.
bool QDeviceSearcher::IsNewAnswer(const QByteArray& hostName, quint32 nSender) const
{
    if (m_nFoundHosts >= kMaxHostsPerSearch)
        return false;
    const auto it = m_hashFoundHosts.constFind(nSender);
    return it == m_hashFoundHosts.cend() || !it->contains(hostName);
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
        const T_Answer answer = m_queueUnreported.dequeue();
        qCDebug(lcHoiComm) << "Found device" << answer.sender << answer.strHostName << answer.strStatus;
        emit OnFoundDevice(QString(), answer.sender.toString().toLatin1(), answer.strHostName,
                           answer.strStatus);
    }
    if (m_bEnding) {
        StopSearch();
        emit OnStop();
    }
}

T_SearchAnswer ParseSearchAnswer(const QByteArray& datagram)
{
    // A datagram that ends before a field gives an empty text for it; one of 40 bytes or fewer
    // therefore has an empty host name.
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
