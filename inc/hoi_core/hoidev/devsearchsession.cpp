#include "devsearchsession.h"

#include "hoicomm/basecomm.h"
#include "hoidev/discoveryround.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"

#include <ctime>

namespace {
qint64 ThreadCpuUs()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
} // namespace

CDevSearchSession::CDevSearchSession(CHOIDevMgr& mgr, QDeviceSearcher& searcher, bool bRestoreScene,
                                     QObject* pParent)
    : QObject(pParent), m_mgr(mgr),
      m_pRound(new CDiscoveryRound(mgr.DevFactory(), mgr.Registry(), mgr.Log(), searcher,
                                   CDiscoveryRound::E_DR_SEARCH, this)),
      m_bRestoreScene(bRestoreScene)
{
    connect(m_pRound, &CDiscoveryRound::OnNewDevice, &mgr, &CHOIDevMgr::ConnectDevSignals);
    connect(m_pRound, &CDiscoveryRound::OnBroadcast, this, &CDevSearchSession::slotOnBroadcast);
    connect(m_pRound, &CDiscoveryRound::OnDiscovered, this, &CDevSearchSession::slotOnDiscovered);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    m_paceTimer.setInterval(kPaceTickMs);
    connect(&m_paceTimer, &QTimer::timeout, this, &CDevSearchSession::slotOnPaceTick);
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
    m_pRound->Forget(pDev);
    m_mapFound.remove(pDev);
    m_setInFlight.remove(pDev);
    m_setReadFailed.remove(pDev);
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
    LeaveOutBeyondFileLimit(listClaimed);
    for (CHOIDev* pDev : qAsConst(listClaimed))
        m_mapFound.insert(pDev, T_SceneRestoreInfo());
    if (m_mapFound.isEmpty()) {
        Finish();
        return;
    }
    m_eState = E_DSS_UPDATING;
    m_listUpdateQueue = listClaimed;
    m_sinceTick.start();
    m_nTickCpuUs = ThreadCpuUs();
    StartNextUpdates();
}

// Each device keeps a connection, an open file, for the rest of the run: the devices past what the limit
// allows are left out of the search with one line that says why, rather than each failing its connect.
void CDevSearchSession::LeaveOutBeyondFileLimit(QList<CHOIDev*>& listClaimed)
{
    const int nCap = DeviceConnectionLimit();
    if (listClaimed.size() <= nCap)
        return;
    m_mgr.EmitProgressLog(QString("The open-file limit of %1 lets the console reach %2 of the %3 devices "
                                  "found; the others are left out. Raise the limit (ulimit -n) to reach "
                                  "them all.")
                              .arg(OpenFileLimit())
                              .arg(nCap)
                              .arg(listClaimed.size()));
    for (CHOIDev* pDev : listClaimed.mid(nCap)) {
        if (Owns(pDev))
            Drop(pDev);
    }
    listClaimed.erase(listClaimed.begin() + nCap, listClaimed.end());
}

// A tick late by more than its interval measures the turn of the loop that held it up; the CPU time
// the thread spent meanwhile leaves out what other processes took of the machine.
void CDevSearchSession::slotOnPaceTick()
{
    const qint64 nLateUs = m_sinceTick.nsecsElapsed() / 1000 - kPaceTickMs * 1000;
    m_sinceTick.restart();
    const qint64 nCpuUs = ThreadCpuUs();
    const qint64 nTurnUs = qMin(nLateUs, nCpuUs - m_nTickCpuUs);
    m_nTickCpuUs = nCpuUs;
    AdjustWindow(nTurnUs);
    StartNextUpdates();
}

// Every running read-back has a reply to handle in a busy turn, so a turn over the budget tells how many
// fit into it; a short turn with the window full lets a batch more in.
void CDevSearchSession::AdjustWindow(qint64 nTurnUs)
{
    const qint64 nBudgetUs = kTurnBudgetMs * 1000;
    if (nTurnUs > nBudgetUs)
        m_nWindow = qMax(kMinUpdateWindow, int(m_setInFlight.size() * nBudgetUs / nTurnUs));
    else if (m_setInFlight.size() >= m_nWindow && nTurnUs <= nBudgetUs / 2)
        m_nWindow += kUpdateBatch;
}

// Starting a read-back connects a device and queues its commands, and a running read-back takes its
// share of every turn of the loop: read-backs start a batch at a time, while the window has room.
void CDevSearchSession::StartNextUpdates()
{
    for (int n = 0; n < kUpdateBatch && m_setInFlight.size() < m_nWindow && !m_listUpdateQueue.isEmpty();
         ++n) {
        CHOIDev* pDev = m_listUpdateQueue.takeFirst();
        // A device that failed its identity check meanwhile has left the map (and may be gone).
        if (m_mapFound.contains(pDev))
            StartUpdate(pDev);
    }
    if (!m_listUpdateQueue.isEmpty()) {
        if (!m_paceTimer.isActive())
            m_paceTimer.start();
        return;
    }
    m_paceTimer.stop();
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
    m_setInFlight.insert(pDev);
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
    m_setInFlight.remove(pDev);
    if (!m_mgr.RetireUnverified(pDev) && bFound)
        Drop(pDev);
    EmitUpdateProgress();
    if (m_eState != E_DSS_UPDATING)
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
    m_setInFlight.remove(pDev);
    if (eResult != E_CR_SUCCEED)
        m_setReadFailed.insert(pDev);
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
    m_eState = E_DSS_DONE;
    m_paceTimer.stop();
    m_mgr.EmitProgressLog("All devices are updated.");
    emit OnReadBack(m_mapFound, m_setReadFailed);
    if (m_bRestoreScene)
        m_mgr.RestoreScene(m_mapFound);
    m_mapFound.clear();
    emit OnFinished(m_nUpdatedCount);
}

void CDevSearchSession::Finish()
{
    m_eState = E_DSS_DONE;
    m_paceTimer.stop();
    emit OnFinished(m_nUpdatedCount);
}
