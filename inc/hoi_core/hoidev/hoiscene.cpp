#include "hoiscene.h"

#include "hoidev/capdev.h"
#include "hoidev/hoidev.h"
#include "hoidev/sceneapply.h"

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

bool SameContent(const T_SceneCell& a, const T_SceneCell& b)
{
    return a.pRx == b.pRx && a.listTx == b.listTx;
}

bool SameSetup(const T_VwDevSetup& a, const T_VwDevSetup& b)
{
    return a.hshift == b.hshift && a.vshift == b.vshift && a.hscale == b.hscale && a.vscale == b.vscale &&
           a.delay_kick == b.delay_kick;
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

CHOIScene::CHOIScene(CHOIDevMgr* pDevMgr, const CProdCatalogue& catalogue, const QString& strName)
    : m_pDevMgr(pDevMgr), m_caps(catalogue), m_strName(strName),
      m_pApply(std::make_unique<CSceneApply>(*this))
{
    connect(m_pApply.get(), &CSceneApply::OnStatusChange, this,
            [this](E_SceneStatus eStatus) { emit OnStatusChange(this, eStatus); });
    connect(m_pApply.get(), &CSceneApply::OnProgressNotify, this, &CHOIScene::OnProgressNotify);
    connect(m_pApply.get(), &CSceneApply::OnProgressLog, this, &CHOIScene::OnProgressLog);
    connect(m_pApply.get(), &CSceneApply::OnRouteResult, this, &CHOIScene::OnRouteResult);
}

CHOIScene::~CHOIScene()
{
    // The manager deletes its devices before its scenes, so a dying scene never looks at its devices.
    DeleteAllVideoWalls();
}

void CHOIScene::EmitChangedIf(bool bChanged)
{
    if (bChanged)
        emit OnChanged(this);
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
        const bool bChanged = !m_vecCells.isEmpty();
        DeleteAllVideoWalls();
        m_nRowCount = m_nColCount = 0;
        m_vecCells.clear();
        EmitChangedIf(bChanged);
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
    emit OnChanged(this);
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
    const bool bSetupGone = ForgetDev(pDev);
    EmitChangedIf(nCount > 0 || bSetupGone);
    return nCount;
}

bool CHOIScene::RemoveDevFromCell(int nRow, int nCol, CHOIDev* pDev)
{
    const int nCount = RemoveFromCell(m_vecCells[CellIndex(nRow, nCol)], pDev);
    const bool bSetupGone = ForgetDev(pDev);
    EmitChangedIf(nCount > 0 || bSetupGone);
    return true;
}

// Whether the device had a setup.
bool CHOIScene::ForgetDev(CHOIDev* pDev)
{
    m_pApply->ForgetDev(pDev);
    return m_mapDevSetups.remove(pDev) > 0;
}

void CHOIScene::RemoveAll()
{
    bool bChanged = DeleteAllVideoWalls();
    for (T_SceneCell& cell : m_vecCells) {
        if (!SameContent(cell, T_SceneCell())) {
            cell = T_SceneCell();
            bChanged = true;
        }
    }
    EmitChangedIf(bChanged);
}

bool CHOIScene::DeleteAllVideoWalls()
{
    if (m_listVideoWalls.isEmpty())
        return false;
    qDeleteAll(m_listVideoWalls);
    m_listVideoWalls.clear();
    return true;
}

bool CHOIScene::AddVideoWall(CHOIVideoWall* pWall)
{
    if (!IsRectInGrid(pWall->m_nRow, pWall->m_nCol, pWall->m_nRowCount, pWall->m_nColCount)) {
        delete pWall;
        return false;
    }
    DeleteVideoWallsIn(pWall->m_nRow, pWall->m_nCol, pWall->m_nRowCount, pWall->m_nColCount);
    for (int i : WallCells(*pWall))
        m_vecCells[i].pVideoWall = pWall;
    m_listVideoWalls.append(pWall);
    emit OnChanged(this);
    return true;
}

void CHOIScene::RemoveVideoWall(CHOIVideoWall* pWall)
{
    EmitChangedIf(DeleteVideoWall(pWall));
}

bool CHOIScene::DeleteVideoWall(CHOIVideoWall* pWall)
{
    if (!m_listVideoWalls.removeOne(pWall))
        return false;
    for (int i : WallCells(*pWall))
        m_vecCells[i].pVideoWall = nullptr;
    delete pWall;
    return true;
}

bool CHOIScene::RemoveVideoWallsIn(int nRow, int nCol, int nRows, int nCols)
{
    if (!IsRectInGrid(nRow, nCol, nRows, nCols))
        return false;
    EmitChangedIf(DeleteVideoWallsIn(nRow, nCol, nRows, nCols));
    return true;
}

bool CHOIScene::DeleteVideoWallsIn(int nRow, int nCol, int nRows, int nCols)
{
    QList<CHOIVideoWall*> listWalls;
    for (int i : CellIndices(nRow, nCol, nRows, nCols)) {
        CHOIVideoWall* pWall = m_vecCells.at(i).pVideoWall;
        if (pWall && !listWalls.contains(pWall))
            listWalls.append(pWall);
    }
    for (CHOIVideoWall* pWall : qAsConst(listWalls))
        DeleteVideoWall(pWall);
    return !listWalls.isEmpty();
}

CHOIVideoWall* CHOIScene::FindVideoWallByName(const QString& strName, const CHOIVideoWall* pExclude) const
{
    const auto it = std::find_if(m_listVideoWalls.cbegin(), m_listVideoWalls.cend(),
                                 [&strName, pExclude](const CHOIVideoWall* pWall) {
                                     return pWall != pExclude && pWall->m_strName == strName;
                                 });
    return it == m_listVideoWalls.cend() ? nullptr : *it;
}

QList<CHOIDev*> CHOIScene::GetWallDevs(const CHOIVideoWall& wall) const
{
    QList<CHOIDev*> listDevs;
    auto add = [&listDevs](CHOIDev* pDev) {
        if (pDev && !listDevs.contains(pDev))
            listDevs.append(pDev);
    };
    // Clipped to the grid: a wall being made is only a rectangle, and the grid may have changed since.
    const int nRowEnd =
        static_cast<int>(std::min<qint64>(qint64(wall.m_nRow) + wall.m_nRowCount, m_nRowCount));
    const int nColEnd =
        static_cast<int>(std::min<qint64>(qint64(wall.m_nCol) + wall.m_nColCount, m_nColCount));
    for (int r = std::max(wall.m_nRow, 0); r < nRowEnd; ++r) {
        for (int c = std::max(wall.m_nCol, 0); c < nColEnd; ++c) {
            const T_SceneCell& cell = GetCell(r, c);
            for (CHOIDev* pTx : cell.listTx)
                add(pTx);
            add(cell.pRx);
        }
    }
    return listDevs;
}

bool CHOIScene::IsMultiHostEnable(const CHOIVideoWall& wall) const
{
    const QList<CHOIDev*> listDevs = GetWallDevs(wall);
    if (listDevs.isEmpty())
        return m_caps.Has(std::nullopt, CProdCatalogue::E_CAP_MULTI_HOST);
    return std::all_of(listDevs.cbegin(), listDevs.cend(),
                       [this](const CHOIDev* pDev) { return IsMultiHostDev(pDev); });
}

bool CHOIScene::HasVwAdvanceDev(const CHOIVideoWall& wall) const
{
    const QList<CHOIDev*> listDevs = GetWallDevs(wall);
    return std::any_of(listDevs.cbegin(), listDevs.cend(), [this](const CHOIDev* pDev) {
        return m_caps.Has(CapDevOf(pDev), CProdCatalogue::E_CAP_VW_ADVANCE);
    });
}

void CHOIScene::SetDevSetup(CHOIDev* pDev, const T_VwDevSetup& setup)
{
    const auto it = m_mapDevSetups.constFind(pDev);
    if (it != m_mapDevSetups.cend() && SameSetup(*it, setup))
        return;
    m_mapDevSetups.insert(pDev, setup);
    emit OnChanged(this);
}

bool CHOIScene::SetCellDev(int nRow, int nCol, CHOIDev* pDev, QString& strError)
{
    strError.clear();
    if (!pDev || !IsInGrid(nRow, nCol))
        return false;
    T_SceneCell& cell = m_vecCells[CellIndex(nRow, nCol)];
    if (cell.pVideoWall && !IsVideoWallDev(pDev))
        return Refuse(strError, kNoVideoWall, pDev);
    const T_SceneCell before = cell;
    bool bDone = false;
    switch (pDev->GetType()) {
    case CHOIDev::E_DT_RX:
        bDone = SetCellRx(cell, pDev, strError);
        break;
    case CHOIDev::E_DT_TX:
        bDone = SetCellTx(cell, pDev, strError);
        break;
    default:
        return false;
    }
    EmitChangedIf(!SameContent(before, cell));
    return bDone;
}

bool CHOIScene::SetCellRx(T_SceneCell& cell, CHOIDev* pRx, QString& strError)
{
    if (cell.pVideoWall) {
        if (cell.pVideoWall->IsMultiHost() && !IsMultiHostDev(pRx))
            return Refuse(strError, kNoMultiHost, pRx);
        if (!cell.listTx.isEmpty() && !CanMakeVideoWall(cell.listTx.first(), pRx))
            return Refuse(strError, kNoVideoWallWith, pRx, cell.listTx.first());
    } else if (cell.listTx.size() > 1) {
        if (!IsMultiChannel(cell.listTx, pRx))
            return Refuse(strError, kNoMultiChannel, pRx);
    } else if (cell.listTx.size() == 1 && !CanLink(cell.listTx.first(), pRx)) {
        return Refuse(strError, kNoLinkWith, pRx, cell.listTx.first());
    }
    cell.pRx = pRx;
    return true;
}

bool CHOIScene::SetCellTx(T_SceneCell& cell, CHOIDev* pTx, QString& strError)
{
    if (cell.pVideoWall) {
        if (cell.pRx && !CanMakeVideoWall(pTx, cell.pRx))
            return Refuse(strError, kNoVideoWallWith, pTx, cell.pRx);
        if (cell.pVideoWall->IsMultiHost() && !IsMultiHostDev(pTx))
            return Refuse(strError, kNoMultiHost, pTx);
    } else if (cell.pRx) {
        if (!cell.listTx.isEmpty() && IsMultiChannel(cell.listTx + QList<CHOIDev*>{pTx}, cell.pRx))
            return AddChannel(cell, pTx);
        // Without multichannel the new TX replaces the old one, if it can link.
        if (!CanLink(pTx, cell.pRx))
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
    T_SceneCell& cellA = m_vecCells[CellIndex(nRow1, nCol1)];
    T_SceneCell& cellB = m_vecCells[CellIndex(nRow2, nCol2)];
    if (!CheckRxFor(cellA, cellB.pRx, strError) || !CheckRxFor(cellB, cellA.pRx, strError))
        return false;
    std::swap(cellA.pRx, cellB.pRx);
    EmitChangedIf(cellA.pRx != cellB.pRx);
    return true;
}

// Whether pRx could take over as the RX of the cell, as it is now.
bool CHOIScene::CheckRxFor(const T_SceneCell& cell, CHOIDev* pRx, QString& strError) const
{
    if (!pRx)
        return true;
    if (cell.listTx.isEmpty()) {
        if (cell.pVideoWall && !IsVideoWallDev(pRx))
            return Refuse(strError, kNoVideoWall, pRx);
        return true;
    }
    CHOIDev* pTx = cell.listTx.first();
    if (cell.pVideoWall) {
        if (!CanMakeVideoWall(pTx, pRx))
            return Refuse(strError, kNoVideoWallWith, pTx, pRx);
        return true;
    }
    if (cell.listTx.size() > 1 && !IsMultiChannel(cell.listTx, pRx))
        return Refuse(strError, kNoMultiChannel, pRx);
    if (!CanLink(pTx, pRx))
        return Refuse(strError, kNoLinkWith, pTx, pRx);
    return true;
}

bool CHOIScene::SetVideoWallTx(CHOIVideoWall* pWall, int nRow, CHOIDev* pTx, QString& strError)
{
    strError.clear();
    if (!pTx || !m_listVideoWalls.contains(pWall) || !pWall->Contains(nRow, pWall->m_nCol))
        return false;
    if (!IsVideoWallDev(pTx))
        return Refuse(strError, kNoVideoWall, pTx);
    if (pWall->IsMultiHost() && !IsMultiHostDev(pTx))
        return Refuse(strError, kNoMultiHost, pTx);
    const QVector<int> vecCells =
        pWall->IsMultiHost() ? CellIndices(nRow, pWall->m_nCol, 1, pWall->m_nColCount) : WallCells(*pWall);
    for (int i : vecCells) {
        CHOIDev* pRx = m_vecCells.at(i).pRx;
        if (pRx && !CanMakeVideoWall(pTx, pRx))
            return Refuse(strError, kNoVideoWallWith, pTx, pRx);
    }
    const QList<CHOIDev*> listTx{pTx};
    bool bChanged = false;
    for (int i : vecCells) {
        bChanged = bChanged || m_vecCells.at(i).listTx != listTx;
        m_vecCells[i].listTx = listTx;
    }
    EmitChangedIf(bChanged);
    return true;
}

bool CHOIScene::IsVideoWallDev(const CHOIDev* pDev) const
{
    return m_caps.IsVideoWallEnable(CapDevOf(pDev));
}

bool CHOIScene::IsMultiHostDev(const CHOIDev* pDev) const
{
    return m_caps.Has(CapDevOf(pDev), CProdCatalogue::E_CAP_MULTI_HOST);
}

bool CHOIScene::CanLink(const CHOIDev* pTx, const CHOIDev* pRx) const
{
    return m_caps.CanLink(CapDevOf(pTx), CapDevOf(pRx));
}

bool CHOIScene::CanMakeVideoWall(const CHOIDev* pTx, const CHOIDev* pRx) const
{
    return m_caps.CanMakeVideoWall(CapDevOf(pTx), CapDevOf(pRx));
}

bool CHOIScene::IsMultiChannel(const QList<CHOIDev*>& listTx, const CHOIDev* pRx) const
{
    return m_caps.IsMultiChannelEnable(CapDevsOf(listTx), CapDevOf(pRx));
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
    if (!cell.listTx.isEmpty() && !IsVideoWallDev(cell.listTx.first()))
        return false;
    return !cell.pRx || IsVideoWallDev(cell.pRx);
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
    emit OnChanged(this);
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
    emit OnChanged(this);
    return true;
}

bool CHOIScene::RestoreCell(int nRow, int nCol, const QList<CHOIDev*>& listTx, CHOIDev* pRx)
{
    if (!IsInGrid(nRow, nCol))
        return false;
    T_SceneCell& cell = m_vecCells[CellIndex(nRow, nCol)];
    const T_SceneCell before = cell;
    cell.listTx = listTx.mid(0, kMaxTxPerCell);
    cell.pRx = pRx;
    EmitChangedIf(!SameContent(before, cell));
    return true;
}

// ---- applying: the scene's own operations, done by its apply -------------------------------------

E_SceneStatus CHOIScene::GetStatus() const
{
    return m_pApply->GetStatus();
}

void CHOIScene::SetStatus(E_SceneStatus eStatus)
{
    m_pApply->SetStatus(eStatus);
}

bool CHOIScene::IsBusy() const
{
    return m_pApply->IsBusy();
}

E_ApplyMode CHOIScene::GetApplyMode() const
{
    return m_pApply->GetApplyMode();
}

const QList<T_ApplyFailure>& CHOIScene::GetApplyFailures() const
{
    return m_pApply->GetFailures();
}

void CHOIScene::AddPendingDev(CHOIDev* pDev)
{
    m_pApply->AddPendingDev(pDev);
}

bool CHOIScene::Apply(int nMode)
{
    return Apply(E_ApplyMode(nMode));
}

bool CHOIScene::Apply(E_ApplyMode eMode)
{
    return m_pApply->Apply(eMode);
}

bool CHOIScene::UpdateCellLink(const QList<QPair<int, int>>& listCells)
{
    return m_pApply->UpdateCellLink(listCells);
}

bool CHOIScene::UpdateCellLink(int nRow, int nCol)
{
    return m_pApply->UpdateCellLink(nRow, nCol);
}

bool CHOIScene::StopLink(const QList<CHOIDev*>& listDevs)
{
    return m_pApply->StopLink(listDevs);
}

bool CHOIScene::StopDevLink(CHOIDev* pDev, bool bClearScene)
{
    return m_pApply->StopDevLink(pDev, bClearScene);
}

bool CHOIScene::ApplyVideoWallDevSetup(CHOIDev* pDev, E_VwSetupItem eItem)
{
    return m_pApply->ApplyVideoWallDevSetup(pDev, eItem);
}

bool CHOIScene::ApplyVideoWallTo1x1(const QList<CHOIDev*>& listDevs)
{
    return m_pApply->ApplyVideoWallTo1x1(listDevs);
}

void CHOIScene::AbortApply()
{
    m_pApply->AbortApply();
}

void CHOIScene::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    m_pApply->slotOnDevCmdCompleted(pDev, emCtrlObj, eResult);
}
