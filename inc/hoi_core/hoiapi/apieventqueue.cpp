#include "apieventqueue.h"

#include <chrono>

void CApiEventQueue::Push(const std::string& strEvent)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed)
            return;
        if (int(m_events.size()) >= m_nBacklog) {
            m_events.pop_front();
            ++m_nDropped;
        }
        m_events.push_back(strEvent);
    }
    m_cond.notify_one();
}

void CApiEventQueue::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
        m_events.clear();
    }
    m_cond.notify_all();
}

std::vector<std::string> CApiEventQueue::Take(int nTimeoutMs, bool& bClosed)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                    [this] { return m_bClosed || !m_events.empty(); });
    bClosed = m_bClosed;
    std::vector<std::string> events;
    if (m_bClosed)
        return events;
    if (m_nDropped > 0) {
        events.push_back("event: dropped\ndata: {\"count\":" + std::to_string(m_nDropped) + "}\n\n");
        m_nDropped = 0;
    }
    events.insert(events.end(), m_events.begin(), m_events.end());
    m_events.clear();
    return events;
}
