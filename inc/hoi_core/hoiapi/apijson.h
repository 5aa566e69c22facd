#pragma once

#include "hoidev/hoidevdefs.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class CHOIDev;
class CHOIDevMgr;
class CHOIScene;
struct T_Drift;
struct T_Route;

// One entry of the route list as plain values, copied on the event-loop thread and made into JSON on
// any thread.
struct T_ApiRouteEntry
{
    QString strRx;
    QString strTx; // empty for none
    int nInput = 0;
    QString strScene;
    int nRow = -1;
    int nCol = -1;
    QString strWall; // empty outside a wall
    QString strKnown;
    QDateTime dtSince;

    static T_ApiRouteEntry Of(const CHOIDev& rx, const T_Route& route);
    QJsonObject ToJson() const;
};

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
