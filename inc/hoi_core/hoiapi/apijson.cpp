#include "apijson.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "hoidev/hoiscene.h"

#include <QJsonArray>

namespace {
QJsonValue Nullable(const QJsonValue& value, bool bPresent)
{
    return bPresent ? value : QJsonValue(QJsonValue::Null);
}

QJsonArray Cells(const CHOIScene& scene)
{
    QJsonArray cells;
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            const T_SceneCell& cell = scene.GetCell(r, c);
            if (!cell.pRx && cell.listTx.isEmpty())
                continue;
            QJsonArray tx;
            for (const CHOIDev* pTx : cell.listTx)
                tx.append(ApiJson::DeviceRef(pTx));
            cells.append(QJsonObject{
                {"row", r},
                {"col", c},
                {"rx", Nullable(ApiJson::DeviceRef(cell.pRx), cell.pRx != nullptr)},
                {"tx", tx},
                {"wall", Nullable(cell.pVideoWall ? cell.pVideoWall->m_strName : QString(), cell.pVideoWall)},
            });
        }
    }
    return cells;
}

QJsonArray Walls(const CHOIScene& scene)
{
    QJsonArray walls;
    for (const CHOIVideoWall* pWall : scene.GetVideoWalls()) {
        walls.append(QJsonObject{
            {"name", pWall->m_strName},
            {"mode", VideoWallModeText(*pWall)},
            {"row", pWall->m_nRow},
            {"col", pWall->m_nCol},
            {"rows", pWall->m_nRowCount},
            {"cols", pWall->m_nColCount},
            {"monitor", QJsonObject{{"outerWidth", pWall->m_nOw},
                                    {"outerHeight", pWall->m_nOh},
                                    {"viewableWidth", pWall->m_nVw},
                                    {"viewableHeight", pWall->m_nVh}}},
            {"osd", pWall->m_bShowOsd},
        });
    }
    return walls;
}
} // namespace

QJsonObject ApiJson::Device(const CHOIDevMgr& devMgr, const CHOIDev& dev)
{
    const T_ProdIdInfo* pProduct = devMgr.GetDevProduct(&dev);
    return QJsonObject{
        {"name", dev.GetName()},
        {"alias", dev.GetAlias()},
        {"type", DevTypeText(dev.GetType())},
        {"hostName", dev.GetHostName()},
        {"ip", dev.GetIpAddr()},
        {"mac", dev.GetEthAddr()},
        {"online", dev.IsOnline()},
        {"verified", dev.IsVerified()},
        {"product", QJsonObject{{"id", pProduct->id}, {"name", pProduct->name}}},
    };
}

QJsonObject ApiJson::DeviceRef(const CHOIDev* pDev)
{
    if (!pDev)
        return {};
    return QJsonObject{{"name", pDev->GetName()}, {"hostName", pDev->GetHostName()}};
}

QJsonObject ApiJson::Scene(const CHOIScene& scene)
{
    return QJsonObject{
        {"name", scene.GetName()},
        {"rows", scene.GetRowCount()},
        {"cols", scene.GetColCount()},
        {"status", int(scene.GetStatus())},
        {"statusText", SceneStatusTitle(scene.GetStatus())},
        {"autoApply", scene.IsAutoApply()},
        {"busy", scene.IsBusy()},
        {"cells", Cells(scene)},
        {"walls", Walls(scene)},
    };
}

QJsonObject ApiJson::SceneStatus(const CHOIScene& scene, E_SceneStatus eStatus)
{
    return QJsonObject{
        {"name", scene.GetName()}, {"status", int(eStatus)}, {"statusText", SceneStatusTitle(eStatus)}};
}

QString ApiJson::ProgressKind(E_ProgressNotify eNotify)
{
    switch (eNotify) {
    case E_PN_DEVICE:
        return "device";
    case E_PN_SCENE:
        return "scene";
    default:
        return "idle";
    }
}

QString ApiJson::DeviceEvent(E_DeviceNotify eNotify)
{
    switch (eNotify) {
    case E_DN_ADDED:
        return "added";
    case E_DN_REMOVED:
        return "removed";
    default:
        return "online";
    }
}
