#include "apiticketbook.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

std::string CApiTicketBook::Issue()
{
    std::array<quint32, kTicketBytes / sizeof(quint32)> words = {};
    QRandomGenerator::system()->fillRange(words.data(), int(words.size()));
    const std::string strTicket =
        QByteArray(reinterpret_cast<const char*>(words.data()), kTicketBytes).toHex().toStdString();
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    DropExpired(now);
    if (m_mapExpiry.size() >= kMaxOutstanding)
        m_mapExpiry.erase(std::min_element(m_mapExpiry.begin(), m_mapExpiry.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; }));
    m_mapExpiry[KeyOf(strTicket)] = now + std::chrono::milliseconds(int(m_nLifetimeMs));
    return strTicket;
}

bool CApiTicketBook::Redeem(const std::string& strTicket)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_mapExpiry.find(KeyOf(strTicket));
    if (it == m_mapExpiry.end())
        return false;
    const bool bValid = now < it->second;
    m_mapExpiry.erase(it);
    return bValid;
}

QByteArray CApiTicketBook::KeyOf(const std::string& strTicket)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(strTicket), QCryptographicHash::Sha256);
}

void CApiTicketBook::DropExpired(Clock::time_point now)
{
    for (auto it = m_mapExpiry.begin(); it != m_mapExpiry.end();)
        it = now < it->second ? std::next(it) : m_mapExpiry.erase(it);
}
