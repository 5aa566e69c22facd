#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The events one stream client has not been sent yet: filled on the event-loop thread, drained by the
// server thread that serves the client. The backlog is bounded, so a client that does not keep up loses
// its oldest events (and is told how many) instead of holding memory, and pushing never waits for it.
// Every client's queue shares the one copy of each event.
class CApiEventQueue
{
public:
    using Event = std::shared_ptr<const std::string>;

    explicit CApiEventQueue(int nBacklog) : m_nBacklog(nBacklog) {}

    // The events of one hand-out, in order. Only a client that waits for its first event is woken: one
    // that has some to take takes these with them.
    void Push(const std::vector<Event>& events);
    // Wakes the client's thread for good: the stream ends.
    void Close();
    // Waits up to nTimeoutMs for events and takes them all as one text, a notice of dropped events
    // first. Empty when none came in time or the queue is closed (bClosed tells which).
    std::string Take(int nTimeoutMs, bool& bClosed);

private:
    const int m_nBacklog;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<Event> m_events;
    long long m_nDropped = 0;
    bool m_bClosed = false;
};
