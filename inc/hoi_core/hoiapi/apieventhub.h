#pragma once

#include "hoiapi/apieventqueue.h"
#include "hoiapi/apieventring.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Hands every event of the control API to each stream client's queue, and keeps the last ones for clients
// that come back. Publish runs on the event-loop thread; clients come and go on the server's threads.
//
// Each run of the server numbers its events from a random start, so that an id a client kept from an
// earlier run is not taken for one of this run's.
class CApiEventHub
{
public:
    CApiEventHub(int nBacklog, int nKept);

    // A new client's queue. With a Last-Event-ID (strLastEventId not empty), the events after it come
    // first, or one "reset" event when they are not all kept (or the id is not one of this run's); then
    // every event published from now on, none missing between the two.
    std::shared_ptr<CApiEventQueue> Subscribe(const std::string& strLastEventId = std::string());
    void Unsubscribe(const std::shared_ptr<CApiEventQueue>& pQueue);
    int SubscriberCount();
    // Since the first client came, every event is numbered and kept; before, nobody could miss one.
    bool IsRecording();
    // One Server-Sent Event: its type, a running id, and the object as one line of JSON.
    void Publish(const QString& strType, const QJsonObject& data);
    // Ends every stream (the server stops).
    void CloseAll();

private:
    void Replay(const std::string& strLastEventId, CApiEventQueue& queue) const;

    const int m_nBacklog;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CApiEventQueue>> m_queues;
    CApiEventRing m_ring;
    bool m_bRecording = false;
};
