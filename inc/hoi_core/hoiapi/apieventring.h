#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

// The numbering of the event stream and its last events, kept so that a client that comes back after a
// break (its Last-Event-ID) is sent what it missed. Ids rise by one from a first id the owner picks; an id
// outside what is kept cannot be resumed from. Not thread-safe: its owner locks.
class CApiEventRing
{
public:
    CApiEventRing(size_t nCapacity, unsigned long long nFirstId) : m_nCapacity(nCapacity), m_nNextId(nFirstId)
    {
    }

    // Numbers the event, keeps it (the oldest kept goes beyond the capacity) and returns it framed.
    const std::string& Append(const std::string& strType, const std::string& strJson);
    // The id of the last event numbered (the one before the first id while there is none).
    unsigned long long LastId() const { return m_nNextId - 1; }
    // The framed events after nId, oldest first; false when they are not all kept any more, or nId is
    // newer than any given.
    bool EventsAfter(unsigned long long nId, std::vector<std::string>& events) const;
    // One Server-Sent Event: its type, its id, and the data as one line.
    static std::string Frame(const std::string& strType, unsigned long long nId, const std::string& strJson);

private:
    const size_t m_nCapacity;
    unsigned long long m_nNextId;
    // Each event with its id, oldest first.
    std::deque<std::pair<unsigned long long, std::string>> m_events;
};
