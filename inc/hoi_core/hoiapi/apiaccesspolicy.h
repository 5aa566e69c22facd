#pragma once

#include <QHostAddress>
#include <QStringList>

#include <string>

class CApiRequestHead;

// Who may use the control API, judged from a request's head before anything reads its body or reaches
// the console: the host the request names (a page that rebinds its own name to this machine names
// itself), the origin of a browser page (any page may send a request here, and only the pages of the
// origins set may), and the bearer token. Set up before the server starts, then only read, from every
// server thread at once.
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

    // strLocalAddress: the address the client connected to.
    T_Verdict Check(const CApiRequestHead& head, const QString& strLocalAddress) const;
    bool HasValidToken(const CApiRequestHead& head) const;

private:
    bool IsAllowedHost(const std::string& strHostHeader, const QString& strLocalAddress) const;
    bool IsAllowedOrigin(const std::string& strOrigin) const;

    std::string m_strToken;
    QHostAddress m_listenAddress;
    QStringList m_listAllowedHosts;
    QStringList m_listAllowedOrigins;
};
