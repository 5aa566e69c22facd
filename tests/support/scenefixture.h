#pragma once

#include "mgrfixture.h"
#include "scenetext.h"

#include <QMap>
#include <QObject>
#include <QString>

class CHOIScene;

// The test catalogue's manager (mgrfixture.h), devices made on demand by host name, and scenes written
// and read as text. Grid and wall texts as in scenetext.h.
class CSceneFixture : public CMgrFixture
{
public:
    // The device of that host name, made on first use; null for an empty name.
    CHOIDev* Dev(const QString& strHostName);
    // A new scene of the manager, sized and filled from the texts without the editing rules.
    CHOIScene* MakeScene(const QString& strGrid, const QString& strWalls = QString());

    QString Grid(const CHOIScene& scene) const { return HoiTest::SceneGridText(scene); }
    static QString Walls(const CHOIScene& scene) { return HoiTest::SceneWallsText(scene); }
    // Empty when every cell points to a listed wall that contains it and every wall's cells point to it.
    static QString WallInconsistency(const CHOIScene& scene);

private:
    int m_nScenes = 0;
    QObject m_devices; // parent of the devices; goes before the manager and its scenes
    QMap<QString, CHOIDev*> m_mapDevs;
};
