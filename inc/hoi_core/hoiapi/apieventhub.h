#pragma once

#include "hoiapi/apieventqueue.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// Hands every event of the control API to each stream client's queue. Publish runs on the event-loop
// thread; clients come and go on the server's threads.
class CApiEventHub
{
public:
    explicit CApiEventHub(int nBacklog) : m_nBacklog(nBacklog) {}

    std::shared_ptr<CApiEventQueue> Subscribe();
    void Unsubscribe(const std::shared_ptr<CApiEventQueue>& pQueue);
    int SubscriberCount();
    // One Server-Sent Event: its type, a running id, and the object as one line of JSON.
    void Publish(const QString& strType, const QJsonObject& data);
    // Ends every stream (the server stops).
    void CloseAll();

private:
    const int m_nBacklog;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CApiEventQueue>> m_queues;
    unsigned long long m_nNextId = 1;
};
