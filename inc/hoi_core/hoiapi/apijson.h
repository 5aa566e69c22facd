#pragma once

#include "hoidev/hoidevdefs.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class CHOIDev;
class CHOIDevMgr;
class CHOIScene;
struct T_Drift;
struct T_Route;

// What the control API tells about the core's objects, as JSON. Read on the event-loop thread only.
namespace ApiJson {
// A device of the registry: names, type, addresses, state and product.
QJsonObject Device(const CHOIDevMgr& devMgr, const CHOIDev& dev);
// A scene's status, as the status events carry it.
QJsonObject SceneStatus(const CHOIScene& scene, E_SceneStatus eStatus);
// What an RX shows, as the routing model knows it: one entry of the route list.
QJsonObject Route(const CHOIDev& rx, const T_Route& route);
// One drifted RX cell of a check.
QJsonObject Drift(const T_Drift& drift);
// A device's id, or null for none.
QJsonValue DeviceId(const CHOIDev* pDev);
QJsonValue TextOrNull(const QString& strText);
QString ProgressKind(E_ProgressNotify eNotify); // "idle", "device", "scene"
QString DeviceEvent(E_DeviceNotify eNotify);    // "added", "removed", "online"
} // namespace ApiJson
