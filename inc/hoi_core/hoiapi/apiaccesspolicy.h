#pragma once

#include <QHostAddress>
#include <QStringList>

#include <string>

class CApiRequestHead;
class CApiTicketBook;

// Who may use the control API, judged from a request's head before anything reads its body or reaches
// the console: the host the request names (a page that rebinds its own name to this machine names
// itself), the origin of a browser page (any page may send a request here, and only the pages of the
// origins set may), and the bearer token, or a ticket in its place. Set up before the server starts, then
// only read, from every server thread at once.
class CApiAccessPolicy
{
public:
    struct T_Verdict
    {
        // 0: the request may go on.
        int nStatus = 0;
        QString strError;
    };

    void SetToken(const QString& strToken) { m_strToken = strToken.toStdString(); }
    bool HasToken() const { return !m_strToken.empty(); }
    void SetListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    // Host names (and addresses) a request may name besides this machine's own addresses and localhost.
    void SetAllowedHosts(const QStringList& listHosts);
    // Origins ("scheme://host[:port]") whose pages may call the API.
    void SetAllowedOrigins(const QStringList& listOrigins);
    // The tickets a request may show in place of the token.
    void SetTicketBook(CApiTicketBook* pTickets) { m_pTickets = pTickets; }

    // strLocalAddress: the address the client connected to; strTicket: the ticket the request shows where
    // one is taken (used up by this check when the request has no valid token).
    T_Verdict Check(const CApiRequestHead& head, const QString& strLocalAddress,
                    const std::string& strTicket = std::string()) const;
    bool HasValidToken(const CApiRequestHead& head) const;
    // Whether the request names this server (or names none, as HTTP/1.0 may).
    bool NamesThisServer(const CApiRequestHead& head, const QString& strLocalAddress) const;
    bool IsAllowedOrigin(const std::string& strOrigin) const;

private:
    bool RedeemsTicket(const std::string& strTicket) const;
    bool IsAllowedHost(const std::string& strHostHeader, const QString& strLocalAddress) const;

    std::string m_strToken;
    QHostAddress m_listenAddress;
    QStringList m_listAllowedHosts;
    QStringList m_listAllowedOrigins;
    CApiTicketBook* m_pTickets = nullptr;
};
