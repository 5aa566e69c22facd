#include "devsearchsession.h"

#include "hoicomm/basecomm.h"
#include "hoidev/discoveryround.h"
#include "hoidev/hoidevmgr.h"

#include <QTimer>

CDevSearchSession::CDevSearchSession(CHOIDevMgr& mgr, QDeviceSearcher& searcher, bool bRestoreScene,
                                     QObject* pParent)
    : QObject(pParent), m_mgr(mgr),
      m_pRound(new CDiscoveryRound(mgr, searcher, CDiscoveryRound::E_DR_SEARCH, this)),
      m_bRestoreScene(bRestoreScene)
{
    connect(m_pRound, &CDiscoveryRound::OnBroadcast, this, &CDevSearchSession::slotOnBroadcast);
    connect(m_pRound, &CDiscoveryRound::OnDiscovered, this, &CDevSearchSession::slotOnDiscovered);
}

void CDevSearchSession::Start()
{
    // Restore decides afresh which scene each device reports.
    for (int i = 0; i < m_mgr.DevCount(); ++i)
        m_mgr.DevAt(i)->SetScene(QString());
    m_mgr.EmitProgressLog("Search start...");
    emit OnStarted();
    emit OnProgressNotify(E_PN_DEVICE, 0);
    m_pRound->Start();
}

void CDevSearchSession::Forget(CHOIDev* pDev)
{
    m_mapFound.remove(pDev);
}

bool CDevSearchSession::Owns(const CHOIDev* pDev) const
{
    return pDev->parent() == this;
}

// The one way a device of the search's own goes before it is registered. It may be in the middle of
// a signal: it is deleted once pending events are delivered, or with the session, whichever comes first.
void CDevSearchSession::Drop(CHOIDev* pDev)
{
    pDev->CloseChannel();
    pDev->deleteLater();
}

void CDevSearchSession::slotOnBroadcast(int nTotal, int nCurrent, QString strAddr)
{
    m_mgr.EmitProgressLog(QString("[%1]Start multicast on %2").arg(QString::number(nCurrent), strAddr));
    emit OnProgressNotify(E_PN_DEVICE, nTotal > 0 ? nCurrent * 50 / nTotal : 0);
}

void CDevSearchSession::slotOnDiscovered(QList<CHOIDev*> listClaimed)
{
    for (CHOIDev* pDev : qAsConst(listClaimed))
        m_mapFound.insert(pDev, T_SceneRestoreInfo());
    if (m_mapFound.isEmpty()) {
        Finish();
        return;
    }
    m_eState = E_SS_UPDATING;
    m_listUpdateQueue = m_mapFound.keys();
    StartNextUpdates();
}

// Starting a read-back connects a device and queues its commands; a few hundred in one go would block
// the event loop for a noticeable time, so they start in batches, one batch per turn of the loop.
void CDevSearchSession::StartNextUpdates()
{
    for (int n = 0; n < kUpdateBatch && !m_listUpdateQueue.isEmpty(); ++n) {
        CHOIDev* pDev = m_listUpdateQueue.takeFirst();
        // A device that failed its identity check meanwhile has left the map (and may be gone).
        if (m_mapFound.contains(pDev))
            StartUpdate(pDev);
    }
    if (!m_listUpdateQueue.isEmpty()) {
        QTimer::singleShot(0, this, &CDevSearchSession::StartNextUpdates);
        return;
    }
    if (m_mapFound.isEmpty())
        Finish();
}

void CDevSearchSession::StartUpdate(CHOIDev* pDev)
{
    CBaseComm* pComm = pDev->GetComm();
    if (pComm && pComm->SendQueueCount() > 0) {
        m_mgr.EmitProgressLog("Warning: device cmmmand queue is not empty when update.");
        pComm->ClearSendQueue();
    }
    if (!pDev->UpdateFromDev()) {
        m_mapFound.remove(pDev);
        if (Owns(pDev))
            Drop(pDev);
        return;
    }
    bool bEnable = false;
    if (m_mgr.HdcpValue(pDev, &bEnable))
        pDev->SetHdcp(bEnable, false);
    pDev->SetOnline(true);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CDevSearchSession::slotOnDevCmdCompleted,
            Qt::UniqueConnection);
    connect(pDev, &CHOIDev::OnReadParam, this, &CDevSearchSession::slotOnDevReadParam, Qt::UniqueConnection);
}

void CDevSearchSession::StopUpdateSignals(CHOIDev* pDev)
{
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CDevSearchSession::slotOnDevCmdCompleted);
    disconnect(pDev, &CHOIDev::OnReadParam, this, &CDevSearchSession::slotOnDevReadParam);
}

void CDevSearchSession::EmitUpdateProgress()
{
    if (!m_mapFound.isEmpty())
        emit OnProgressNotify(E_PN_DEVICE, m_nUpdatedCount * 50 / m_mapFound.size() + 50);
}

// While discovery runs the map is still empty: it fills only when discovery ends.
void CDevSearchSession::DropUnverified(CHOIDev* pDev)
{
    const bool bFound = m_mapFound.remove(pDev) > 0;
    StopUpdateSignals(pDev);
    if (!m_mgr.RemoveDevice(pDev) && bFound)
        Drop(pDev);
    EmitUpdateProgress();
    if (m_eState != E_SS_UPDATING)
        return;
    if (m_mapFound.size() == m_nUpdatedCount)
        CompleteUpdates();
    else if (m_mapFound.isEmpty())
        Finish();
}

// A device whose read-back failed otherwise still joins the registry; only a failed identity check
// keeps it out.
void CDevSearchSession::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != E_CO_COMMAND || !m_mapFound.contains(pDev))
        return;
    if (!pDev->IsVerified()) {
        emit OnUnverified(pDev, eResult);
        return;
    }
    ++m_nUpdatedCount;
    if (Owns(pDev)) {
        pDev->setParent(nullptr);
        m_mgr.AddFoundDevice(pDev);
    }
    m_mgr.EmitProgressLog(
        QString(eResult == E_CR_SUCCEED ? "Device('%1') is updated." : "Device('%1') fails to be updated.")
            .arg(pDev->GetName()));
    EmitUpdateProgress();
    StopUpdateSignals(pDev);
    if (m_nUpdatedCount == m_mapFound.size())
        CompleteUpdates();
}

void CDevSearchSession::slotOnDevReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue,
                                           E_CommResult eResult)
{
    if (eResult != E_CR_SUCCEED)
        return;
    const auto it = m_mapFound.find(pDev);
    if (it != m_mapFound.end())
        it->Store(strParamName, strParamValue);
}

void CDevSearchSession::CompleteUpdates()
{
    m_eState = E_SS_DONE;
    m_mgr.EmitProgressLog("All devices are updated.");
    if (m_bRestoreScene)
        m_mgr.RestoreScene(m_mapFound);
    m_mapFound.clear();
    emit OnFinished(m_nUpdatedCount);
}

void CDevSearchSession::Finish()
{
    m_eState = E_SS_DONE;
    emit OnFinished(m_nUpdatedCount);
}
