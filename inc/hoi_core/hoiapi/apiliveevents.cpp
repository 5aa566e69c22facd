#include "apiliveevents.h"

#include "hoiapi/apieventhub.h"
#include "hoiapi/apijson.h"
#include "hoiapi/apioperations.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"

#include <QJsonArray>
#include <QPointer>

CApiLiveEvents::CApiLiveEvents(CHOIDevMgr& devMgr, CApiEventHub& hub, const CApiOperations& operations,
                               QObject* pParent)
    : QObject(pParent), m_devMgr(devMgr), m_hub(hub), m_operations(operations)
{
    connect(&devMgr.Routing(), &CRoutingModel::OnRouteChanged, this, [this](CHOIDev* pRx) {
        if (pRx)
            m_hub.Publish("route", ApiJson::Route(*pRx, m_devMgr.Routing().Route(pRx)));
    });
    connect(&devMgr.ActiveScenes(), &CActiveScenes::OnActiveChanged, this,
            [this](CHOIScene* pScene, bool bActive) {
                QPointer<CHOIScene> pLater(pScene);
                QMetaObject::invokeMethod(
                    this,
                    [this, pLater, bActive] {
                        if (pLater)
                            m_hub.Publish("active", {{"scene", pLater->GetName()}, {"active", bActive}});
                    },
                    Qt::QueuedConnection);
            });
    connect(&devMgr.Check(), &CSceneCheck::OnFinished, this, [this](const QList<T_Drift>& listDrift) {
        QJsonArray drift;
        for (const T_Drift& entry : listDrift)
            drift.append(ApiJson::Drift(entry));
        m_hub.Publish("drift",
                      {{"scene", ApiJson::TextOrNull(m_operations.RecentScene())}, {"drift", drift}});
    });
}
