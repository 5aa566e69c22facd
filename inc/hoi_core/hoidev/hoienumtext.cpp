#include "hoienumtext.h"

#include "hoidev/hoivideowall.h"
#include "hoidev/schedule.h"

#include <QCoreApplication>

#include <iterator>

const char* const kEnumTextContext = "HoiEnumText";

namespace {
// In the order of IPMode.
const char* const kIpModes[] = {"autoip", "dhcp", "static"};
} // namespace

QString ShownText(const QString& strText)
{
    return QCoreApplication::translate(kEnumTextContext, strText.toUtf8().constData());
}

QString DevTypeText(CHOIDev::DevType eType)
{
    switch (eType) {
    case CHOIDev::E_DT_TX:
        return QT_TRANSLATE_NOOP("HoiEnumText", "TX");
    case CHOIDev::E_DT_RX:
        return QT_TRANSLATE_NOOP("HoiEnumText", "RX");
    default:
        return QT_TRANSLATE_NOOP("HoiEnumText", "Unknown");
    }
}

QString DevTxOrRxText(CHOIDev::DevType eType)
{
    return DevTypeText(eType == CHOIDev::E_DT_TX ? CHOIDev::E_DT_TX : CHOIDev::E_DT_RX);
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
    case E_SS_EDIT:
        return QT_TRANSLATE_NOOP("HoiEnumText", "Edit");
    case E_SS_UPDATED:
        return QT_TRANSLATE_NOOP("HoiEnumText", "Updated");
    case E_SS_APPLIED:
        return QT_TRANSLATE_NOOP("HoiEnumText", "Applied successfully");
    case E_SS_FAILED:
        return QT_TRANSLATE_NOOP("HoiEnumText", "Failed to apply");
    }
    return QString();
}

QString ApplyFailReasonText(E_ApplyFailReason eReason)
{
    switch (eReason) {
    case E_AFR_TIMEOUT:
        return QT_TRANSLATE_NOOP("HoiEnumText", "time-out");
    case E_AFR_LOGIN_REFUSED:
        return QT_TRANSLATE_NOOP("HoiEnumText", "refused login");
    case E_AFR_UNKNOWN_COMMAND:
        return QT_TRANSLATE_NOOP("HoiEnumText", "unknown command");
    case E_AFR_OFFLINE:
        return QT_TRANSLATE_NOOP("HoiEnumText", "offline");
    case E_AFR_CONNECTION_LOST:
        return QT_TRANSLATE_NOOP("HoiEnumText", "connection lost");
    }
    return QString();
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

QString IpModeText(CHOIDev::IPMode eMode)
{
    const int nMode = eMode;
    return nMode >= 0 && nMode < int(std::size(kIpModes)) ? kIpModes[nMode] : QString();
}

CHOIDev::IPMode IpModeFromText(const QByteArray& text)
{
    for (int i = 0; i < int(std::size(kIpModes)); ++i) {
        if (text == kIpModes[i])
            return CHOIDev::IPMode(i);
    }
    return CHOIDev::E_IM_AUTOIP;
}
