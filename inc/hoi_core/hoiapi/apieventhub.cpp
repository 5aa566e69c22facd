#include "apieventhub.h"

#include <QJsonDocument>

#include <algorithm>

std::shared_ptr<CApiEventQueue> CApiEventHub::Subscribe()
{
    auto pQueue = std::make_shared<CApiEventQueue>(m_nBacklog);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queues.push_back(pQueue);
    return pQueue;
}

void CApiEventHub::Unsubscribe(const std::shared_ptr<CApiEventQueue>& pQueue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queues.erase(std::remove(m_queues.begin(), m_queues.end(), pQueue), m_queues.end());
}

int CApiEventHub::SubscriberCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_queues.size());
}

void CApiEventHub::Publish(const QString& strType, const QJsonObject& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nobody listens: the event is not even formatted.
    if (m_queues.empty())
        return;
    const std::string strEvent =
        "event: " + strType.toStdString() + "\nid: " + std::to_string(m_nNextId++) +
        "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    for (const std::shared_ptr<CApiEventQueue>& pQueue : m_queues)
        pQueue->Push(strEvent);
}

void CApiEventHub::CloseAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<CApiEventQueue>& pQueue : m_queues)
        pQueue->Close();
}
