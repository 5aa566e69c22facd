#include "activescenes.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoiscene.h"
#include "hoidev/routingmodel.h"

CActiveScenes::CActiveScenes(const CRoutingModel& routing, const QList<CHOIScene*>& listScenes,
                             QObject* pParent)
    : QObject(pParent), m_routing(routing), m_listScenes(listScenes)
{
    connect(&m_routing, &CRoutingModel::OnRouteChanged, this, &CActiveScenes::slotOnRouteChanged);
}

void CActiveScenes::Watch(CHOIScene* pScene)
{
    connect(pScene, &CHOIScene::OnChanged, this, &CActiveScenes::Evaluate);
    connect(pScene, &QObject::destroyed, this, [this, pScene] { m_setActive.remove(pScene); });
    Evaluate(pScene);
}

void CActiveScenes::slotOnRouteChanged(CHOIDev* pRx)
{
    for (CHOIScene* pScene : m_listScenes) {
        if (pScene->ContainsDev(pRx))
            Evaluate(pScene);
    }
}

void CActiveScenes::Evaluate(CHOIScene* pScene)
{
    const bool bActive = IsShown(*pScene);
    if (bActive == IsActive(pScene))
        return;
    if (bActive)
        m_setActive.insert(pScene);
    else
        m_setActive.remove(pScene);
    emit OnActiveChanged(pScene, bActive);
}

bool CActiveScenes::IsShown(const CHOIScene& scene) const
{
    bool bAnyRx = false;
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            const T_SceneCell& cell = scene.GetCell(r, c);
            if (!cell.pRx)
                continue;
            if (!Shows(m_routing.Route(cell.pRx), scene, cell, r, c))
                return false;
            bAnyRx = true;
        }
    }
    return bAnyRx;
}

// A wall cell without a source shows nothing and leaves wall mode, as its apply does.
bool CActiveScenes::Shows(const T_Route& route, const CHOIScene& scene, const T_SceneCell& cell, int nRow,
                          int nCol)
{
    CHOIDev* pTx = cell.listTx.value(0);
    if (!route.IsKnown() || route.pTx != pTx)
        return false;
    if (!pTx || !cell.pVideoWall)
        return !route.bInWall;
    return route.bInWall && route.strWall == cell.pVideoWall->m_strName &&
           route.strScene == scene.GetName() && route.nRow == nRow && route.nCol == nCol;
}
