#pragma once

#include "hoiapi/apiresult.h"
#include "hoidev/route.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CApiOperations;
class CHOIDev;
class CHOIDevMgr;
class CHOIScene;

// The crosspoints of the control API: the route list (what every RX shows, from the routing model) and
// routing one RX to one TX, outside the scenes (CDirectRoute) or in a scene, whose cell then changes
// through the scene's checked edits, is saved and sent as the partial link update. Event-loop thread.
class CApiRoutes
{
public:
    using SaveFn = std::function<bool()>;

    CApiRoutes(CHOIDevMgr& devMgr, CApiOperations& operations) : m_devMgr(devMgr), m_operations(operations) {}

    // How a changed scene is saved (the project file, unless set).
    void SetSaver(SaveFn fnSave) { m_fnSave = std::move(fnSave); }

    T_ApiResult List() const;
    // The body is {"rx": ID, "tx": ID or null} with an optional "scene": NAME.
    T_ApiResult Route(const QByteArray& body);

private:
    T_ApiResult Check(CHOIDev* pRx, CHOIDev* pTx, const CHOIScene* pScene) const;
    T_ApiResult RouteInScene(CHOIDev* pRx, CHOIDev* pTx, CHOIScene& scene);
    T_ApiResult RouteDirect(CHOIDev* pRx, CHOIDev* pTx);
    static bool EditCell(CHOIScene& scene, CHOIDev* pRx, CHOIDev* pTx, QString& strError);
    static T_Route PlannedInScene(CHOIDev* pRx, const CHOIScene& scene);
    static T_ApiResult Started(CHOIDev* pRx, const T_Route& planned);
    bool Save();

    CHOIDevMgr& m_devMgr;
    CApiOperations& m_operations;
    SaveFn m_fnSave;
};
