#include "apieventhub.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace {
// Ids stay below 2^53, which a JavaScript number holds exactly, for as long as any server runs.
constexpr unsigned long long kFirstIdRange = 1ULL << 40;

unsigned long long RandomFirstId()
{
    return 1 + (QRandomGenerator::system()->generate64() & (kFirstIdRange - 1));
}

// A Last-Event-ID this server may have given: decimal digits only, as many as an id can have.
bool ParseId(const std::string& strText, unsigned long long& nId)
{
    if (strText.empty() || strText.size() > 19 ||
        !std::all_of(strText.begin(), strText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    nId = std::stoull(strText);
    return true;
}
} // namespace

CApiEventHub::CApiEventHub(int nBacklog, int nKept)
    : m_nBacklog(nBacklog), m_ring(size_t(nKept), RandomFirstId())
{
}

std::shared_ptr<CApiEventQueue> CApiEventHub::Subscribe(const std::string& strLastEventId,
                                                        std::vector<std::string>& replay)
{
    auto pQueue = std::make_shared<CApiEventQueue>(m_nBacklog);
    std::lock_guard<std::mutex> lock(m_mutex);
    // What is waiting goes to the clients there are; the new one gets it in its replay.
    FlushLocked();
    m_bRecording = true;
    replay = strLastEventId.empty() ? std::vector<std::string>() : Replay(strLastEventId);
    m_queues.push_back(pQueue);
    return pQueue;
}

// The missed events, or "reset" with the last id given, so that the client's next Last-Event-ID is a
// valid one again.
std::vector<std::string> CApiEventHub::Replay(const std::string& strLastEventId) const
{
    unsigned long long nId = 0;
    std::vector<std::string> events;
    if (ParseId(strLastEventId, nId) && m_ring.EventsAfter(nId, events))
        return events;
    return {CApiEventRing::Frame("reset", m_ring.LastId(),
                                 "{\"reason\":\"the events after that id are not kept\"}")};
}

void CApiEventHub::Unsubscribe(const std::shared_ptr<CApiEventQueue>& pQueue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queues.erase(std::remove(m_queues.begin(), m_queues.end(), pQueue), m_queues.end());
}

bool CApiEventHub::IsRecording()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRecording;
}

void CApiEventHub::Publish(const QString& strType, const QJsonObject& data)
{
    const std::string strJson = QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString();
    bool bFirstWaiting = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecPending.push_back(
            std::make_shared<const std::string>(m_ring.Append(strType.toStdString(), strJson)));
        bFirstWaiting = m_vecPending.size() == 1;
        if (!m_fnFlushRequest)
            FlushLocked();
    }
    if (bFirstWaiting && m_fnFlushRequest)
        m_fnFlushRequest();
}

void CApiEventHub::Flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FlushLocked();
}

void CApiEventHub::FlushLocked()
{
    for (const std::shared_ptr<CApiEventQueue>& pQueue : m_queues)
        pQueue->Push(m_vecPending);
    m_vecPending.clear();
}

void CApiEventHub::CloseAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<CApiEventQueue>& pQueue : m_queues)
        pQueue->Close();
}
