#include "routingmodel.h"

#include "hoidev/hoidev.h"
#include "hoidev/txref.h"

namespace {
// An RX keeps no wall of its own: it lies in the wall its source reports for their scene when that
// holds its cell, as the scene restore rebuilds it.
void PlaceInReportedWall(T_Route& route, const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos)
{
    const auto itTx = mapInfos.constFind(route.pTx);
    if (itTx == mapInfos.cend() || !itTx->bVwEnabled || route.pTx->GetScene() != route.strScene)
        return;
    const CHOIVideoWall wall = itTx->Wall();
    route.bInWall = wall.Contains(route.nRow, route.nCol);
    if (route.bInWall)
        route.strWall = wall.m_strName;
}
} // namespace

CRoutingModel::CRoutingModel(const QList<CHOIDev*>& listDevs, QObject* pParent)
    : QObject(pParent), m_listDevs(listDevs)
{
}

bool CRoutingModel::ShowsOtherThan(const CHOIDev* pRx, const CHOIDev* pTx) const
{
    const auto it = m_hashRoutes.constFind(pRx);
    return it != m_hashRoutes.cend() && it->IsKnown() && it->pTx != pTx;
}

void CRoutingModel::SetRoute(CHOIDev* pRx, const T_Route& route)
{
    T_Route entry = route.IsKnown() ? route : T_Route();
    if (entry.IsKnown())
        entry.dtConfirmed = QDateTime::currentDateTimeUtc();
    auto it = m_hashRoutes.find(pRx);
    if (it == m_hashRoutes.end()) {
        it = m_hashRoutes.insert(pRx, T_Route());
        connect(pRx, &QObject::destroyed, this, [this, pRx] { m_hashRoutes.remove(pRx); });
    }
    if (*it == entry)
        return;
    *it = entry;
    emit OnRouteChanged(pRx);
}

void CRoutingModel::ReadBack(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos,
                             const QSet<CHOIDev*>& setFailed)
{
    const CTxFinder txFinder(m_listDevs);
    for (auto it = mapInfos.cbegin(); it != mapInfos.cend(); ++it) {
        if (it.key()->GetType() == CHOIDev::E_DT_RX)
            SetRoute(it.key(),
                     setFailed.contains(it.key()) ? T_Route() : ReportedRoute(it.key(), mapInfos, txFinder));
    }
}

// A source the device names but the registry does not hold leaves the route unknown.
T_Route CRoutingModel::ReportedRoute(CHOIDev* pRx, const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos,
                                     const CTxFinder& txFinder) const
{
    T_Route route;
    const QList<T_TxRef> listRefs = TxRefsOf(pRx);
    if (!listRefs.isEmpty()) {
        route.pTx = txFinder.Find(listRefs.first());
        if (!route.pTx)
            return T_Route();
        route.nInput = listRefs.first().nIndex;
    }
    route.eSource = T_Route::E_RS_REPORTED;
    route.strScene = pRx->GetScene();
    if (route.strScene.isEmpty())
        return route;
    const T_SceneRestoreInfo info = mapInfos.value(pRx);
    route.nRow = info.nRow;
    route.nCol = info.nCol;
    if (route.pTx)
        PlaceInReportedWall(route, mapInfos);
    return route;
}
