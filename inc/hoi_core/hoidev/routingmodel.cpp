#include "routingmodel.h"

#include "hoidev/hoidev.h"
#include "hoidev/txref.h"

CRoutingModel::CRoutingModel(const QList<CHOIDev*>& listDevs, QObject* pParent)
    : QObject(pParent), m_listDevs(listDevs)
{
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
    for (auto it = mapInfos.cbegin(); it != mapInfos.cend(); ++it) {
        if (it.key()->GetType() == CHOIDev::E_DT_RX)
            SetRoute(it.key(), setFailed.contains(it.key()) ? T_Route() : ReportedRoute(it.key(), *it));
    }
}

// A source the device names but the registry does not hold leaves the route unknown.
T_Route CRoutingModel::ReportedRoute(const CHOIDev* pRx, const T_SceneRestoreInfo& info) const
{
    T_Route route;
    const QList<T_TxRef> listRefs = TxRefsOf(pRx);
    if (!listRefs.isEmpty()) {
        route.pTx = FindTxOfRef(m_listDevs, listRefs.first());
        if (!route.pTx)
            return T_Route();
        route.nInput = listRefs.first().nIndex;
    }
    route.eSource = T_Route::E_RS_REPORTED;
    route.strScene = pRx->GetScene();
    if (!route.strScene.isEmpty()) {
        route.nRow = info.nRow;
        route.nCol = info.nCol;
    }
    route.bInWall = info.bVwEnabled;
    if (route.bInWall)
        route.strWall = info.strVwName;
    return route;
}
