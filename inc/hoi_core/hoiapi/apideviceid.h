#pragma once

#include <QString>

class CHOIDev;
class CHOIDevMgr;

// The control API names a device by an id that stays the same for the same physical device: its host
// name without the interface suffix the online check adds to the first interface of a multi-interface
// encoder (":1"), so the project file's host names give the same ids at every start, before and after
// a search. Further interfaces keep their ":N". Read on the event-loop thread only.
namespace ApiDeviceId {
QString Of(const CHOIDev& dev);
// The device with the id, else with the host name, else with the alias; null for none.
CHOIDev* Find(const CHOIDevMgr& devMgr, const QString& strKey);
} // namespace ApiDeviceId
