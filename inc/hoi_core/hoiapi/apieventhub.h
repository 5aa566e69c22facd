#pragma once

#include "hoiapi/apieventqueue.h"
#include "hoiapi/apieventring.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Hands every event of the control API to each stream client's queue, and keeps the last ones for clients
// that come back. Publish runs on the event-loop thread; clients come and go on the server's threads.
//
// Each run of the server numbers its events from a random start, so that an id a client kept from an
// earlier run is not taken for one of this run's.
//
// Published events are handed to the clients' queues together, once per turn of the event loop when the
// owner asks for it (SetFlushRequest): an apply publishes thousands of lines, and handing out each one
// to every client on its own would wake every client's thread for each.
class CApiEventHub
{
public:
    CApiEventHub(int nBacklog, int nKept);

    // A new client's queue of every event published from now on. With a Last-Event-ID (strLastEventId not
    // empty), replay gets the events after it, none missing before the queue's first, or one "reset" event
    // when they are not all kept (or the id is not one of this run's). The replay is the client's to send
    // first, apart from the queue, so that it never crowds live events out of the queue's backlog.
    std::shared_ptr<CApiEventQueue> Subscribe(const std::string& strLastEventId,
                                              std::vector<std::string>& replay);
    void Unsubscribe(const std::shared_ptr<CApiEventQueue>& pQueue);
    // Whether a client has come: from then on every event is to be published, so that a client that comes
    // back finds what it missed. Before, nobody could have missed one, and events need not be formatted.
    bool IsRecording();
    // One Server-Sent Event: its type, a running id, and the object as one line of JSON.
    void Publish(const QString& strType, const QJsonObject& data);
    // Called on the publishing thread when an event waits to be handed out; the owner then calls Flush
    // soon. Without one, every event is handed out as it is published.
    void SetFlushRequest(std::function<void()> fnRequest) { m_fnFlushRequest = std::move(fnRequest); }
    // Hands the events published since the last hand-out to every client's queue.
    void Flush();
    // Ends every stream (the server stops).
    void CloseAll();

private:
    std::vector<std::string> Replay(const std::string& strLastEventId) const;
    void FlushLocked();

    const int m_nBacklog;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CApiEventQueue>> m_queues;
    CApiEventRing m_ring;
    bool m_bRecording = false;
    // Published, not yet handed out.
    std::vector<CApiEventQueue::Event> m_vecPending;
    std::function<void()> m_fnFlushRequest;
};
