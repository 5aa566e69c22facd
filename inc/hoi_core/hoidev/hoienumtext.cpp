#include "hoienumtext.h"

#include "hoidev/hoivideowall.h"
#include "hoidev/schedule.h"

#include <iterator>

QString DevTypeText(CHOIDev::DevType eType)
{
    switch (eType) {
    case CHOIDev::E_DT_TX:
        return "TX";
    case CHOIDev::E_DT_RX:
        return "RX";
    default:
        return "?";
    }
}

QString SceneStatusText(E_SceneStatus eStatus)
{
    switch (eStatus) {
    case E_SS_UPDATED:
        return "updated";
    case E_SS_APPLIED:
        return "applied";
    case E_SS_FAILED:
        return "failed";
    default:
        return "edit";
    }
}

QString SceneStatusTitle(E_SceneStatus eStatus)
{
    switch (eStatus) {
    case E_SS_UPDATED:
        return "Updated";
    case E_SS_APPLIED:
        return "Applied successfully";
    case E_SS_FAILED:
        return "Failed to apply";
    default:
        return "Edit";
    }
}

QString ScheduleTypeText(int nType)
{
    // In the order of E_ScheduleType.
    static const char* const kTypes[] = {"never", "yearly", "weekly", "daily", "once"};
    return nType >= E_SCHT_NONE && nType < int(std::size(kTypes)) ? kTypes[nType] : QString::number(nType);
}

QString VideoWallModeText(const CHOIVideoWall& wall)
{
    return wall.IsMultiHost() ? "multi host" : "single host";
}
