#include "hoiscene.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"

#include <algorithm>
#include <utility>

namespace {
const int kMaxGridSize = 255;
const int kMaxTxPerCell = 16;

const char* const kNoVideoWall =
    QT_TRANSLATE_NOOP("CHOIScene", "Device('%1') does not support video wall function.");
const char* const kNoMultiHost =
    QT_TRANSLATE_NOOP("CHOIScene", "Device ('%1') does not support video wall with multi host mode.");
const char* const kNoVideoWallWith =
    QT_TRANSLATE_NOOP("CHOIScene", "Device ('%1') can't make video wall with '%2'.");
const char* const kNoMultiChannel =
    QT_TRANSLATE_NOOP("CHOIScene", "Device('%1') does not support mulchannel video.");
const char* const kNoLinkWith = QT_TRANSLATE_NOOP("CHOIScene", "Device ('%1') can't make link with '%2'.");

bool Refuse(QString& strError, const char* szText, const CHOIDev* pDev)
{
    strError = CHOIScene::tr(szText).arg(pDev->GetName());
    return false;
}

bool Refuse(QString& strError, const char* szText, const CHOIDev* pDev, const CHOIDev* pOther)
{
    strError = CHOIScene::tr(szText).arg(pDev->GetName(), pOther->GetName());
    return false;
}

bool IsGridSize(int nSize)
{
    return nSize >= 0 && nSize <= kMaxGridSize;
}

bool CellHolds(const T_SceneCell& cell, CHOIDev* pDev)
{
    switch (pDev->GetType()) {
    case CHOIDev::E_DT_TX:
        return cell.listTx.contains(pDev);
    case CHOIDev::E_DT_RX:
        return cell.pRx == pDev;
    default:
        return false;
    }
}

// The number of the cell's places (TX list, RX) that lost the device.
int RemoveFromCell(T_SceneCell& cell, CHOIDev* pDev)
{
    int nCount = cell.listTx.removeAll(pDev) > 0 ? 1 : 0;
    if (cell.pRx == pDev) {
        cell.pRx = nullptr;
        ++nCount;
    }
    return nCount;
}

// A further source for a multichannel cell.
bool AddChannel(T_SceneCell& cell, CHOIDev* pTx)
{
    if (cell.listTx.contains(pTx))
        return true;
    if (cell.listTx.size() >= kMaxTxPerCell)
        return false;
    cell.listTx.append(pTx);
    return true;
}
} // namespace

CHOIScene::CHOIScene(CHOIDevMgr* pDevMgr, const QString& strName) : m_pDevMgr(pDevMgr), m_strName(strName) {}

CHOIScene::~CHOIScene()
{
    // The manager deletes its devices before its scenes, so a dying scene never looks at its devices.
    DeleteAllVideoWalls();
}

bool CHOIScene::IsInGrid(int nRow, int nCol) const
{
    return nRow >= 0 && nRow < m_nRowCount && nCol >= 0 && nCol < m_nColCount;
}

bool CHOIScene::IsRectInGrid(int nRow, int nCol, int nRows, int nCols) const
{
    // Compared by subtraction: sizes from files can be anything an int holds.
    return IsInGrid(nRow, nCol) && nRows >= 1 && nCols >= 1 && nRows <= m_nRowCount - nRow &&
           nCols <= m_nColCount - nCol;
}

QVector<int> CHOIScene::CellIndices(int nRow, int nCol, int nRows, int nCols) const
{
    QVector<int> vecIndices;
    vecIndices.reserve(nRows * nCols);
    for (int r = nRow; r < nRow + nRows; ++r) {
        for (int c = nCol; c < nCol + nCols; ++c)
            vecIndices.append(CellIndex(r, c));
    }
    return vecIndices;
}

QVector<int> CHOIScene::WallCells(const CHOIVideoWall& wall) const
{
    return CellIndices(wall.m_nRow, wall.m_nCol, wall.m_nRowCount, wall.m_nColCount);
}

void CHOIScene::SetSize(int nRows, int nCols)
{
    if ((nRows == m_nRowCount && nCols == m_nColCount) || !IsGridSize(nRows) || !IsGridSize(nCols))
        return;
    if (nRows == 0 || nCols == 0) {
        DeleteAllVideoWalls();
        m_nRowCount = m_nColCount = 0;
        m_vecCells.clear();
        return;
    }
    const QVector<T_SceneCell> vecOldCells = std::exchange(m_vecCells, {});
    QList<CHOIVideoWall*> listOldWalls = std::exchange(m_listVideoWalls, {});
    m_vecCells.reserve(nRows * nCols);
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            if (r >= m_nRowCount || c >= m_nColCount) {
                m_vecCells.append(T_SceneCell());
                continue;
            }
            T_SceneCell cell = vecOldCells.at(CellIndex(r, c));
            // Row-major, the first cell met of a wall is its top-left one.
            if (cell.pVideoWall && !m_listVideoWalls.contains(cell.pVideoWall))
                KeepClippedWall(cell, r, c, nRows, nCols, listOldWalls);
            m_vecCells.append(cell);
        }
    }
    m_nRowCount = nRows;
    m_nColCount = nCols;
    // What is left lay wholly outside the new grid.
    qDeleteAll(listOldWalls);
}

void CHOIScene::KeepClippedWall(T_SceneCell& cell, int nRow, int nCol, int nRows, int nCols,
                                QList<CHOIVideoWall*>& listOldWalls)
{
    CHOIVideoWall* pWall = cell.pVideoWall;
    listOldWalls.removeOne(pWall);
    pWall->m_nRowCount = qMin(pWall->m_nRowCount, nRows - nRow);
    pWall->m_nColCount = qMin(pWall->m_nColCount, nCols - nCol);
    if (pWall->m_nRowCount > 1 || pWall->m_nColCount > 1) {
        m_listVideoWalls.append(pWall);
        return;
    }
    delete pWall;
    cell.pVideoWall = nullptr;
}

bool CHOIScene::FindDevPos(CHOIDev* pDev, int& nRow, int& nCol) const
{
    if (!pDev || !IsInGrid(nRow, nCol))
        return false;
    for (int i = CellIndex(nRow, nCol); i < m_vecCells.size(); ++i) {
        if (CellHolds(m_vecCells.at(i), pDev)) {
            nRow = i / m_nColCount;
            nCol = i % m_nColCount;
            return true;
        }
    }
    return false;
}

bool CHOIScene::ContainsDev(CHOIDev* pDev) const
{
    int nRow = 0;
    int nCol = 0;
    return FindDevPos(pDev, nRow, nCol);
}

CHOIVideoWall* CHOIScene::FindVideoWallOfDev(CHOIDev* pDev) const
{
    if (!pDev)
        return nullptr;
    const auto it =
        std::find_if(m_listVideoWalls.cbegin(), m_listVideoWalls.cend(),
                     [this, pDev](const CHOIVideoWall* pWall) { return WallHolds(*pWall, pDev); });
    return it == m_listVideoWalls.cend() ? nullptr : *it;
}

bool CHOIScene::WallHolds(const CHOIVideoWall& wall, CHOIDev* pDev) const
{
    if (pDev->GetType() != CHOIDev::E_DT_TX) {
        const QVector<int> vecCells = WallCells(wall);
        return std::any_of(vecCells.cbegin(), vecCells.cend(),
                           [this, pDev](int i) { return m_vecCells.at(i).pRx == pDev; });
    }
    // A source sits in the first column: of the first row only when one TX feeds the whole wall.
    const QVector<int> vecSources =
        CellIndices(wall.m_nRow, wall.m_nCol, wall.IsMultiHost() ? wall.m_nRowCount : 1, 1);
    return std::any_of(vecSources.cbegin(), vecSources.cend(),
                       [this, pDev](int i) { return m_vecCells.at(i).listTx.contains(pDev); });
}

int CHOIScene::RemoveDev(CHOIDev* pDev)
{
    if (!pDev)
        return 0;
    int nCount = 0;
    for (T_SceneCell& cell : m_vecCells)
        nCount += RemoveFromCell(cell, pDev);
    ForgetDev(pDev);
    return nCount;
}

bool CHOIScene::RemoveDevFromCell(int nRow, int nCol, CHOIDev* pDev)
{
    RemoveFromCell(GetCell(nRow, nCol), pDev);
    ForgetDev(pDev);
    return true;
}

void CHOIScene::ForgetDev(CHOIDev* pDev)
{
    m_setPendingDevs.remove(pDev);
    m_mapDevSetups.remove(pDev);
}

void CHOIScene::RemoveAll()
{
    DeleteAllVideoWalls();
    std::fill(m_vecCells.begin(), m_vecCells.end(), T_SceneCell());
}

void CHOIScene::DeleteAllVideoWalls()
{
    qDeleteAll(m_listVideoWalls);
    m_listVideoWalls.clear();
}

bool CHOIScene::AddVideoWall(CHOIVideoWall* pWall)
{
    if (!RemoveVideoWallsIn(pWall->m_nRow, pWall->m_nCol, pWall->m_nRowCount, pWall->m_nColCount)) {
        delete pWall;
        return false;
    }
    for (int i : WallCells(*pWall))
        m_vecCells[i].pVideoWall = pWall;
    m_listVideoWalls.append(pWall);
    return true;
}

void CHOIScene::RemoveVideoWall(CHOIVideoWall* pWall)
{
    if (!m_listVideoWalls.removeOne(pWall))
        return;
    for (int i : WallCells(*pWall))
        m_vecCells[i].pVideoWall = nullptr;
    delete pWall;
}

bool CHOIScene::RemoveVideoWallsIn(int nRow, int nCol, int nRows, int nCols)
{
    if (!IsRectInGrid(nRow, nCol, nRows, nCols))
        return false;
    QList<CHOIVideoWall*> listWalls;
    for (int i : CellIndices(nRow, nCol, nRows, nCols)) {
        CHOIVideoWall* pWall = m_vecCells.at(i).pVideoWall;
        if (pWall && !listWalls.contains(pWall))
            listWalls.append(pWall);
    }
    for (CHOIVideoWall* pWall : qAsConst(listWalls))
        RemoveVideoWall(pWall);
    return true;
}

bool CHOIScene::SetCellDev(int nRow, int nCol, CHOIDev* pDev, QString& strError)
{
    strError.clear();
    if (!pDev || !IsInGrid(nRow, nCol))
        return false;
    T_SceneCell& cell = GetCell(nRow, nCol);
    if (cell.pVideoWall && !m_pDevMgr->IsVideoWallEnable(pDev))
        return Refuse(strError, kNoVideoWall, pDev);
    switch (pDev->GetType()) {
    case CHOIDev::E_DT_RX:
        return SetCellRx(cell, pDev, strError);
    case CHOIDev::E_DT_TX:
        return SetCellTx(cell, pDev, strError);
    default:
        return false;
    }
}

bool CHOIScene::SetCellRx(T_SceneCell& cell, CHOIDev* pRx, QString& strError)
{
    const CHOIDevMgr& mgr = *m_pDevMgr;
    if (cell.pVideoWall) {
        if (cell.pVideoWall->IsMultiHost() && !mgr.IsMultiHostEnable(pRx))
            return Refuse(strError, kNoMultiHost, pRx);
        if (!cell.listTx.isEmpty() && !mgr.CanMakeVideoWall(cell.listTx.first(), pRx))
            return Refuse(strError, kNoVideoWallWith, pRx, cell.listTx.first());
    } else if (cell.listTx.size() > 1) {
        if (!mgr.IsMultiChannelEnable(cell.listTx, pRx))
            return Refuse(strError, kNoMultiChannel, pRx);
    } else if (cell.listTx.size() == 1 && !mgr.CanLink(cell.listTx.first(), pRx)) {
        return Refuse(strError, kNoLinkWith, pRx, cell.listTx.first());
    }
    cell.pRx = pRx;
    return true;
}

bool CHOIScene::SetCellTx(T_SceneCell& cell, CHOIDev* pTx, QString& strError)
{
    const CHOIDevMgr& mgr = *m_pDevMgr;
    if (cell.pVideoWall) {
        if (cell.pRx && !mgr.CanMakeVideoWall(pTx, cell.pRx))
            return Refuse(strError, kNoVideoWallWith, pTx, cell.pRx);
        if (cell.pVideoWall->IsMultiHost() && !mgr.IsMultiHostEnable(pTx))
            return Refuse(strError, kNoMultiHost, pTx);
    } else if (cell.pRx) {
        if (!cell.listTx.isEmpty() && mgr.IsMultiChannelEnable(cell.listTx + QList<CHOIDev*>{pTx}, cell.pRx))
            return AddChannel(cell, pTx);
        // Without multichannel the new TX replaces the old one, if it can link.
        if (!mgr.CanLink(pTx, cell.pRx))
            return Refuse(strError, kNoLinkWith, pTx, cell.pRx);
    }
    cell.listTx = {pTx};
    return true;
}

bool CHOIScene::SwapCellRx(int nRow1, int nCol1, int nRow2, int nCol2, QString& strError)
{
    strError.clear();
    if (!IsInGrid(nRow1, nCol1) || !IsInGrid(nRow2, nCol2))
        return false;
    T_SceneCell& cellA = GetCell(nRow1, nCol1);
    T_SceneCell& cellB = GetCell(nRow2, nCol2);
    if (!CheckRxFor(cellA, cellB.pRx, strError) || !CheckRxFor(cellB, cellA.pRx, strError))
        return false;
    std::swap(cellA.pRx, cellB.pRx);
    return true;
}

// Whether pRx could take over as the RX of the cell, as it is now.
bool CHOIScene::CheckRxFor(const T_SceneCell& cell, CHOIDev* pRx, QString& strError) const
{
    const CHOIDevMgr& mgr = *m_pDevMgr;
    if (!pRx)
        return true;
    if (cell.listTx.isEmpty()) {
        if (cell.pVideoWall && !mgr.IsVideoWallEnable(pRx))
            return Refuse(strError, kNoVideoWall, pRx);
        return true;
    }
    CHOIDev* pTx = cell.listTx.first();
    if (cell.pVideoWall) {
        if (!mgr.CanMakeVideoWall(pTx, pRx))
            return Refuse(strError, kNoVideoWallWith, pTx, pRx);
        return true;
    }
    if (cell.listTx.size() > 1 && !mgr.IsMultiChannelEnable(cell.listTx, pRx))
        return Refuse(strError, kNoMultiChannel, pRx);
    if (!mgr.CanLink(pTx, pRx))
        return Refuse(strError, kNoLinkWith, pTx, pRx);
    return true;
}

bool CHOIScene::SetVideoWallTx(CHOIVideoWall* pWall, int nRow, CHOIDev* pTx, QString& strError)
{
    strError.clear();
    if (!pTx || !m_listVideoWalls.contains(pWall) || !pWall->Contains(nRow, pWall->m_nCol))
        return false;
    const CHOIDevMgr& mgr = *m_pDevMgr;
    if (!mgr.IsVideoWallEnable(pTx))
        return Refuse(strError, kNoVideoWall, pTx);
    if (pWall->IsMultiHost() && !mgr.IsMultiHostEnable(pTx))
        return Refuse(strError, kNoMultiHost, pTx);
    const QVector<int> vecCells =
        pWall->IsMultiHost() ? CellIndices(nRow, pWall->m_nCol, 1, pWall->m_nColCount) : WallCells(*pWall);
    for (int i : vecCells) {
        CHOIDev* pRx = m_vecCells.at(i).pRx;
        if (pRx && !mgr.CanMakeVideoWall(pTx, pRx))
            return Refuse(strError, kNoVideoWallWith, pTx, pRx);
    }
    for (int i : vecCells)
        m_vecCells[i].listTx = {pTx};
    return true;
}

bool CHOIScene::CanCombine(int nRow, int nCol, int nRows, int nCols) const
{
    if (!IsRectInGrid(nRow, nCol, nRows, nCols) || (nRows == 1 && nCols == 1))
        return false;
    const QVector<int> vecCells = CellIndices(nRow, nCol, nRows, nCols);
    return std::all_of(vecCells.cbegin(), vecCells.cend(),
                       [this](int i) { return CanJoinWall(m_vecCells.at(i)); });
}

bool CHOIScene::CanJoinWall(const T_SceneCell& cell) const
{
    if (cell.pVideoWall || cell.listTx.size() > 1)
        return false;
    if (!cell.listTx.isEmpty() && !m_pDevMgr->IsVideoWallEnable(cell.listTx.first()))
        return false;
    return !cell.pRx || m_pDevMgr->IsVideoWallEnable(cell.pRx);
}

CHOIDev* CHOIScene::FirstTxOfRow(int nRow, int nCol, int nCols) const
{
    for (int i : CellIndices(nRow, nCol, 1, nCols)) {
        if (!m_vecCells.at(i).listTx.isEmpty())
            return m_vecCells.at(i).listTx.first();
    }
    return nullptr;
}

bool CHOIScene::CombineCells(const CHOIVideoWall& wallTemplate)
{
    if (!CanCombine(wallTemplate.m_nRow, wallTemplate.m_nCol, wallTemplate.m_nRowCount,
                    wallTemplate.m_nColCount))
        return false;
    // One source per row of a multi-host wall; a single-host wall takes the first row's.
    const int nSourceRows = wallTemplate.IsMultiHost() ? wallTemplate.m_nRowCount : 1;
    QVector<CHOIDev*> vecSources;
    for (int r = 0; r < nSourceRows; ++r) {
        CHOIDev* pSource =
            FirstTxOfRow(wallTemplate.m_nRow + r, wallTemplate.m_nCol, wallTemplate.m_nColCount);
        if (pSource && FindVideoWallOfDev(pSource))
            return false;
        vecSources.append(pSource);
    }
    auto* pWall = new CHOIVideoWall(wallTemplate);
    for (int r = 0; r < pWall->m_nRowCount; ++r) {
        CHOIDev* pSource = vecSources.at(pWall->IsMultiHost() ? r : 0);
        for (int i : CellIndices(pWall->m_nRow + r, pWall->m_nCol, 1, pWall->m_nColCount)) {
            m_vecCells[i].pVideoWall = pWall;
            m_vecCells[i].listTx = pSource ? QList<CHOIDev*>{pSource} : QList<CHOIDev*>();
        }
    }
    m_listVideoWalls.append(pWall);
    return true;
}

bool CHOIScene::SetVideoWallMode(CHOIVideoWall* pWall, CHOIVideoWall::E_VideoWallMode eMode)
{
    if (!m_listVideoWalls.contains(pWall) || pWall->m_nMode == eMode)
        return false;
    const QList<CHOIDev*> listTopLeft = GetCell(pWall->m_nRow, pWall->m_nCol).listTx;
    for (int r = 0; r < pWall->m_nRowCount; ++r) {
        const bool bKeepsSource = eMode == CHOIVideoWall::E_VWM_SINGLE_HOST || r == 0;
        for (int i : CellIndices(pWall->m_nRow + r, pWall->m_nCol, 1, pWall->m_nColCount))
            m_vecCells[i].listTx = bKeepsSource ? listTopLeft : QList<CHOIDev*>();
    }
    pWall->m_nMode = eMode;
    return true;
}

// ---- applying -------------------------------------------------------------------------------------

namespace {
const char* const kFailsToConnect =
    QT_TRANSLATE_NOOP("CHOIScene", "Device('%1') fails to be connected. The operation is interrupted.");
const char* const kSceneFails = QT_TRANSLATE_NOOP("CHOIScene", "Scene('%1') fails to be applied.");
const char* const kSceneWithErrors =
    QT_TRANSLATE_NOOP("CHOIScene", "Scene('%1') is applied with errors encountered.");

void SetFlag(CHOIDev* pDev, const char* szName, bool bOn)
{
    pDev->SetParam(szName, QString(bOn ? "y" : "n"), false);
}

void ClearParam(CHOIDev* pDev, const char* szName)
{
    pDev->SetParam(szName, QString(), false);
}

bool Selects(CHOIScene::E_VwSetupItem eItem, CHOIScene::E_VwSetupItem eWhich)
{
    return eItem == eWhich || eItem == CHOIScene::E_VWS_ALL;
}

// The shift events carry the distance, the direction is in the name.
QString ShiftEvent(const char* szNegative, const char* szPositive, int nShift)
{
    return nShift < 0 ? QString::asprintf(szNegative, -nShift) : QString::asprintf(szPositive, nShift);
}

// What the vi option of an RX names for one TX. Decoders of the old API know a single input per TX.
QString ViElement(CHOIDevMgr* pMgr, CHOIDev* pRx, CHOIDev* pTx, const QString& strNumber)
{
    if (pMgr->GetDevProduct(pRx)->old_api)
        return pTx->GetHostNameId() + ":hdmi00 ";
    return strNumber + pTx->GetHostNameId() + QString(":hdmi%1 ").arg(pTx->GetIfIndex() - 1);
}
} // namespace

void CHOIScene::StartOperation()
{
    m_setPendingDevs.clear();
    m_nErrors = 0;
    m_nTotal = 0;
}

void CHOIScene::AddPendingDev(CHOIDev* pDev)
{
    if (m_setPendingDevs.contains(pDev))
        return;
    // Unique: a device left connected by a discarded operation must not report twice.
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIScene::slotOnDevCmdCompleted, Qt::UniqueConnection);
    m_setPendingDevs.insert(pDev);
}

bool CHOIScene::ConnectOrLog(CHOIDev* pDev)
{
    if (pDev->ConnectToDev())
        return true;
    Log(tr(kFailsToConnect).arg(pDev->GetName()));
    return false;
}

// A screen names its sources by their host name ids. A TX without a usable one cannot be shown, and is
// found out before any of the cell's devices is sent anything.
bool CHOIScene::CheckLinkIds(const QList<CHOIDev*>& listTx)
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

void CHOIScene::WriteSceneInfo(CHOIDev* pDev, bool bSave)
{
    pDev->SetParam("scene", m_strName, false);
    pDev->SetParam("name", pDev->GetName(), false);
    pDev->SetParam("s_row_count", m_nRowCount, false);
    pDev->SetParam("s_col_count", m_nColCount, false);
    int nRow = 0;
    int nCol = 0;
    if (pDev->GetType() == CHOIDev::E_DT_RX && FindDevPos(pDev, nRow, nCol)) {
        pDev->SetParam("s_row", nRow, false);
        pDev->SetParam("s_col", nCol, false);
    }
    if (bSave)
        pDev->SaveParams();
}

void CHOIScene::LeaveVideoWallMode(CHOIDev* pDev)
{
    SetFlag(pDev, "en_video_wall", false);
    pDev->SendEvent("e_vw_moninfo_0_0_0_0");
    pDev->SendEvent("e_vw_enable_0_0_0_0");
}

// A TX takes only the vertical shift; the other adjustments belong to the screens.
void CHOIScene::QueueAdjustment(CHOIDev* pDev, E_VwSetupItem eItem)
{
    const T_VwDevSetup setup = GetDevSetup(pDev);
    if (Selects(eItem, E_VWS_VSHIFT))
        pDev->SendEvent(ShiftEvent("e_vw_v_shift_u_%d", "e_vw_v_shift_d_%d", setup.vshift));
    if (pDev->GetType() == CHOIDev::E_DT_TX)
        return;
    if (Selects(eItem, E_VWS_HSHIFT))
        pDev->SendEvent(ShiftEvent("e_vw_h_shift_l_%d", "e_vw_h_shift_r_%d", setup.hshift));
    if (Selects(eItem, E_VWS_HSCALE))
        pDev->SendEvent(QString::asprintf("e_vw_h_scale_%d", setup.hscale));
    if (Selects(eItem, E_VWS_VSCALE))
        pDev->SendEvent(QString::asprintf("e_vw_v_scale_%d", setup.vscale));
    if (Selects(eItem, E_VWS_DELAY_KICK))
        pDev->SendEvent(QString::asprintf("e_vw_delay_kick_%d", setup.delay_kick));
}

QString CHOIScene::ViOfCell(const T_SceneCell& cell) const
{
    QString strVi;
    for (int i = 0; i < cell.listTx.size(); ++i)
        strVi += ViElement(m_pDevMgr, cell.pRx, cell.listTx.at(i), QString("%1 ").arg(i + 1));
    return strVi;
}

bool CHOIScene::StopDevLink(CHOIDev* pDev, bool bClearScene)
{
    if (!pDev->ConnectToDev())
        return false;
    if (pDev->GetType() == CHOIDev::E_DT_RX) {
        ClearParam(pDev, "ch_select");
        pDev->SetOption("vi", QString(), false);
    }
    if (bClearScene)
        ClearParam(pDev, "scene");
    pDev->SendEvent("e_stop_link");
    if (m_pDevMgr->IsVideoWallEnable(pDev)) {
        pDev->SendEvent("e_vw_moninfo_0_0_0_0");
        pDev->SendEvent("e_vw_enable_0_0_0_0");
    }
    AddPendingDev(pDev);
    return true;
}

bool CHOIScene::ApplyTx(CHOIDev* pTx)
{
    if (!ConnectOrLog(pTx))
        return false;
    SetFlag(pTx, "multicast_on", true);
    if (m_pDevMgr->IsVideoWallEnable(pTx) && !FindVideoWallOfDev(pTx))
        LeaveVideoWallMode(pTx);
    SetFlag(pTx, "hostnamebydipswitch", false);
    WriteSceneInfo(pTx, false);
    pTx->SendEvent("e_chg_hostname");
    SetFlag(pTx, "reset_ch_on_boot", false);
    pTx->SaveParams();
    AddPendingDev(pTx);
    return true;
}

bool CHOIScene::ApplyRx(const T_SceneCell& cell, CHOIDev* pRx)
{
    if (!ConnectOrLog(pRx))
        return false;
    const bool bVideoWall = m_pDevMgr->IsVideoWallEnable(pRx);
    if (cell.listTx.isEmpty()) {
        if (bVideoWall)
            LeaveVideoWallMode(pRx);
        ClearParam(pRx, "ch_select");
        pRx->SetOption("vi", QString(), false);
        pRx->SendEvent("e_stop_link");
        AddPendingDev(pRx);
        return true;
    }
    pRx->SetOption("vi", ViOfCell(cell), false);
    WriteSceneInfo(pRx, false);
    SetFlag(pRx, "hostnamebydipswitch", false);
    SetFlag(pRx, "multicast_on", true);
    pRx->SetParam("ch_select", cell.listTx.first()->GetHostNameId(), false);
    SetFlag(pRx, "reset_ch_on_boot", false);
    if (bVideoWall)
        LeaveVideoWallMode(pRx);
    pRx->SaveParams();
    pRx->SendEvent("e_reconnect");
    AddPendingDev(pRx);
    return true;
}

bool CHOIScene::ApplyCellLink(const T_SceneCell& cell)
{
    if (!CheckLinkIds(cell.listTx))
        return false;
    for (CHOIDev* pTx : cell.listTx) {
        if (!m_setPendingDevs.contains(pTx) && !ApplyTx(pTx))
            return false;
    }
    return ApplyRx(cell, cell.pRx);
}

bool CHOIScene::ApplyVideoWall(const CHOIVideoWall& wall)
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

bool CHOIScene::ApplyVideoWallRow(const CHOIVideoWall& wall, int r, int& nCount)
{
    const int nRow = wall.m_nRow + r;
    const QList<CHOIDev*> listTx = GetCell(nRow, wall.m_nCol).listTx;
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
        CHOIDev* pRx = GetCell(nRow, wall.m_nCol + c).pRx;
        if (!pRx)
            continue;
        ++nCount;
        if (pTx ? !ApplyVideoWallRx(wall, pTx, pRx, r, c) : !StopDevLink(pRx, false))
            return false;
    }
    return true;
}

bool CHOIScene::ApplyVideoWallTx(const CHOIVideoWall& wall, CHOIDev* pTx, int r)
{
    if (!wall.IsMultiHost() && r != 0)
        return true;
    if (!ConnectOrLog(pTx))
        return false;
    const int R = wall.m_nRowCount;
    const int C = wall.m_nColCount;
    pTx->SetParam("s_vw_name", wall.m_strName, false);
    pTx->SetParam("s_vw_mode", wall.m_nMode, false);
    pTx->SetParam("s_vw_pos_row", wall.m_nRow, false);
    pTx->SetParam("s_vw_pos_col", wall.m_nCol, false);
    pTx->SetParam("s_vw_row_count", R, false);
    pTx->SetParam("s_vw_col_count", C, false);
    pTx->SetParam("s_vw_row", r, false);
    SetFlag(pTx, "en_video_wall", true);
    pTx->SendEvent(QString::asprintf("e_vw_pos_layout_%d_%d", R - 1, C - 1));
    pTx->SendEvent(
        QString::asprintf("e_vw_moninfo_%d_%d_%d_%d", wall.m_nVw, wall.m_nOw, wall.m_nVh, wall.m_nOh));
    if (wall.IsMultiHost()) {
        pTx->SendEvent(QString::asprintf("e_vw_enable_%d_%d_%d_0", R - 1, C - 1, r));
        pTx->SendEvent(QString::asprintf("e_vw_refresh_pos_idx_force_%d_%d", r, C - 1));
    } else {
        pTx->SendEvent("e_vw_enable_0_0_0_0");
        pTx->SendEvent("e_vw_refresh_pos_idx_force_0_0");
    }
    QueueAdjustment(pTx, E_VWS_VSHIFT);
    AddPendingDev(pTx);
    return true;
}

bool CHOIScene::ApplyVideoWallRx(const CHOIVideoWall& wall, CHOIDev* pTx, CHOIDev* pRx, int r, int c)
{
    if (!ConnectOrLog(pRx))
        return false;
    const int R = wall.m_nRowCount;
    const int C = wall.m_nColCount;
    WriteSceneInfo(pRx, false);
    SetFlag(pRx, "hostnamebydipswitch", false);
    SetFlag(pRx, "en_video_wall", true);
    pRx->SetParam("s_vw_name", wall.m_strName, false);
    SetFlag(pRx, "multicast_on", true);
    pRx->SetParam("ch_select", pTx->GetHostNameId(), false);
    pRx->SetOption("vi", ViElement(m_pDevMgr, pRx, pTx, "1 "), false);
    SetFlag(pRx, "reset_ch_on_boot", false);
    pRx->SendEvent(QString::asprintf("e_vw_pos_layout_%d_%d", R - 1, C - 1));
    pRx->SendEvent("e_reconnect");
    pRx->SendEvent(
        QString::asprintf("e_vw_moninfo_%d_%d_%d_%d", wall.m_nVw, wall.m_nOw, wall.m_nVh, wall.m_nOh));
    // Every row of a multi-host wall is a picture of its own.
    pRx->SendEvent(QString::asprintf("e_vw_enable_%d_%d_%d_%d", R - 1, C - 1, wall.IsMultiHost() ? 0 : r, c));
    pRx->SendEvent(QString::asprintf("e_vw_refresh_pos_idx_%d_%d", r, c));
    QueueAdjustment(pRx, E_VWS_ALL);
    pRx->SaveParams();
    AddPendingDev(pRx);
    return true;
}

// A cell with only a TX or only an RX shows nothing: its devices stop, but remember the scene.
void CHOIScene::StopHalfFilledCell(const T_SceneCell& cell)
{
    QList<CHOIDev*> listDevs = cell.listTx;
    if (cell.pRx)
        listDevs.append(cell.pRx);
    for (CHOIDev* pDev : qAsConst(listDevs)) {
        if (!m_setPendingDevs.contains(pDev) && StopDevLink(pDev, false))
            WriteSceneInfo(pDev, true);
    }
}

bool CHOIScene::FailOperation()
{
    emit OnStatusChange(this, E_SS_FAILED);
    AbortApply();
    return false;
}

bool CHOIScene::Apply(int nMode)
{
    StartOperation();
    m_nApplyMode = nMode;
    Log(tr("Apply scene ..."));
    QList<const CHOIVideoWall*> listDone;
    for (const T_SceneCell& cell : qAsConst(m_vecCells)) {
        if (!cell.pVideoWall || listDone.contains(cell.pVideoWall))
            continue;
        listDone.append(cell.pVideoWall);
        if (!ApplyVideoWall(*cell.pVideoWall))
            return FailOperation();
    }
    for (const T_SceneCell& cell : qAsConst(m_vecCells)) {
        if (!cell.pVideoWall && cell.pRx && !ApplyCellLink(cell))
            return FailOperation();
    }
    for (const T_SceneCell& cell : qAsConst(m_vecCells)) {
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

bool CHOIScene::UpdateCellLink(const QList<QPair<int, int>>& listCells)
{
    StartOperation();
    if (listCells.isEmpty())
        return false;
    Log(tr("Update Cell link ..."));
    QList<const T_SceneCell*> listInGrid;
    for (const QPair<int, int>& pos : listCells) {
        if (IsInGrid(pos.first, pos.second))
            listInGrid.append(&GetCell(pos.first, pos.second));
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

bool CHOIScene::UpdateCellLink(int nRow, int nCol)
{
    return UpdateCellLink(QList<QPair<int, int>>{qMakePair(nRow, nCol)});
}

// The end of queuing for the operations that start with a progress report: false, reported as a
// failure, when no device could be reached.
bool CHOIScene::EndQueuing()
{
    m_nTotal = m_setPendingDevs.size();
    if (m_nTotal > 0)
        return true;
    emit OnProgressNotify(E_PN_IDLE, 100);
    emit OnStatusChange(this, E_SS_FAILED);
    return false;
}

bool CHOIScene::StopLink(const QList<CHOIDev*>& listDevs)
{
    StartOperation();
    Log(tr("Stop link ..."));
    emit OnProgressNotify(E_PN_SCENE, 1);
    for (CHOIDev* pDev : listDevs)
        StopDevLink(pDev, true);
    return EndQueuing();
}

bool CHOIScene::ApplyVideoWallDevSetup(CHOIDev* pDev, E_VwSetupItem eItem)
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

bool CHOIScene::ApplyVideoWallTo1x1(const QList<CHOIDev*>& listDevs)
{
    StartOperation();
    Log(tr("Apply VideoWall To 1x1 ..."));
    emit OnProgressNotify(E_PN_SCENE, 1);
    for (CHOIDev* pDev : listDevs) {
        if (!pDev->ConnectToDev())
            continue;
        LeaveVideoWallMode(pDev);
        AddPendingDev(pDev);
    }
    if (EndQueuing())
        return true;
    AbortApply();
    return false;
}

void CHOIScene::AbortApply()
{
    for (CHOIDev* pDev : qAsConst(m_setPendingDevs)) {
        disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIScene::slotOnDevCmdCompleted);
        pDev->CloseChannel();
    }
    m_setPendingDevs.clear();
    m_nTotal = m_nErrors = m_nApplyMode = 0;
    Log(tr(kSceneFails).arg(m_strName));
}

void CHOIScene::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != E_CO_COMMAND || !m_setPendingDevs.remove(pDev))
        return;
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIScene::slotOnDevCmdCompleted);
    if (m_nTotal > 0)
        emit OnProgressNotify(E_PN_SCENE, (m_nTotal - m_setPendingDevs.size()) * 100 / m_nTotal);
    switch (eResult) {
    case E_CR_SUCCEED:
        Log(tr("Device('%1') is applied.").arg(pDev->GetName()));
        break;
    case E_CR_FAILED:
    case E_CR_TIMEOUT:
        Log(tr("Device('%1') fails to be applied.").arg(pDev->GetName()));
        ++m_nErrors;
        break;
    case E_CR_CONNECT_TIMEOUT:
        Log(tr("Device('%1') fails to be connected.").arg(pDev->GetName()));
        ++m_nErrors;
        break;
    default:
        break;
    }
    if (m_setPendingDevs.isEmpty())
        FinishOperation();
}

void CHOIScene::FinishOperation()
{
    if (m_nErrors == 0) {
        Log(tr("Scene('%1') is applied.").arg(m_strName));
        m_eStatus = E_SS_APPLIED;
    } else {
        Log(tr(m_nErrors == m_nTotal ? kSceneFails : kSceneWithErrors).arg(m_strName));
        m_eStatus = E_SS_FAILED;
    }
    emit OnStatusChange(this, m_eStatus);
    emit OnProgressNotify(E_PN_IDLE, 100);
    m_nApplyMode = 0;
}
