#include "apiscenesnapshot.h"

#include "hoiapi/apideviceid.h"
#include "hoidev/activescenes.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoienumtext.h"
#include "hoidev/hoiscene.h"

#include <QJsonArray>

#include <tuple>

namespace {
T_ApiSceneSnapshot::T_DevRef RefOf(const CHOIDev* pDev)
{
    return {ApiDeviceId::Of(*pDev), pDev->GetName(), pDev->GetHostName()};
}

QJsonObject RefJson(const T_ApiSceneSnapshot::T_DevRef& ref)
{
    return QJsonObject{{"id", ref.strId}, {"name", ref.strName}, {"hostName", ref.strHostName}};
}
} // namespace

bool T_ApiSceneSnapshot::T_Cell::operator==(const T_Cell& other) const
{
    return std::tie(nRow, nCol, bHasRx, rx, vecTx, bInWall, strWall) ==
           std::tie(other.nRow, other.nCol, other.bHasRx, other.rx, other.vecTx, other.bInWall,
                    other.strWall);
}

bool T_ApiSceneSnapshot::T_Wall::operator==(const T_Wall& other) const
{
    return std::tie(strName, strMode, nRow, nCol, nRows, nCols, nOw, nOh, nVw, nVh, bOsd) ==
           std::tie(other.strName, other.strMode, other.nRow, other.nCol, other.nRows, other.nCols, other.nOw,
                    other.nOh, other.nVw, other.nVh, other.bOsd);
}

bool T_ApiSceneSnapshot::operator==(const T_ApiSceneSnapshot& other) const
{
    return std::tie(strName, nRows, nCols, nStatus, bAutoApply, bBusy, bActive, vecCells, vecWalls) ==
           std::tie(other.strName, other.nRows, other.nCols, other.nStatus, other.bAutoApply, other.bBusy,
                    other.bActive, other.vecCells, other.vecWalls);
}

T_ApiSceneSnapshot T_ApiSceneSnapshot::Of(const CHOIScene& scene, const CActiveScenes& active)
{
    T_ApiSceneSnapshot snap;
    snap.strName = scene.GetName();
    snap.nRows = scene.GetRowCount();
    snap.nCols = scene.GetColCount();
    snap.nStatus = int(scene.GetStatus());
    snap.bAutoApply = scene.IsAutoApply();
    snap.bBusy = scene.IsBusy();
    snap.bActive = active.IsActive(&scene);
    for (int r = 0; r < snap.nRows; ++r) {
        for (int c = 0; c < snap.nCols; ++c) {
            const T_SceneCell& cell = scene.GetCell(r, c);
            if (!cell.pRx && cell.listTx.isEmpty())
                continue;
            T_Cell snapCell;
            snapCell.nRow = r;
            snapCell.nCol = c;
            snapCell.bHasRx = cell.pRx != nullptr;
            if (cell.pRx)
                snapCell.rx = RefOf(cell.pRx);
            for (const CHOIDev* pTx : cell.listTx)
                snapCell.vecTx.append(RefOf(pTx));
            snapCell.bInWall = cell.pVideoWall != nullptr;
            if (cell.pVideoWall)
                snapCell.strWall = cell.pVideoWall->m_strName;
            snap.vecCells.append(snapCell);
        }
    }
    for (const CHOIVideoWall* pWall : scene.GetVideoWalls()) {
        snap.vecWalls.append({pWall->m_strName, VideoWallModeText(*pWall), pWall->m_nRow, pWall->m_nCol,
                              pWall->m_nRowCount, pWall->m_nColCount, pWall->m_nOw, pWall->m_nOh,
                              pWall->m_nVw, pWall->m_nVh, pWall->m_bShowOsd});
    }
    return snap;
}

QJsonObject T_ApiSceneSnapshot::ToJson() const
{
    QJsonArray cells;
    for (const T_Cell& cell : vecCells) {
        QJsonArray tx;
        for (const T_DevRef& ref : cell.vecTx)
            tx.append(RefJson(ref));
        cells.append(QJsonObject{
            {"row", cell.nRow},
            {"col", cell.nCol},
            {"rx", cell.bHasRx ? QJsonValue(RefJson(cell.rx)) : QJsonValue(QJsonValue::Null)},
            {"tx", tx},
            {"wall", cell.bInWall ? QJsonValue(cell.strWall) : QJsonValue(QJsonValue::Null)},
        });
    }
    QJsonArray walls;
    for (const T_Wall& wall : vecWalls) {
        walls.append(QJsonObject{
            {"name", wall.strName},
            {"mode", wall.strMode},
            {"row", wall.nRow},
            {"col", wall.nCol},
            {"rows", wall.nRows},
            {"cols", wall.nCols},
            {"monitor", QJsonObject{{"outerWidth", wall.nOw},
                                    {"outerHeight", wall.nOh},
                                    {"viewableWidth", wall.nVw},
                                    {"viewableHeight", wall.nVh}}},
            {"osd", wall.bOsd},
        });
    }
    return QJsonObject{
        {"name", strName},
        {"rows", nRows},
        {"cols", nCols},
        {"status", nStatus},
        {"statusText", SceneStatusTitle(E_SceneStatus(nStatus))},
        {"autoApply", bAutoApply},
        {"busy", bBusy},
        {"active", bActive},
        {"cells", cells},
        {"walls", walls},
    };
}
