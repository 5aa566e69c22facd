#pragma once

#include "hoidev/discoverymerge.h"
#include "hoidev/hoidev.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class CDevFactory;
class CDevRegistry;
class COperationLog;
class QDeviceSearcher;
struct T_ProdIdInfo;

// One discovery with the manager's searcher, and what it found; its lines go to the operation log. While it
// runs it listens to the searcher and keeps one answer per sender address; when the searcher stops, it merges
// the answers with the registry, marks the registered devices online or offline and reports the devices the
// answers claimed. With thousands of devices each of these takes longer than a frame: they go a slice per
// turn of the event loop.
class CDiscoveryRound : public QObject
{
    Q_OBJECT

public:
    enum E_Kind
    {
        // A user's search: it logs what it hears, and an answer that claims no registered device makes a
        // new device with the factory, a child of the round's parent, announced with OnNewDevice.
        E_DR_SEARCH,
        // The online check: it logs nothing and makes no device.
        E_DR_ONLINE_CHECK
    };

    CDiscoveryRound(const CDevFactory& factory, CDevRegistry& registry, COperationLog& log,
                    QDeviceSearcher& searcher, E_Kind eKind, QObject* pParent);

    // Starts the searcher, or starts it over, with no answers.
    void Start();
    // Stops listening and drops the answers and what was merged of them; the searcher is left as it is.
    void Cancel();
    // The device has left the registry.
    void Forget(CHOIDev* pDev);

    // How long each slice of the merge and of the online flags may take.
    static constexpr int kSliceMs = 4;

signals:
    void OnBroadcast(int nTotal, int nCurrent, QString strAddr);
    // A search's answer made a new device; its signals can be wired before the answer's values are set.
    void OnNewDevice(CHOIDev* pDev);
    // The searcher stopped and the answers are merged: the devices they claimed, in device order (by host
    // name, then address).
    void OnDiscovered(QList<CHOIDev*> listClaimed);

private slots:
    void slotOnFoundDevice(QString strBroadcastAddr, QByteArray strIpAddr, QByteArray strHostName,
                           QByteArray strStatus);
    void slotOnStop();
    void slotOnSlice();

private:
    enum E_Step
    {
        E_RS_LISTENING,
        E_RS_MERGING,
        E_RS_FLAGGING,
        E_RS_REPORTING
    };

    // The discovery answer a search takes from one address. The console reaches a device by its address
    // alone, so an address is one device (with all of its interfaces), and a search takes one answer from
    // it; anything can send answers under any source address.
    struct T_AddrAnswer
    {
        // Empty until an answer of a catalogue model is taken.
        QString strHost;
        QString strStatus;
        // The answer gives the host name of a registered device: a stranger's answer cannot displace it.
        bool bNamesRegistered = false;
        bool bUnknownSeen = false;
        bool bIgnoredLogged = false;
    };

    bool IsSilent() const { return m_eKind == E_DR_ONLINE_CHECK; }
    bool NamesRegisteredDevice(const QString& strHost, const T_ProdIdInfo& info,
                               CHOIDev::DevType eType) const;
    void NoteIgnoredAnswers(const QString& strIpAddr, T_AddrAnswer& answer);
    QMap<QString, CDiscoveryMerge::T_Answer> TakeAnswers();
    void EndMerge();
    void Report();
    void NoteImpostor(const QString& strIpAddr, const QString& strHost);

    const CDevFactory& m_factory;
    CDevRegistry& m_registry;
    COperationLog& m_log;
    QDeviceSearcher& m_searcher;
    const E_Kind m_eKind;
    // The answers of the discovery running, by sender address; merged when it ends.
    QMap<QString, T_AddrAnswer> m_mapAddrAnswers;
    // Once the searcher stopped: the answers being merged, the devices they claimed, and the registered
    // devices whose online flags are still to be set.
    E_Step m_eStep = E_RS_LISTENING;
    QMap<QString, CDiscoveryMerge::T_Answer> m_mapMerging;
    CDiscoveryMerge m_merge;
    QSet<CHOIDev*> m_setClaimed;
    QList<CHOIDev*> m_listToFlag;
    QTimer m_sliceTimer;
    // Senders whose answers claimed the host name of a device that answered from its own address, logged
    // once each: for the online check, once in the whole run.
    QSet<QString> m_setImpostorsLogged;
};
