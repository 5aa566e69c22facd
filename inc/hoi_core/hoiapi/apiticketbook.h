#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

// One-time tickets that stand in for the bearer token on the event stream, for clients that cannot send
// headers (a browser's EventSource): issued to a client that showed the token, valid for a short time,
// and gone at their first use. Used from every server thread at once.
class CApiTicketBook
{
public:
    static constexpr int kLifetimeMs = 30000;
    // Random bytes of a ticket: 128 bits, beyond guessing within its lifetime.
    static constexpr int kTicketBytes = 16;
    // Tickets not used yet that are kept; beyond that the oldest goes, so that asking for tickets without
    // end costs no memory.
    static constexpr size_t kMaxOutstanding = 64;

    // A new ticket, as text that needs no encoding in a URL.
    std::string Issue();
    // Whether the ticket was issued, has not expired and was not used; it cannot be used again.
    bool Redeem(const std::string& strTicket);
    int LifetimeMs() const { return m_nLifetimeMs; }
    // Test seam: how long a ticket is valid.
    void SetLifetimeMs(int nMs) { m_nLifetimeMs = nMs; }

private:
    using Clock = std::chrono::steady_clock;

    static QByteArray KeyOf(const std::string& strTicket);
    void DropExpired(Clock::time_point now);

    std::atomic<int> m_nLifetimeMs{kLifetimeMs};
    std::mutex m_mutex;
    // By a hash of the ticket, so that the time a look-up takes says nothing about how much of a guess
    // was right; with its expiry.
    std::map<QByteArray, Clock::time_point> m_mapExpiry;
};
