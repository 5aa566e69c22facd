#pragma once

#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"

#include <QString>

class CHOIVideoWall;

// The words the programs show for the core's enumerations (hoi-cli prints them as they are).
QString DevTypeText(CHOIDev::DevType eType);    // "TX", "RX", "?" for any other type
QString SceneStatusText(E_SceneStatus eStatus); // "edit", "updated", "applied", "failed"
// The status as the window's status label words it: "Edit", "Updated", "Applied successfully", "Failed to
// apply".
QString SceneStatusTitle(E_SceneStatus eStatus);
QString ScheduleTypeText(int nType); // "never", "yearly", ... of E_ScheduleType, else the number
QString VideoWallModeText(const CHOIVideoWall& wall); // "multi host" or "single host"
