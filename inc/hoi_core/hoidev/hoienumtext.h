#pragma once

#include "hoidev/applyfailures.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"

#include <QByteArray>
#include <QString>

class CHOIVideoWall;

// The words the programs give for the core's enumerations, each worded here and nowhere else. The words a
// window shows are marked for translation in the context kEnumTextContext and pass through ShownText
// there; hoi-cli and the control API give them untranslated, so that what they print stays the same
// whatever language a window speaks.
extern const char* const kEnumTextContext;
QString ShownText(const QString& strText);

QString DevTypeText(CHOIDev::DevType eType); // "TX", "RX", "Unknown" for any other type
// The device information panel tells an encoder from everything else: "TX", else "RX".
QString DevTxOrRxText(CHOIDev::DevType eType);
QString SceneStatusText(E_SceneStatus eStatus); // "edit", "updated", "applied", "failed"
// The status as the window's status label and the API word it: "Edit", "Updated", "Applied successfully",
// "Failed to apply"; empty for a value outside the enumeration.
QString SceneStatusTitle(E_SceneStatus eStatus);
// Why a device failed: "time-out", "refused login", "unknown command", "offline", "connection lost".
QString ApplyFailReasonText(E_ApplyFailReason eReason);
QString ScheduleTypeText(int nType); // "never", "yearly", ... of E_ScheduleType, else the number
QString VideoWallModeText(const CHOIVideoWall& wall); // "multi host" or "single host"
// The device's ip_mode parameter: "autoip", "dhcp", "static"; empty for a value outside the enumeration.
// Reading it back, any other word is auto IP.
QString IpModeText(CHOIDev::IPMode eMode);
CHOIDev::IPMode IpModeFromText(const QByteArray& text);
