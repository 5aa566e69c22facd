#pragma once

#include <QObject>

class CApiEventHub;
class CApiOperations;
class CHOIDevMgr;

// Tells the event stream what the room shows as the core learns it: a "route" event for each changed
// entry of the routing model, an "active" event when a scene's flag changes, a "drift" event when a
// check ends. A scene's flag follows the routes of its last devices, which its apply reports before its
// status: the flag is told after the status, as a client expects it. Event-loop thread.
class CApiLiveEvents : public QObject
{
    Q_OBJECT

public:
    CApiLiveEvents(CHOIDevMgr& devMgr, CApiEventHub& hub, const CApiOperations& operations,
                   QObject* pParent = nullptr);

private:
    CHOIDevMgr& m_devMgr;
    CApiEventHub& m_hub;
    const CApiOperations& m_operations;
};
