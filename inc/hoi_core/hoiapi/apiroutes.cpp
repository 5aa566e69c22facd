#include "apiroutes.h"

#include "hoiapi/apideviceid.h"
#include "hoiapi/apijson.h"
#include "hoiapi/apilivestate.h"
#include "hoiapi/apioperations.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QVector>

namespace {
QString Tr(const char* szText)
{
    return QCoreApplication::translate("CApiRoutes", szText);
}

// The scene's video wall the RX is part of while the scene is active, or null.
const CHOIVideoWall* ActiveWallOf(const CHOIDevMgr& devMgr, CHOIDev* pRx, QString& strScene)
{
    for (int i = 0; i < devMgr.SceneCount(); ++i) {
        const CHOIScene* pScene = devMgr.SceneAt(i);
        const CHOIVideoWall* pWall = pScene->FindVideoWallOfDev(pRx);
        if (pWall && devMgr.ActiveScenes().IsActive(pScene)) {
            strScene = pScene->GetName();
            return pWall;
        }
    }
    return nullptr;
}
} // namespace

// Panels poll the list while operations run: the loop only copies the entries.
T_ApiResult CApiRoutes::List() const
{
    QVector<T_ApiRouteEntry> vecEntries;
    for (int i = 0; i < m_devMgr.DevCount(); ++i) {
        const CHOIDev* pDev = m_devMgr.DevAt(i);
        if (pDev->GetType() == CHOIDev::E_DT_RX)
            vecEntries.append(T_ApiRouteEntry::Of(*pDev, m_devMgr.Routing().Route(pDev)));
    }
    T_ApiResult result;
    result.fnBody = [vecEntries] {
        QJsonArray routes;
        for (const T_ApiRouteEntry& entry : vecEntries)
            routes.append(entry.ToJson());
        return QJsonDocument(routes);
    };
    return result;
}

T_ApiResult CApiRoutes::Route(const QByteArray& body)
{
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    const QJsonValue rx = request.value("rx");
    const QJsonValue tx = request.value("tx");
    const QJsonValue scene = request.value("scene");
    if (!rx.isString() || !(tx.isString() || tx.isNull()) || !(scene.isString() || scene.isUndefined()))
        return T_ApiResult::Error(400,
                                  "the body must be a JSON object such as {\"rx\": ID, \"tx\": ID or null}");
    CHOIDev* pRx = ApiDeviceId::Find(m_devMgr, rx.toString());
    CHOIDev* pTx = tx.isNull() ? nullptr : ApiDeviceId::Find(m_devMgr, tx.toString());
    if (!pRx || (tx.isString() && !pTx))
        return T_ApiResult::Error(404, "no such device");
    CHOIScene* pScene = scene.isString() ? m_devMgr.FindScene(scene.toString()) : nullptr;
    if (scene.isString() && !pScene)
        return T_ApiResult::Error(404, "no such scene");
    const T_ApiResult refusal = Check(pRx, pTx, pScene);
    if (refusal.nStatus != 200)
        return refusal;
    return pScene ? RouteInScene(pRx, pTx, *pScene) : RouteDirect(pRx, pTx);
}

T_ApiResult CApiRoutes::Check(CHOIDev* pRx, CHOIDev* pTx, const CHOIScene* pScene) const
{
    if (pRx->GetType() != CHOIDev::E_DT_RX)
        return T_ApiResult::Error(422, Tr("Device('%1') is not an RX.").arg(pRx->GetName()));
    if (pTx && pTx->GetType() != CHOIDev::E_DT_TX)
        return T_ApiResult::Error(422, Tr("Device('%1') is not a TX.").arg(pTx->GetName()));
    if (m_devMgr.IsBusy())
        return T_ApiResult::Error(409, "the console is busy with a search, an apply or a check");
    QString strActive;
    if (const CHOIVideoWall* pWall = ActiveWallOf(m_devMgr, pRx, strActive))
        return T_ApiResult::Error(422, Tr("Device('%1') is part of video wall '%2' of the active scene '%3'.")
                                           .arg(pRx->GetName(), pWall->m_strName, strActive));
    if (pScene && !pScene->ContainsDev(pRx))
        return T_ApiResult::Error(
            422, Tr("Device('%1') is not in scene '%2'.").arg(pRx->GetName(), pScene->GetName()));
    return {};
}

T_ApiResult CApiRoutes::RouteInScene(CHOIDev* pRx, CHOIDev* pTx, CHOIScene& scene)
{
    QString strError;
    if (!EditCell(scene, pRx, pTx, strError))
        return T_ApiResult::Error(422, strError.isEmpty() ? Tr("The scene refuses the change.") : strError);
    if (!Save())
        m_devMgr.EmitProgressLog(Tr("Control API: scene '%1' could not be saved.").arg(scene.GetName()));
    const T_Route planned = PlannedInScene(pRx, scene);
    m_devMgr.EmitProgressLog(Tr("Control API: route in scene '%1'.").arg(scene.GetName()));
    if (!scene.UpdateCellLink(planned.nRow, planned.nCol))
        return T_ApiResult::Error(422, Tr("The devices of the cell cannot be reached."));
    m_operations.Begin("route", scene.GetName());
    return Started(pRx, planned);
}

T_ApiResult CApiRoutes::RouteDirect(CHOIDev* pRx, CHOIDev* pTx)
{
    m_devMgr.EmitProgressLog(Tr("Control API: route Device('%1').").arg(pRx->GetName()));
    if (!m_devMgr.DirectRoute().Start(pRx, pTx))
        return T_ApiResult::Error(422, Tr("The devices cannot be reached."));
    m_operations.Begin("route", QString());
    return Started(pRx, CDirectRoute::Planned(pTx));
}

// The RX's cell shows the TX alone afterwards (none for null); a wall's cell changes the wall's source.
// A refused edit leaves the cell as it was.
bool CApiRoutes::EditCell(CHOIScene& scene, CHOIDev* pRx, CHOIDev* pTx, QString& strError)
{
    int nRow = 0;
    int nCol = 0;
    scene.FindDevPos(pRx, nRow, nCol);
    const T_SceneCell& cell = scene.GetCell(nRow, nCol);
    if (cell.pVideoWall) {
        if (!pTx) {
            strError = Tr("A video wall always shows a TX.");
            return false;
        }
        return scene.SetVideoWallTx(cell.pVideoWall, nRow, pTx, strError);
    }
    const QList<CHOIDev*> listOld = cell.listTx;
    if (listOld == QList<CHOIDev*>{pTx})
        return true;
    scene.RestoreCell(nRow, nCol, {}, pRx);
    if (!pTx || scene.SetCellDev(nRow, nCol, pTx, strError))
        return true;
    scene.RestoreCell(nRow, nCol, listOld, pRx);
    return false;
}

// What the RX shows once its cell is applied.
T_Route CApiRoutes::PlannedInScene(CHOIDev* pRx, const CHOIScene& scene)
{
    T_Route planned;
    planned.eSource = T_Route::E_RS_APPLIED;
    planned.strScene = scene.GetName();
    // The search starts at the position given.
    planned.nRow = planned.nCol = 0;
    scene.FindDevPos(pRx, planned.nRow, planned.nCol);
    const T_SceneCell& cell = scene.GetCell(planned.nRow, planned.nCol);
    planned.pTx = cell.listTx.value(0);
    planned.nInput = planned.pTx ? planned.pTx->GetIfIndex() : 0;
    planned.bInWall = cell.pVideoWall != nullptr;
    planned.strWall = cell.pVideoWall ? cell.pVideoWall->m_strName : QString();
    return planned;
}

// The answer names the operation and the route as it is planned.
T_ApiResult CApiRoutes::Started(CHOIDev* pRx, const T_Route& planned)
{
    QJsonObject answer = CApiLiveState::OperationOf("route", planned.strScene);
    answer.insert("route", ApiJson::Route(*pRx, planned));
    return T_ApiResult::Json(202, QJsonDocument(answer));
}

bool CApiRoutes::Save()
{
    return m_fnSave ? m_fnSave() : m_devMgr.SaveProject();
}
