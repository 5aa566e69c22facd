#include "apijson.h"

#include "hoiapi/apideviceid.h"
#include "hoidev/drift.h"
#include "hoidev/route.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "hoidev/hoiscene.h"

QJsonObject ApiJson::Device(const CHOIDevMgr& devMgr, const CHOIDev& dev)
{
    const T_ProdIdInfo* pProduct = devMgr.GetDevProduct(&dev);
    return QJsonObject{
        {"id", ApiDeviceId::Of(dev)},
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

QJsonObject ApiJson::SceneStatus(const CHOIScene& scene, E_SceneStatus eStatus)
{
    return QJsonObject{
        {"name", scene.GetName()}, {"status", int(eStatus)}, {"statusText", SceneStatusTitle(eStatus)}};
}

namespace {
QString KnownText(T_Route::E_Source eSource)
{
    switch (eSource) {
    case T_Route::E_RS_APPLIED:
        return "applied";
    case T_Route::E_RS_REPORTED:
        return "reported";
    default:
        return "unknown";
    }
}

QJsonValue CellOrNull(int nRow, int nCol)
{
    if (nRow < 0 || nCol < 0)
        return QJsonValue::Null;
    return QJsonObject{{"row", nRow}, {"col", nCol}};
}
} // namespace

QJsonValue ApiJson::DeviceId(const CHOIDev* pDev)
{
    return pDev ? QJsonValue(ApiDeviceId::Of(*pDev)) : QJsonValue(QJsonValue::Null);
}

QJsonValue ApiJson::TextOrNull(const QString& strText)
{
    return strText.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(strText);
}

QJsonObject ApiJson::Route(const CHOIDev& rx, const T_Route& route)
{
    const QDateTime dtSince = route.dtConfirmed.toUTC();
    return QJsonObject{
        {"rx", ApiDeviceId::Of(rx)},
        {"tx", DeviceId(route.pTx)},
        {"input", route.pTx ? QJsonValue(route.nInput) : QJsonValue(QJsonValue::Null)},
        {"scene", TextOrNull(route.strScene)},
        {"cell",
         route.strScene.isEmpty() ? QJsonValue(QJsonValue::Null) : CellOrNull(route.nRow, route.nCol)},
        {"wall", route.bInWall ? QJsonValue(route.strWall) : QJsonValue(QJsonValue::Null)},
        {"known", KnownText(route.eSource)},
        {"since",
         dtSince.isValid() ? QJsonValue(dtSince.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
    };
}

QJsonObject ApiJson::Drift(const T_Drift& drift)
{
    return QJsonObject{
        {"device", DeviceId(drift.pRx.data())},       {"scene", drift.strScene},
        {"cell", CellOrNull(drift.nRow, drift.nCol)}, {"expected", drift.ExpectedText()},
        {"reported", drift.ReportedText()},           {"unreachable", drift.bUnreachable},
    };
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
