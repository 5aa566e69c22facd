#pragma once

#include "hoidev/devindex.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

class CHOIDev;

// The registered devices in the order they joined, their look-ups, and their online flags. It lists the
// devices; whoever adds one deletes it after removing it.
class CDevRegistry : public QObject
{
    Q_OBJECT

public:
    explicit CDevRegistry(QObject* pParent = nullptr);

    const QList<CHOIDev*>& Devices() const { return m_listDevs; }
    int DevCount() const { return m_listDevs.size(); }
    CHOIDev* DevAt(int nIndex) const { return m_listDevs.at(nIndex); }
    bool Contains(CHOIDev* pDev) const { return m_listDevs.contains(pDev); }
    // The device joins at the end; its look-ups follow its changes until it leaves.
    void Add(CHOIDev* pDev);
    void Remove(CHOIDev* pDev);

    bool HasUnknownTypeDev() const;
    // The first listed device of that host name, address or host name id; none for an empty name or id.
    CHOIDev* FindDevByHostName(const QString& strHostName) const;
    CHOIDev* FindDevByIp(const QString& strIpAddr) const;
    CHOIDev* FindDevByHostNameId(const QString& strId) const;
    // Every listed device at the address, in list order.
    QVector<CHOIDev*> FindDevsByIp(const QString& strIpAddr) const { return m_index.AllByIp(strIpAddr); }
    CHOIDev* FindTxByMulticastIp(const QString& strIp, const CHOIDev* pExclude) const;

    // A discovery ended: the listed devices it found are online, the others offline. The devices still to
    // go are taken off the front of the list until the deadline passes, at least one.
    void UpdateOnlineFlags(const QSet<CHOIDev*>& setFound, QList<CHOIDev*>& listToGo,
                           const QDeadlineTimer& deadline);
    // A device that goes offline has its connection aborted.
    void SetOnline(CHOIDev* pDev, bool bOnline);

signals:
    // The device's online flag changed.
    void OnOnlineChanged(CHOIDev* pDev);

private:
    void QueueAbort(CHOIDev* pDev);
    void AbortQueuedConnections();

    QList<CHOIDev*> m_listDevs;
    CDevIndex m_index;
    // Offline devices whose connections are still to be aborted, oldest first.
    QList<QPointer<CHOIDev>> m_listToAbort;
    static constexpr int kAbortsPerTurn = 50;
};
