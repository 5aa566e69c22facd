#include "apiaccesspolicy.h"

#include "hoiapi/apirequesthead.h"
#include "hoiapi/apiticketbook.h"

#include <algorithm>

namespace {
// Compares without an early exit, so that the time taken says nothing about how much of a guess was right.
bool EqualInConstantTime(const std::string& strA, const std::string& strB)
{
    unsigned char nDiff = strA.size() == strB.size() ? 0 : 1;
    const size_t nLen = std::max(strA.size(), strB.size());
    for (size_t i = 0; i < nLen; ++i) {
        const unsigned char a = i < strA.size() ? static_cast<unsigned char>(strA[i]) : 0;
        const unsigned char b = i < strB.size() ? static_cast<unsigned char>(strB[i]) : 0;
        nDiff |= a ^ b;
    }
    return nDiff == 0;
}

// The host of a Host header ("name", "name:port", "[v6]:port"), without brackets and port, in lower case.
QString HostPart(const std::string& strHostHeader)
{
    QString strHost = QString::fromStdString(strHostHeader).toLower();
    if (strHost.startsWith('[')) {
        const int nClose = strHost.indexOf(']');
        return nClose < 0 ? QString() : strHost.mid(1, nClose - 1);
    }
    const int nColon = strHost.lastIndexOf(':');
    return nColon < 0 ? strHost : strHost.left(nColon);
}

QStringList Normalised(const QStringList& listEntries)
{
    QStringList listResult;
    for (const QString& strEntry : listEntries) {
        QString strValue = strEntry.trimmed().toLower();
        if (strValue.startsWith('[') && strValue.endsWith(']'))
            strValue = strValue.mid(1, strValue.size() - 2);
        while (strValue.endsWith('/'))
            strValue.chop(1);
        if (!strValue.isEmpty())
            listResult << strValue;
    }
    return listResult;
}
} // namespace

void CApiAccessPolicy::SetAllowedHosts(const QStringList& listHosts)
{
    m_listAllowedHosts = Normalised(listHosts);
}

void CApiAccessPolicy::SetAllowedOrigins(const QStringList& listOrigins)
{
    m_listAllowedOrigins = Normalised(listOrigins);
}

// The host first: a rebinding page learns nothing, not even whether a token is needed.
CApiAccessPolicy::T_Verdict CApiAccessPolicy::Check(const CApiRequestHead& head,
                                                    const QString& strLocalAddress,
                                                    const std::string& strTicket) const
{
    if (!NamesThisServer(head, strLocalAddress))
        return {421, "the request names a host this server does not answer for"};
    if (head.HasHeader("origin") && !IsAllowedOrigin(head.Header("origin")))
        return {403, "requests from web pages of this origin are not allowed"};
    if (HasToken() && !HasValidToken(head) && !RedeemsTicket(strTicket))
        return {401, "a valid bearer token is required"};
    return {};
}

bool CApiAccessPolicy::RedeemsTicket(const std::string& strTicket) const
{
    return m_pTickets && !strTicket.empty() && m_pTickets->Redeem(strTicket);
}

bool CApiAccessPolicy::NamesThisServer(const CApiRequestHead& head, const QString& strLocalAddress) const
{
    return !head.HasHeader("host") || IsAllowedHost(head.Header("host"), strLocalAddress);
}

// "Bearer" in any letter case, then the token.
bool CApiAccessPolicy::HasValidToken(const CApiRequestHead& head) const
{
    const std::string strValue = head.Header("authorization");
    const size_t nSpace = strValue.find(' ');
    if (nSpace == std::string::npos)
        return false;
    const QString strScheme = QString::fromStdString(strValue.substr(0, nSpace));
    const size_t nToken = strValue.find_first_not_of(' ', nSpace);
    const std::string strToken = nToken == std::string::npos ? std::string() : strValue.substr(nToken);
    const bool bTokenMatches = EqualInConstantTime(strToken, m_strToken);
    return bTokenMatches && strScheme.compare("bearer", Qt::CaseInsensitive) == 0;
}

// A request names this server by one of its addresses, by localhost, or by a name the settings allow;
// any other name is one the client's resolver gave for something else.
bool CApiAccessPolicy::IsAllowedHost(const std::string& strHostHeader, const QString& strLocalAddress) const
{
    const QString strHost = HostPart(strHostHeader);
    if (strHost == "localhost" || m_listAllowedHosts.contains(strHost))
        return true;
    const QHostAddress address(strHost);
    if (address.isNull())
        return false;
    return address.isLoopback() || address == m_listenAddress || address == QHostAddress(strLocalAddress);
}

bool CApiAccessPolicy::IsAllowedOrigin(const std::string& strOrigin) const
{
    const QString strNormalised = Normalised({QString::fromStdString(strOrigin)}).value(0);
    return !strNormalised.isEmpty() && m_listAllowedOrigins.contains(strNormalised);
}
