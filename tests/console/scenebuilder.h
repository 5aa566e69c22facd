#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class CConsoleFixture;
class CHOIScene;

// A scene of the fixture's manager written as text (grid and walls as in scenetext.h), its devices
// registered by host name on first use, at the address given for them. The walls are named in order from
// listWallNames.
CHOIScene* BuildScene(CConsoleFixture& fixture, const QString& strName, const QString& strGrid,
                      const QString& strWalls, const QStringList& listWallNames,
                      const QMap<QString, QString>& mapAddresses = {});
