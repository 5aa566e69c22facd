#include "sceneapply.h"

#include "hoicomm/devcommands.h"
#include "hoicomm/devparams.h"
#include "hoidev/capdev.h"
#include "hoidev/connectpacer.h"
#include "hoidev/hoidev.h"

namespace {
const char* const kFailsToConnect =
    QT_TRANSLATE_NOOP("CSceneApply", "Device('%1') fails to be connected. The operation is interrupted.");
const char* const kSceneFails = QT_TRANSLATE_NOOP("CSceneApply", "Scene('%1') fails to be applied.");
const char* const kSceneWithErrors =
    QT_TRANSLATE_NOOP("CSceneApply", "Scene('%1') is applied with errors encountered.");

void SetFlag(CHOIDev* pDev, E_DevParam eParam, bool bOn)
{
    pDev->SetParam(DevParamName(eParam), CDevCommands::FlagValue(bOn), false);
}

void ClearParam(CHOIDev* pDev, E_DevParam eParam)
{
    pDev->SetParam(DevParamName(eParam), QString(), false);
}

bool Selects(CHOIScene::E_VwSetupItem eItem, CHOIScene::E_VwSetupItem eWhich)
{
    return eItem == eWhich || eItem == CHOIScene::E_VWS_ALL;
}

// What the vi option of an RX names for one TX. Decoders of the old API know a single input per TX.
QString ViElement(const CDevCapabilities& caps, CHOIDev* pRx, CHOIDev* pTx, int nNumber)
{
    return CDevCommands::VideoSource(caps.ProductOf(CapDevOf(pRx))->old_api, nNumber, pTx->GetHostNameId(),
                                     pTx->GetIfIndex());
}
} // namespace

CSceneApply::CSceneApply(const CHOIScene& scene) : m_scene(scene), m_caps(scene.Capabilities()) {}

void CSceneApply::StartOperation()
{
    LosePlans();
    m_setPendingDevs.clear();
    m_failures.Clear();
    m_nErrors = 0;
    m_nTotal = 0;
}

void CSceneApply::AddPendingDev(CHOIDev* pDev)
{
    if (m_setPendingDevs.contains(pDev))
        return;
    // Unique: a device left connected by a discarded operation must not report twice.
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CSceneApply::slotOnDevCmdCompleted, Qt::UniqueConnection);
    m_setPendingDevs.insert(pDev);
}

// An RX that cannot be reached shows what nobody knows.
bool CSceneApply::Reach(CHOIDev* pDev)
{
    if (pDev->ConnectToDev())
        return true;
    if (pDev->GetType() == CHOIDev::E_DT_RX)
        emit OnRouteResult(pDev, T_Route());
    return false;
}

bool CSceneApply::ConnectOrLog(CHOIDev* pDev)
{
    if (Reach(pDev))
        return true;
    m_failures.AddUnreachable(*pDev);
    Log(tr(kFailsToConnect).arg(pDev->GetName()));
    return false;
}

// The scene and cell are those the RX holds in the scene, unless the operation clears its scene.
T_Route CSceneApply::AppliedRoute(CHOIDev* pRx, CHOIDev* pTx, const CHOIVideoWall* pWall, bool bInScene) const
{
    T_Route route;
    route.eSource = T_Route::E_RS_APPLIED;
    route.pTx = pTx;
    route.nInput = pTx ? pTx->GetIfIndex() : 0;
    int nRow = 0;
    int nCol = 0;
    if (bInScene && m_scene.FindDevPos(pRx, nRow, nCol)) {
        route.strScene = m_scene.GetName();
        route.nRow = nRow;
        route.nCol = nCol;
    }
    route.bInWall = pWall != nullptr;
    if (pWall)
        route.strWall = pWall->m_strName;
    return route;
}

void CSceneApply::Plan(CHOIDev* pDev, const T_Route& route)
{
    if (pDev->GetType() == CHOIDev::E_DT_RX)
        m_mapPlans.insert(pDev, route);
}

void CSceneApply::LosePlans()
{
    for (auto it = m_mapPlans.cbegin(); it != m_mapPlans.cend(); ++it) {
        if (m_setPendingDevs.contains(it.key()))
            emit OnRouteResult(it.key(), T_Route());
    }
    m_mapPlans.clear();
}

// A screen names its sources by their host name ids. A TX without a usable one cannot be shown, and is
// found out before any of the cell's devices is sent anything.
bool CSceneApply::CheckLinkIds(const QList<CHOIDev*>& listTx)
{
    for (CHOIDev* pTx : listTx) {
        if (pTx->GetHostNameId().isEmpty()) {
            Log(tr("Device('%1') has no valid host name id. The operation is interrupted.")
                    .arg(pTx->GetName()));
            return false;
        }
    }
    return true;
}

void CSceneApply::WriteSceneInfo(CHOIDev* pDev, bool bSave)
{
    pDev->SetParam(DevParamName(E_DP_SCENE), m_scene.GetName(), false);
    pDev->SetParam(DevParamName(E_DP_NAME), pDev->GetName(), false);
    pDev->SetParam(DevParamName(E_DP_S_ROW_COUNT), m_scene.GetRowCount(), false);
    pDev->SetParam(DevParamName(E_DP_S_COL_COUNT), m_scene.GetColCount(), false);
    int nRow = 0;
    int nCol = 0;
    if (pDev->GetType() == CHOIDev::E_DT_RX && m_scene.FindDevPos(pDev, nRow, nCol)) {
        pDev->SetParam(DevParamName(E_DP_S_ROW), nRow, false);
        pDev->SetParam(DevParamName(E_DP_S_COL), nCol, false);
    }
    if (bSave)
        pDev->SaveParams();
}

void CSceneApply::LeaveVideoWallMode(CHOIDev* pDev)
{
    SetFlag(pDev, E_DP_EN_VIDEO_WALL, false);
    pDev->SendEvent(CDevCommands::VwMonInfoEvent(0, 0, 0, 0));
    pDev->SendEvent(CDevCommands::VwEnableEvent(0, 0, 0, 0));
}

// A TX takes only the vertical shift; the other adjustments belong to the screens.
void CSceneApply::QueueAdjustment(CHOIDev* pDev, CHOIScene::E_VwSetupItem eItem)
{
    const T_VwDevSetup setup = m_scene.GetDevSetup(pDev);
    if (Selects(eItem, CHOIScene::E_VWS_VSHIFT))
        pDev->SendEvent(CDevCommands::VwVShiftEvent(setup.vshift));
    if (pDev->GetType() == CHOIDev::E_DT_TX)
        return;
    if (Selects(eItem, CHOIScene::E_VWS_HSHIFT))
        pDev->SendEvent(CDevCommands::VwHShiftEvent(setup.hshift));
    if (Selects(eItem, CHOIScene::E_VWS_HSCALE))
        pDev->SendEvent(CDevCommands::VwHScaleEvent(setup.hscale));
    if (Selects(eItem, CHOIScene::E_VWS_VSCALE))
        pDev->SendEvent(CDevCommands::VwVScaleEvent(setup.vscale));
    if (Selects(eItem, CHOIScene::E_VWS_DELAY_KICK))
        pDev->SendEvent(CDevCommands::VwDelayKickEvent(setup.delay_kick));
}

QString CSceneApply::ViOfCell(const T_SceneCell& cell) const
{
    QString strVi;
    for (int i = 0; i < cell.listTx.size(); ++i)
        strVi += ViElement(m_caps, cell.pRx, cell.listTx.at(i), i + 1);
    return strVi;
}

bool CSceneApply::StopDevLink(CHOIDev* pDev, bool bClearScene)
{
    if (!Reach(pDev))
        return false;
    if (pDev->GetType() == CHOIDev::E_DT_RX) {
        ClearParam(pDev, E_DP_CH_SELECT);
        pDev->SetOption(DevParamName(E_DP_VI), QString(), false);
    }
    if (bClearScene)
        ClearParam(pDev, E_DP_SCENE);
    pDev->SendEvent(CDevCommands::kStopLinkEvent);
    if (m_caps.IsVideoWallEnable(CapDevOf(pDev))) {
        pDev->SendEvent(CDevCommands::VwMonInfoEvent(0, 0, 0, 0));
        pDev->SendEvent(CDevCommands::VwEnableEvent(0, 0, 0, 0));
    }
    Plan(pDev, AppliedRoute(pDev, nullptr, nullptr, !bClearScene));
    AddPendingDev(pDev);
    return true;
}

bool CSceneApply::ApplyTx(CHOIDev* pTx)
{
    if (!ConnectOrLog(pTx))
        return false;
    SetFlag(pTx, E_DP_MULTICAST_ON, true);
    if (m_caps.IsVideoWallEnable(CapDevOf(pTx)) && !m_scene.FindVideoWallOfDev(pTx))
        LeaveVideoWallMode(pTx);
    SetFlag(pTx, E_DP_HOSTNAME_BY_DIP_SWITCH, false);
    WriteSceneInfo(pTx, false);
    pTx->SendEvent(CDevCommands::kChangeHostNameEvent);
    SetFlag(pTx, E_DP_RESET_CH_ON_BOOT, false);
    pTx->SaveParams();
    AddPendingDev(pTx);
    return true;
}

bool CSceneApply::ApplyRx(const T_SceneCell& cell, CHOIDev* pRx)
{
    if (!ConnectOrLog(pRx))
        return false;
    const bool bVideoWall = m_caps.IsVideoWallEnable(CapDevOf(pRx));
    if (cell.listTx.isEmpty()) {
        if (bVideoWall)
            LeaveVideoWallMode(pRx);
        ClearParam(pRx, E_DP_CH_SELECT);
        pRx->SetOption(DevParamName(E_DP_VI), QString(), false);
        pRx->SendEvent(CDevCommands::kStopLinkEvent);
        Plan(pRx, AppliedRoute(pRx, nullptr, nullptr));
        AddPendingDev(pRx);
        return true;
    }
    pRx->SetOption(DevParamName(E_DP_VI), ViOfCell(cell), false);
    WriteSceneInfo(pRx, false);
    SetFlag(pRx, E_DP_HOSTNAME_BY_DIP_SWITCH, false);
    SetFlag(pRx, E_DP_MULTICAST_ON, true);
    pRx->SetParam(DevParamName(E_DP_CH_SELECT), cell.listTx.first()->GetHostNameId(), false);
    SetFlag(pRx, E_DP_RESET_CH_ON_BOOT, false);
    if (bVideoWall)
        LeaveVideoWallMode(pRx);
    pRx->SaveParams();
    pRx->SendEvent(CDevCommands::kReconnectEvent);
    Plan(pRx, AppliedRoute(pRx, cell.listTx.first(), nullptr));
    AddPendingDev(pRx);
    return true;
}

bool CSceneApply::ApplyCellLink(const T_SceneCell& cell)
{
    if (!CheckLinkIds(cell.listTx))
        return false;
    for (CHOIDev* pTx : cell.listTx) {
        if (!m_setPendingDevs.contains(pTx) && !ApplyTx(pTx))
            return false;
    }
    return ApplyRx(cell, cell.pRx);
}

bool CSceneApply::ApplyVideoWall(const CHOIVideoWall& wall)
{
    int nCount = 0;
    for (int r = 0; r < wall.m_nRowCount; ++r) {
        if (!ApplyVideoWallRow(wall, r, nCount)) {
            AbortApply();
            return false;
        }
    }
    if (nCount == 0) {
        Log(tr("Video wall('%1') fails to be applied because no TX or RX device is configured. The operation "
               "is interrupted.")
                .arg(wall.m_strName));
        AbortApply();
        return false;
    }
    return true;
}

bool CSceneApply::ApplyVideoWallRow(const CHOIVideoWall& wall, int r, int& nCount)
{
    const int nRow = wall.m_nRow + r;
    const QList<CHOIDev*> listTx = m_scene.GetCell(nRow, wall.m_nCol).listTx;
    if (listTx.size() > 1) {
        Log(tr("Video wall('%1') fails to be applied because only one TX device can be in one cell. The "
               "operation is interrupted.")
                .arg(wall.m_strName));
        return false;
    }
    CHOIDev* pTx = listTx.value(0);
    if (!CheckLinkIds(listTx))
        return false;
    if (pTx && (r == 0 || wall.IsMultiHost())) {
        if (!m_setPendingDevs.contains(pTx) && !ApplyTx(pTx))
            return false;
        if (!ApplyVideoWallTx(wall, pTx, r))
            return false;
    }
    for (int c = 0; c < wall.m_nColCount; ++c) {
        CHOIDev* pRx = m_scene.GetCell(nRow, wall.m_nCol + c).pRx;
        if (!pRx)
            continue;
        ++nCount;
        if (pTx ? !ApplyVideoWallRx(wall, pTx, pRx, r, c) : !StopDevLink(pRx, false))
            return false;
    }
    return true;
}

bool CSceneApply::ApplyVideoWallTx(const CHOIVideoWall& wall, CHOIDev* pTx, int r)
{
    if (!wall.IsMultiHost() && r != 0)
        return true;
    if (!ConnectOrLog(pTx))
        return false;
    const int R = wall.m_nRowCount;
    const int C = wall.m_nColCount;
    pTx->SetParam(DevParamName(E_DP_S_VW_NAME), wall.m_strName, false);
    pTx->SetParam(DevParamName(E_DP_S_VW_MODE), wall.m_nMode, false);
    pTx->SetParam(DevParamName(E_DP_S_VW_POS_ROW), wall.m_nRow, false);
    pTx->SetParam(DevParamName(E_DP_S_VW_POS_COL), wall.m_nCol, false);
    pTx->SetParam(DevParamName(E_DP_S_VW_ROW_COUNT), R, false);
    pTx->SetParam(DevParamName(E_DP_S_VW_COL_COUNT), C, false);
    pTx->SetParam(DevParamName(E_DP_S_VW_ROW), r, false);
    SetFlag(pTx, E_DP_EN_VIDEO_WALL, true);
    pTx->SendEvent(CDevCommands::VwPosLayoutEvent(R - 1, C - 1));
    pTx->SendEvent(CDevCommands::VwMonInfoEvent(wall.m_nVw, wall.m_nOw, wall.m_nVh, wall.m_nOh));
    if (wall.IsMultiHost()) {
        pTx->SendEvent(CDevCommands::VwEnableEvent(R - 1, C - 1, r, 0));
        pTx->SendEvent(CDevCommands::VwRefreshPosForceEvent(r, C - 1));
    } else {
        pTx->SendEvent(CDevCommands::VwEnableEvent(0, 0, 0, 0));
        pTx->SendEvent(CDevCommands::VwRefreshPosForceEvent(0, 0));
    }
    QueueAdjustment(pTx, CHOIScene::E_VWS_VSHIFT);
    AddPendingDev(pTx);
    return true;
}

bool CSceneApply::ApplyVideoWallRx(const CHOIVideoWall& wall, CHOIDev* pTx, CHOIDev* pRx, int r, int c)
{
    if (!ConnectOrLog(pRx))
        return false;
    const int R = wall.m_nRowCount;
    const int C = wall.m_nColCount;
    WriteSceneInfo(pRx, false);
    SetFlag(pRx, E_DP_HOSTNAME_BY_DIP_SWITCH, false);
    SetFlag(pRx, E_DP_EN_VIDEO_WALL, true);
    pRx->SetParam(DevParamName(E_DP_S_VW_NAME), wall.m_strName, false);
    SetFlag(pRx, E_DP_MULTICAST_ON, true);
    pRx->SetParam(DevParamName(E_DP_CH_SELECT), pTx->GetHostNameId(), false);
    pRx->SetOption(DevParamName(E_DP_VI), ViElement(m_caps, pRx, pTx, 1), false);
    SetFlag(pRx, E_DP_RESET_CH_ON_BOOT, false);
    pRx->SendEvent(CDevCommands::VwPosLayoutEvent(R - 1, C - 1));
    pRx->SendEvent(CDevCommands::kReconnectEvent);
    pRx->SendEvent(CDevCommands::VwMonInfoEvent(wall.m_nVw, wall.m_nOw, wall.m_nVh, wall.m_nOh));
    // Every row of a multi-host wall is a picture of its own.
    pRx->SendEvent(CDevCommands::VwEnableEvent(R - 1, C - 1, wall.IsMultiHost() ? 0 : r, c));
    pRx->SendEvent(CDevCommands::VwRefreshPosEvent(r, c));
    QueueAdjustment(pRx, CHOIScene::E_VWS_ALL);
    pRx->SaveParams();
    Plan(pRx, AppliedRoute(pRx, pTx, &wall));
    AddPendingDev(pRx);
    return true;
}

// A cell with only a TX or only an RX shows nothing: its devices stop, but remember the scene.
void CSceneApply::StopHalfFilledCell(const T_SceneCell& cell)
{
    QList<CHOIDev*> listDevs = cell.listTx;
    if (cell.pRx)
        listDevs.append(cell.pRx);
    for (CHOIDev* pDev : qAsConst(listDevs)) {
        if (!m_setPendingDevs.contains(pDev) && StopDevLink(pDev, false))
            WriteSceneInfo(pDev, true);
    }
}

bool CSceneApply::FailOperation()
{
    emit OnStatusChange(E_SS_FAILED);
    AbortApply();
    return false;
}

bool CSceneApply::Apply(E_ApplyMode eMode)
{
    const CConnectPacer::CBurst burst;
    StartOperation();
    m_eApplyMode = eMode;
    Log(tr("Apply scene ..."));
    QList<const CHOIVideoWall*> listDone;
    for (const T_SceneCell& cell : m_scene.GetCells()) {
        if (!cell.pVideoWall || listDone.contains(cell.pVideoWall))
            continue;
        listDone.append(cell.pVideoWall);
        if (!ApplyVideoWall(*cell.pVideoWall))
            return FailOperation();
    }
    for (const T_SceneCell& cell : m_scene.GetCells()) {
        if (!cell.pVideoWall && cell.pRx && !ApplyCellLink(cell))
            return FailOperation();
    }
    for (const T_SceneCell& cell : m_scene.GetCells()) {
        const bool bHalfFilled = cell.listTx.isEmpty() == (cell.pRx != nullptr);
        if (bHalfFilled)
            StopHalfFilledCell(cell);
    }
    m_nTotal = m_setPendingDevs.size();
    if (m_nTotal == 0)
        return FailOperation();
    emit OnProgressNotify(E_PN_SCENE, 1);
    return true;
}

bool CSceneApply::UpdateCellLink(const QList<QPair<int, int>>& listCells)
{
    const CConnectPacer::CBurst burst;
    StartOperation();
    if (listCells.isEmpty())
        return false;
    Log(tr("Update Cell link ..."));
    QList<const T_SceneCell*> listInGrid;
    for (const QPair<int, int>& pos : listCells) {
        if (m_scene.IsInGrid(pos.first, pos.second))
            listInGrid.append(&m_scene.GetCell(pos.first, pos.second));
    }
    QList<const CHOIVideoWall*> listDone;
    for (const T_SceneCell* pCell : qAsConst(listInGrid)) {
        if (!pCell->pVideoWall || listDone.contains(pCell->pVideoWall))
            continue;
        listDone.append(pCell->pVideoWall);
        if (!ApplyVideoWall(*pCell->pVideoWall))
            return FailOperation();
    }
    for (const T_SceneCell* pCell : qAsConst(listInGrid)) {
        if (!pCell->pVideoWall && pCell->pRx && !ApplyCellLink(*pCell))
            return FailOperation();
    }
    m_nTotal = m_setPendingDevs.size();
    return true;
}

bool CSceneApply::UpdateCellLink(int nRow, int nCol)
{
    return UpdateCellLink(QList<QPair<int, int>>{qMakePair(nRow, nCol)});
}

// The end of queuing for the operations that start with a progress report: false, reported as a
// failure, when no device could be reached.
bool CSceneApply::EndQueuing()
{
    m_nTotal = m_setPendingDevs.size();
    if (m_nTotal > 0)
        return true;
    emit OnProgressNotify(E_PN_IDLE, 100);
    emit OnStatusChange(E_SS_FAILED);
    return false;
}

bool CSceneApply::StopLink(const QList<CHOIDev*>& listDevs)
{
    const CConnectPacer::CBurst burst;
    StartOperation();
    Log(tr("Stop link ..."));
    emit OnProgressNotify(E_PN_SCENE, 1);
    for (CHOIDev* pDev : listDevs)
        StopDevLink(pDev, true);
    return EndQueuing();
}

bool CSceneApply::ApplyVideoWallDevSetup(CHOIDev* pDev, CHOIScene::E_VwSetupItem eItem)
{
    StartOperation();
    Log(tr("Apply VideoWall Device Setup ..."));
    emit OnProgressNotify(E_PN_SCENE, 1);
    if (pDev->ConnectToDev()) {
        QueueAdjustment(pDev, eItem);
        AddPendingDev(pDev);
    }
    return EndQueuing();
}

bool CSceneApply::ApplyVideoWallTo1x1(const QList<CHOIDev*>& listDevs)
{
    const CConnectPacer::CBurst burst;
    StartOperation();
    Log(tr("Apply VideoWall To 1x1 ..."));
    emit OnProgressNotify(E_PN_SCENE, 1);
    // The screens keep their sources, but what they show of them nobody can tell without reading back.
    for (CHOIDev* pDev : listDevs) {
        if (!Reach(pDev))
            continue;
        LeaveVideoWallMode(pDev);
        Plan(pDev, T_Route());
        AddPendingDev(pDev);
    }
    if (EndQueuing())
        return true;
    AbortApply();
    return false;
}

void CSceneApply::AbortApply()
{
    LosePlans();
    for (CHOIDev* pDev : qAsConst(m_setPendingDevs)) {
        disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CSceneApply::slotOnDevCmdCompleted);
        pDev->CloseChannel();
    }
    m_setPendingDevs.clear();
    m_nTotal = m_nErrors = 0;
    m_eApplyMode = E_ApplyMode::E_AM_NONE;
    Log(tr(kSceneFails).arg(m_scene.GetName()));
}

void CSceneApply::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != E_CO_COMMAND || !m_setPendingDevs.remove(pDev))
        return;
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CSceneApply::slotOnDevCmdCompleted);
    if (m_nTotal > 0)
        emit OnProgressNotify(E_PN_SCENE, (m_nTotal - m_setPendingDevs.size()) * 100 / m_nTotal);
    if (m_mapPlans.contains(pDev)) {
        const T_Route plan = m_mapPlans.take(pDev);
        emit OnRouteResult(pDev, eResult == E_CR_SUCCEED ? plan : T_Route());
    }
    switch (eResult) {
    case E_CR_SUCCEED:
        Log(tr("Device('%1') is applied.").arg(pDev->GetName()));
        break;
    case E_CR_FAILED:
    case E_CR_TIMEOUT:
        Log(tr("Device('%1') fails to be applied.").arg(pDev->GetName()));
        m_failures.Add(*pDev, eResult);
        ++m_nErrors;
        break;
    case E_CR_CONNECT_TIMEOUT:
        Log(tr("Device('%1') fails to be connected.").arg(pDev->GetName()));
        m_failures.Add(*pDev, eResult);
        ++m_nErrors;
        break;
    default:
        break;
    }
    if (m_setPendingDevs.isEmpty())
        FinishOperation();
}

void CSceneApply::FinishOperation()
{
    if (m_nErrors == 0) {
        Log(tr("Scene('%1') is applied.").arg(m_scene.GetName()));
        m_eStatus = E_SS_APPLIED;
    } else {
        Log(tr(m_nErrors == m_nTotal ? kSceneFails : kSceneWithErrors).arg(m_scene.GetName()));
        m_eStatus = E_SS_FAILED;
    }
    emit OnStatusChange(m_eStatus);
    emit OnProgressNotify(E_PN_IDLE, 100);
    m_eApplyMode = E_ApplyMode::E_AM_NONE;
}
