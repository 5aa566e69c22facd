#include "apieventqueue.h"

#include <chrono>

void CApiEventQueue::Push(const std::vector<Event>& events)
{
    bool bWasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed || events.empty())
            return;
        bWasEmpty = m_events.empty();
        for (const Event& pEvent : events) {
            if (int(m_events.size()) >= m_nBacklog) {
                m_events.pop_front();
                ++m_nDropped;
            }
            m_events.push_back(pEvent);
        }
    }
    if (bWasEmpty)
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

std::string CApiEventQueue::Take(int nTimeoutMs, bool& bClosed)
{
    std::deque<Event> events;
    std::string strText;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                        [this] { return m_bClosed || !m_events.empty(); });
        bClosed = m_bClosed;
        if (m_bClosed)
            return strText;
        if (m_nDropped > 0) {
            strText = "event: dropped\ndata: {\"count\":" + std::to_string(m_nDropped) + "}\n\n";
            m_nDropped = 0;
        }
        events.swap(m_events);
    }
    // Joined outside the lock, so that the event loop's next hand-out never waits for it.
    for (const Event& pEvent : events)
        strText += *pEvent;
    return strText;
}
