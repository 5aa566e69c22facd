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
    // Ends every stream (the server stops).
    void CloseAll();

private:
    std::vector<std::string> Replay(const std::string& strLastEventId) const;

    const int m_nBacklog;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CApiEventQueue>> m_queues;
    CApiEventRing m_ring;
    bool m_bRecording = false;
};
