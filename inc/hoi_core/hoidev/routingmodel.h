#pragma once

#include "hoidev/route.h"
#include "hoidev/scenerestoreinfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

class CHOIDev;
class CTxFinder;

// What every RX of the installation shows, as the operations that change or reveal a route report it:
// the scene operations (each device that reported success, an unknown route for each that failed or was
// not reached) and the read-back of a search. An RX nothing has told about is unknown; an entry goes
// with its device. The manager gives it its registry, in order, to find the sources the devices name.
class CRoutingModel : public QObject
{
    Q_OBJECT

public:
    explicit CRoutingModel(const QList<CHOIDev*>& listDevs, QObject* pParent = nullptr);

    T_Route Route(const CHOIDev* pRx) const { return m_hashRoutes.value(pRx); }
    // The RX is known to show another source than pTx (null: none), as after a change by hand.
    bool ShowsOtherThan(const CHOIDev* pRx, const CHOIDev* pTx) const;

public slots:
    // A known route is confirmed now; an unknown one forgets what the entry held.
    void SetRoute(CHOIDev* pRx, const T_Route& route);
    // A search read the devices back: the RX devices report their routes, those that failed nothing.
    void ReadBack(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos, const QSet<CHOIDev*>& setFailed);

signals:
    // Once for each change of an entry.
    void OnRouteChanged(CHOIDev* pRx);

private:
    T_Route ReportedRoute(CHOIDev* pRx, const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos,
                          const CTxFinder& txFinder) const;

    const QList<CHOIDev*>& m_listDevs;
    QHash<const CHOIDev*, T_Route> m_hashRoutes;
};
