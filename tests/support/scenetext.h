#pragma once

#include <QString>

#include <functional>

class CHOIDev;
class CHOIScene;

namespace HoiTest {

// Scenes written as text, so that fixtures build them and tests compare them in one line.
//
// Grid text: rows separated by " / ", cells by single spaces. A cell is "." when empty, else its TX list
// joined by "+", then ">" and the RX when it has one: "TA-1+TB-1>RA-1", ">RA-1", "TA-1".
// Wall text: walls in list order separated by spaces, each the mode letter (s or m), the top-left
// position and the size: "s0,0,2x2 m1,0,1x3".

// Sizes the scene and fills its cells from the grid text, without the editing rules; the devices come
// from devOf by host name. False when a row has another number of cells than the first.
bool FillScene(CHOIScene& scene, const QString& strGrid,
               const std::function<CHOIDev*(const QString&)>& devOf);
// Adds the walls of the wall text, each named strName; false for a wall the text or the scene refuses.
bool AddSceneWalls(CHOIScene& scene, const QString& strWalls, const QString& strName = QString());
QString SceneGridText(const CHOIScene& scene);
QString SceneWallsText(const CHOIScene& scene);

} // namespace HoiTest
