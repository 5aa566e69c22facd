#include "apijson.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "hoidev/hoiscene.h"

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
