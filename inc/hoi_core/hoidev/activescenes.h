#pragma once

#include <QList>
#include <QObject>
#include <QSet>

class CHOIDev;
class CHOIScene;
class CRoutingModel;
struct T_Route;
struct T_SceneCell;

// Which scenes the installation shows, by the routing model: a scene is active while it has an RX cell,
// every RX cell shows the cell's TX, and every RX of a wall is set up by that wall of the scene (its
// scene, cell and wall name). Any number of scenes may be active at once. Apart from the scenes'
// stored status, which only their applies set.
class CActiveScenes : public QObject
{
    Q_OBJECT

public:
    // The manager gives it its routing model and its scene list.
    CActiveScenes(const CRoutingModel& routing, const QList<CHOIScene*>& listScenes,
                  QObject* pParent = nullptr);

    // Follows the edits of a scene of the list.
    void Watch(CHOIScene* pScene);
    bool IsActive(const CHOIScene* pScene) const { return m_setActive.contains(pScene); }
    // Whether the route shows the cell of the scene at the position.
    static bool Shows(const T_Route& route, const CHOIScene& scene, const T_SceneCell& cell, int nRow,
                      int nCol);

signals:
    void OnActiveChanged(CHOIScene* pScene, bool bActive);

private:
    void slotOnRouteChanged(CHOIDev* pRx);
    void Evaluate(CHOIScene* pScene);
    bool IsShown(const CHOIScene& scene) const;

    const CRoutingModel& m_routing;
    const QList<CHOIScene*>& m_listScenes;
    QSet<const CHOIScene*> m_setActive;
};
