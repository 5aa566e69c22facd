#include "apieventring.h"

#include <cstddef>

const std::string& CApiEventRing::Append(const std::string& strType, const std::string& strJson)
{
    if (m_events.size() >= m_nCapacity)
        m_events.pop_front();
    const unsigned long long nId = m_nNextId++;
    m_events.emplace_back(nId, Frame(strType, nId, strJson));
    return m_events.back().second;
}

bool CApiEventRing::EventsAfter(unsigned long long nId, std::vector<std::string>& events) const
{
    const unsigned long long nOldest = m_events.empty() ? m_nNextId : m_events.front().first;
    if (nId > LastId() || nId + 1 < nOldest)
        return false;
    events.clear();
    for (auto it = m_events.begin() + std::ptrdiff_t(nId + 1 - nOldest); it != m_events.end(); ++it)
        events.push_back(it->second);
    return true;
}

std::string CApiEventRing::Frame(const std::string& strType, unsigned long long nId,
                                 const std::string& strJson)
{
    return "event: " + strType + "\nid: " + std::to_string(nId) + "\ndata: " + strJson + "\n\n";
}
