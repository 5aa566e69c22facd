#pragma once

#include "hoidev/hoidevmgr.h"
#include "scenetext.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

class CHOIScene;

// A manager with a small catalogue, devices made on demand by host name, and scenes written and read as
// text.
//
// Catalogue (product names equal their ids, so a device's display name is its host name):
//   TA  TX  video wall list RA, RB, RN; multi host
//   TB  TX  video wall list RA
//   TN  TX  no video wall
//   RA  RX  links TA, TB, TN; video wall list TA, TB; multichannel; multi host
//   RB  RX  links TA, TB; video wall list TA; no OSD; video wall adjustments
//   RN  RX  links TA; no video wall
//   RM  RX  links TA; video wall list TB; multichannel
// A pair makes a video wall only when each lists the other: TA with RA or RB, TB with RA.
// Host names without an entry (XX-1) give devices of unknown type.
// Grid and wall texts as in scenetext.h.
class CSceneFixture
{
public:
    CSceneFixture();
    CSceneFixture(const CSceneFixture&) = delete;
    CSceneFixture& operator=(const CSceneFixture&) = delete;

    bool IsValid() const { return m_bValid; }
    CHOIDevMgr& Mgr() { return m_mgr; }
    // The device of that host name, made on first use; null for an empty name.
    CHOIDev* Dev(const QString& strHostName);
    // A new scene of the manager, sized and filled from the texts without the editing rules.
    CHOIScene* MakeScene(const QString& strGrid, const QString& strWalls = QString());

    QString Grid(const CHOIScene& scene) const { return HoiTest::SceneGridText(scene); }
    static QString Walls(const CHOIScene& scene) { return HoiTest::SceneWallsText(scene); }
    // Empty when every cell points to a listed wall that contains it and every wall's cells point to it.
    static QString WallInconsistency(const CHOIScene& scene);

private:
    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    bool m_bValid = false;
    int m_nScenes = 0;
    QObject m_devices; // parent of the devices; goes before the manager and its scenes
    QMap<QString, CHOIDev*> m_mapDevs;
};
