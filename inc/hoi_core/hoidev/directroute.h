#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/route.h"

#include <QObject>
#include <QSet>

class CDevCapabilities;
class CHOIDev;
class COperationLog;
class CRoutingModel;

// Routes one RX to one TX input (or stops its link) outside any scene, as a crosspoint switch does: the
// devices get the link commands the partial link update sends for one cell, without the scene's own
// parameters, and no stored scene changes. The routing model learns the RX's new route when the RX
// reports success, an unknown one when it fails. Like every operation it only queues commands; the
// devices' reports end it with exactly one OnFinished.
class CDirectRoute : public QObject
{
    Q_OBJECT

public:
    CDirectRoute(COperationLog& log, CRoutingModel& routing, const CDevCapabilities& caps,
                 QObject* pParent = nullptr);

    // pTx null stops the RX's link. False, with nothing started, while a route runs or when a device
    // cannot be reached.
    bool Start(CHOIDev* pRx, CHOIDev* pTx);
    bool IsRunning() const { return !m_setPending.isEmpty(); }
    // The device has left the registry: the route no longer waits for it.
    void Forget(CHOIDev* pDev);
    // The route the RX shows once it reports success.
    static T_Route Planned(CHOIDev* pTx);

signals:
    void OnProgress(int nPercent);
    void OnFinished(bool bSucceed);

private slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);

private:
    void QueueTx(CHOIDev* pTx);
    void QueueRx(CHOIDev* pRx, CHOIDev* pTx);
    void QueueStop(CHOIDev* pRx);
    void LeaveVideoWallMode(CHOIDev* pDev);
    void AddPending(CHOIDev* pDev);
    void Settle(CHOIDev* pDev, bool bSucceed);

    COperationLog& m_log;
    CRoutingModel& m_routing;
    const CDevCapabilities& m_caps;
    CHOIDev* m_pRx = nullptr;
    CHOIDev* m_pTx = nullptr;
    QSet<CHOIDev*> m_setPending;
    int m_nTotal = 0;
    bool m_bFailed = false;
};
