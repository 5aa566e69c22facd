#include "directroute.h"

#include "hoicomm/devcommands.h"
#include "hoicomm/devparams.h"
#include "hoidev/capdev.h"
#include "hoidev/connectpacer.h"
#include "hoidev/hoidev.h"
#include "hoidev/operationlog.h"
#include "hoidev/routingmodel.h"

namespace {
void SetFlag(CHOIDev* pDev, E_DevParam eParam, bool bOn)
{
    pDev->SetParam(DevParamName(eParam), CDevCommands::FlagValue(bOn), false);
}

void ClearParam(CHOIDev* pDev, E_DevParam eParam)
{
    pDev->SetParam(DevParamName(eParam), QString(), false);
}
} // namespace

CDirectRoute::CDirectRoute(COperationLog& log, CRoutingModel& routing, const CDevCapabilities& caps,
                           QObject* pParent)
    : QObject(pParent), m_log(log), m_routing(routing), m_caps(caps)
{
}

T_Route CDirectRoute::Planned(CHOIDev* pTx)
{
    T_Route route;
    route.eSource = T_Route::E_RS_APPLIED;
    route.pTx = pTx;
    route.nInput = pTx ? pTx->GetIfIndex() : 0;
    return route;
}

bool CDirectRoute::Start(CHOIDev* pRx, CHOIDev* pTx)
{
    if (IsRunning() || !pRx)
        return false;
    // A screen names its source by the source's host name id: without one the RX could not be told.
    if (pTx && pTx->GetHostNameId().isEmpty()) {
        m_log.Write(
            tr("Device('%1') has no valid host name id. The operation is interrupted.").arg(pTx->GetName()));
        return false;
    }
    const CConnectPacer::CBurst burst;
    for (CHOIDev* pDev : {pTx, pRx}) {
        if (pDev && !pDev->ConnectToDev()) {
            m_log.Write(
                tr("Device('%1') fails to be connected. The operation is interrupted.").arg(pDev->GetName()));
            return false;
        }
    }
    m_pRx = pRx;
    m_pTx = pTx;
    m_bFailed = false;
    m_log.Write(pTx ? tr("Route Device('%1') to Device('%2') ...").arg(pRx->GetName(), pTx->GetName())
                    : tr("Stop link of Device('%1') ...").arg(pRx->GetName()));
    if (pTx) {
        QueueTx(pTx);
        QueueRx(pRx, pTx);
    } else {
        QueueStop(pRx);
    }
    m_nTotal = m_setPending.size();
    return true;
}

// As for a cell outside the walls of a scene: the TX streams its source as one picture.
void CDirectRoute::QueueTx(CHOIDev* pTx)
{
    SetFlag(pTx, E_DP_MULTICAST_ON, true);
    if (m_caps.IsVideoWallEnable(CapDevOf(pTx)))
        LeaveVideoWallMode(pTx);
    SetFlag(pTx, E_DP_HOSTNAME_BY_DIP_SWITCH, false);
    pTx->SendEvent(CDevCommands::kChangeHostNameEvent);
    SetFlag(pTx, E_DP_RESET_CH_ON_BOOT, false);
    pTx->SaveParams();
    AddPending(pTx);
}

void CDirectRoute::QueueRx(CHOIDev* pRx, CHOIDev* pTx)
{
    const bool bOldApi = m_caps.ProductOf(CapDevOf(pRx))->old_api;
    pRx->SetOption(DevParamName(E_DP_VI),
                   CDevCommands::VideoSource(bOldApi, 1, pTx->GetHostNameId(), pTx->GetIfIndex()), false);
    SetFlag(pRx, E_DP_HOSTNAME_BY_DIP_SWITCH, false);
    SetFlag(pRx, E_DP_MULTICAST_ON, true);
    pRx->SetParam(DevParamName(E_DP_CH_SELECT), pTx->GetHostNameId(), false);
    SetFlag(pRx, E_DP_RESET_CH_ON_BOOT, false);
    if (m_caps.IsVideoWallEnable(CapDevOf(pRx)))
        LeaveVideoWallMode(pRx);
    pRx->SaveParams();
    pRx->SendEvent(CDevCommands::kReconnectEvent);
    AddPending(pRx);
}

void CDirectRoute::QueueStop(CHOIDev* pRx)
{
    ClearParam(pRx, E_DP_CH_SELECT);
    pRx->SetOption(DevParamName(E_DP_VI), QString(), false);
    pRx->SendEvent(CDevCommands::kStopLinkEvent);
    if (m_caps.IsVideoWallEnable(CapDevOf(pRx))) {
        pRx->SendEvent(CDevCommands::VwMonInfoEvent(0, 0, 0, 0));
        pRx->SendEvent(CDevCommands::VwEnableEvent(0, 0, 0, 0));
    }
    AddPending(pRx);
}

void CDirectRoute::LeaveVideoWallMode(CHOIDev* pDev)
{
    SetFlag(pDev, E_DP_EN_VIDEO_WALL, false);
    pDev->SendEvent(CDevCommands::VwMonInfoEvent(0, 0, 0, 0));
    pDev->SendEvent(CDevCommands::VwEnableEvent(0, 0, 0, 0));
}

void CDirectRoute::AddPending(CHOIDev* pDev)
{
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CDirectRoute::slotOnDevCmdCompleted, Qt::UniqueConnection);
    m_setPending.insert(pDev);
}

void CDirectRoute::Forget(CHOIDev* pDev)
{
    if (!m_setPending.contains(pDev))
        return;
    if (pDev == m_pRx)
        m_pRx = nullptr;
    if (pDev == m_pTx)
        m_pTx = nullptr;
    Settle(pDev, false);
}

void CDirectRoute::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != E_CO_COMMAND || !m_setPending.contains(pDev))
        return;
    const bool bSucceed = eResult == E_CR_SUCCEED;
    m_log.Write(bSucceed ? tr("Device('%1') is applied.").arg(pDev->GetName())
                         : tr("Device('%1') fails to be applied.").arg(pDev->GetName()));
    if (pDev == m_pRx)
        m_routing.SetRoute(pDev, bSucceed ? Planned(m_pTx) : T_Route());
    Settle(pDev, bSucceed);
}

void CDirectRoute::Settle(CHOIDev* pDev, bool bSucceed)
{
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CDirectRoute::slotOnDevCmdCompleted);
    m_setPending.remove(pDev);
    m_bFailed = m_bFailed || !bSucceed;
    emit OnProgress((m_nTotal - m_setPending.size()) * 100 / m_nTotal);
    if (!m_setPending.isEmpty())
        return;
    m_pRx = m_pTx = nullptr;
    emit OnFinished(!m_bFailed);
}
