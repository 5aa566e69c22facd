#pragma once

#include "hoidev/hoidevmgr.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

class CHOIScene;
struct T_SceneCell;

// A manager with a small catalogue, devices made on demand by host name, and scenes written and read as
// text.
//
// Catalogue (product names equal their ids, so a device's display name is its host name):
//   TA  TX  video wall list RA, RB, RN; multi host
//   TB  TX  video wall list RA
//   TN  TX  no video wall
//   RA  RX  links TA, TB, TN; video wall list TA, TB; multichannel; multi host
//   RB  RX  links TA, TB; video wall list TA; no OSD
//   RN  RX  links TA; no video wall
//   RM  RX  links TA; video wall list TB; multichannel
// A pair makes a video wall only when each lists the other: TA with RA or RB, TB with RA.
// Host names without an entry (XX-1) give devices of unknown type.
//
// Grid text: rows separated by " / ", cells by single spaces. A cell is "." when empty, else its TX list
// joined by "+", then ">" and the RX when it has one: "TA-1+TB-1>RA-1", ">RA-1", "TA-1".
// Wall text: walls in list order separated by spaces, each the mode letter (s or m), the top-left
// position and the size: "s0,0,2x2 m1,0,1x3".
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

    QString Grid(const CHOIScene& scene) const;
    static QString Walls(const CHOIScene& scene);
    // Empty when every cell points to a listed wall that contains it and every wall's cells point to it.
    static QString WallInconsistency(const CHOIScene& scene);

private:
    bool Fill(CHOIScene& scene, const QString& strGrid);
    static bool AddWalls(CHOIScene& scene, const QString& strWalls);
    QString CellText(const T_SceneCell& cell) const;

    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    bool m_bValid = false;
    int m_nScenes = 0;
    QObject m_devices; // parent of the devices; goes before the manager and its scenes
    QMap<QString, CHOIDev*> m_mapDevs;
};
