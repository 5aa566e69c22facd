#pragma once

#include "hoicomm/addresswatch.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

// Finds the devices of the local networks: a probe to a multicast group out of every local IPv4 network,
// repeated for a number of rounds, and every device answers with its host name and status.
class QDeviceSearcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRoundIntervalMs = 1000;
    static constexpr int kEndDelayMs = 100;
    // Anything may send to the answer port; a search remembers at most this many answers (host name and
    // sender).
    static constexpr int kMaxHostsPerSearch = 4096;
    // What the answer socket asks the kernel to buffer: the answers of a few thousand devices, which
    // arrive within milliseconds of a probe, whatever the event loop is busy with meanwhile.
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
    // Answers read but not reported yet, at most: a flood beyond is dropped unread as it comes.
    static constexpr int kMaxUnreportedAnswers = 2 * kMaxHostsPerSearch;
    // Reporting answers goes on in the next turn of the event loop once a turn has taken this long.
    static constexpr int kReportSliceMs = 4;

    QDeviceSearcher(int nRounds, QObject* pParent = nullptr);

    void StartSearch();
    // Ends a search without OnStop.
    void StopSearch();
    bool IsSearching() const { return m_nState == kStateSearching; }

signals:
    void OnStartBroadcast(int iTotal, int iCurrent, QString addr);
    // Once per host name and sender address: anything can answer under a device's host name, and the
    // device's own answer must not be lost to one that came first.
    void OnFoundDevice(QString strBroadcastAddr, QByteArray strIpAddr, QByteArray strHostName,
                       QByteArray strStatus);
    void OnStop();

public slots:
    void slotDoSearch(bool bFirstCall);
    void slotDoSearch();
    void slotSearchDone();
    void slotOnUdpReady();

private:
    enum
    {
        kStateIdle = 0,
        kStateSearching = 1
    };

    struct T_Answer
    {
        QByteArray strHostName;
        QByteArray strStatus;
        QHostAddress sender;
    };

    void BindAnswerSocket();
    void ReadPendingDatagrams();
    bool IsNewAnswer(const QByteArray& hostName, quint32 nSender) const;
    void ReportAnswers();

    QTimer m_timer;
    int m_nRounds;
    int m_nRound = 0;
    int m_nState = kStateIdle;
    // The local addresses this search probes from, one per interface and network.
    QList<QNetworkAddressEntry> m_listProbeEntries;
    CAddressWatch m_addressWatch;
    // The host names this search took answers under, by sender address, and their number.
    QHash<quint32, QList<QByteArray>> m_hashFoundHosts;
    int m_nFoundHosts = 0;
    QUdpSocket m_udpSocket;
    // Every repeated probe round brings each device's answer once more: the datagrams are read into one
    // buffer, and only the answers not taken before are kept.
    QByteArray m_readBuffer;
    QHostAddress m_readSender;
    // Answers taken from the socket as soon as they are there, reported in slices of a few
    // milliseconds each, in the order they came.
    QQueue<T_Answer> m_queueUnreported;
    QTimer m_reportTimer;
    // The last round is over: the search stops once the answers read until then are reported.
    bool m_bEnding = false;
    // Ends a search that found no address to probe; stopped with the search, so that it cannot end a
    // search started after it.
    QTimer m_endTimer;
};

// What a device's answer says.
struct T_SearchAnswer
{
    QByteArray strStatus;
    QByteArray strHostName;
};

// Reads the status text (offset 8, up to 32 bytes) and the host name (offset 40, up to 256 bytes), each
// ended by a zero byte or by the end of the datagram.
T_SearchAnswer ParseSearchAnswer(const QByteArray& datagram);

// The address entries a probe round uses, given the entries of each running interface in the system's
// order: every IPv4 entry but the loopback address, one per interface and broadcast address.
QList<QNetworkAddressEntry> SelectProbeEntries(const QList<QList<QNetworkAddressEntry>>& entriesPerInterface);
