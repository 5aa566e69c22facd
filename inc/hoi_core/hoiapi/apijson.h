#pragma once

#include "hoidev/hoidevdefs.h"

#include <QJsonObject>
#include <QString>

class CHOIDev;
class CHOIDevMgr;
class CHOIScene;

// What the control API tells about the core's objects, as JSON. Read on the event-loop thread only.
namespace ApiJson {
// A device of the registry: names, type, addresses, state and product.
QJsonObject Device(const CHOIDevMgr& devMgr, const CHOIDev& dev);
// A scene's status, as the status events carry it.
QJsonObject SceneStatus(const CHOIScene& scene, E_SceneStatus eStatus);
QString ProgressKind(E_ProgressNotify eNotify); // "idle", "device", "scene"
QString DeviceEvent(E_DeviceNotify eNotify);    // "added", "removed", "online"
} // namespace ApiJson
