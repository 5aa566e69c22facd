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

T_ApiRouteEntry T_ApiRouteEntry::Of(const CHOIDev& rx, const T_Route& route)
{
    T_ApiRouteEntry entry;
    entry.strRx = ApiDeviceId::Of(rx);
    entry.strTx = route.pTx ? ApiDeviceId::Of(*route.pTx) : QString();
    entry.nInput = route.nInput;
    entry.strScene = route.strScene;
    entry.nRow = route.nRow;
    entry.nCol = route.nCol;
    entry.strWall = route.bInWall ? route.strWall : QString();
    entry.strKnown = KnownText(route.eSource);
    entry.dtSince = route.dtConfirmed;
    return entry;
}

QJsonObject T_ApiRouteEntry::ToJson() const
{
    const QDateTime dtUtc = dtSince.toUTC();
    return QJsonObject{
        {"rx", strRx},
        {"tx", ApiJson::TextOrNull(strTx)},
        {"input", strTx.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(nInput)},
        {"scene", ApiJson::TextOrNull(strScene)},
        {"cell", strScene.isEmpty() ? QJsonValue(QJsonValue::Null) : CellOrNull(nRow, nCol)},
        {"wall", ApiJson::TextOrNull(strWall)},
        {"known", strKnown},
        {"since", dtUtc.isValid() ? QJsonValue(dtUtc.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
    };
}

QJsonObject ApiJson::Route(const CHOIDev& rx, const T_Route& route)
{
    return T_ApiRouteEntry::Of(rx, route).ToJson();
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
