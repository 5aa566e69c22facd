#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

class CDiscoveryRound;
class CHOIDev;
class CHOIDevMgr;
class QDeviceSearcher;

// The silent online check: a discovery every few seconds while no search runs, which marks the
// registered devices online or offline and writes the HDCP setting of the list to every found device
// that has not had it yet. It logs nothing and adds no device.
class COnlineCheck : public QObject
{
    Q_OBJECT

public:
    COnlineCheck(CHOIDevMgr& mgr, QDeviceSearcher& searcher, int nFirstMs, int nRepeatMs, QObject* pParent);

    // The first check after the first interval, then one every repeat interval.
    void Start();
    void SetIntervalsMs(int nFirstMs, int nRepeatMs);
    // A search takes the searcher over: the check's discovery is dropped, with what the last one found.
    void Cancel();
    // The device has left the registry.
    void Forget(CHOIDev* pDev);
    // The registered devices that answered the last check, unless a search or another check started since.
    int FoundCount() const { return m_setFound.size(); }

signals:
    // A check's discovery starts.
    void OnDiscoveryStart();
    // A check's discovery has ended: the online flags are set.
    void OnChecked();

private slots:
    void slotOnTick();
    void slotOnDiscovered(QList<CHOIDev*> listFound);

private:
    CHOIDevMgr& m_mgr;
    CDiscoveryRound* m_pRound = nullptr;
    QTimer m_timer;
    int m_nFirstMs;
    QSet<CHOIDev*> m_setFound;
};
