#include "apicors.h"

#include "hoiapi/apiaccesspolicy.h"
#include "hoiapi/apirequesthead.h"

CApiCors::Headers CApiCors::ForOrigin(const std::string& strOrigin) const
{
    if (strOrigin.empty() || !m_policy.IsAllowedOrigin(strOrigin))
        return {};
    // The answer differs by origin: a cache must not hand one page's answer to another.
    return {{"Access-Control-Allow-Origin", strOrigin},
            {"Vary", "Origin"},
            {"Access-Control-Expose-Headers", "Retry-After"}};
}

bool CApiCors::IsPreflight(const CApiRequestHead& head) const
{
    return head.Method() == "OPTIONS" && head.HasHeader("access-control-request-method") &&
           !ForOrigin(head.Header("origin")).empty();
}

CApiCors::Headers CApiCors::ForPreflight(const QStringList& listMethods)
{
    return {{"Access-Control-Allow-Methods", listMethods.join(", ").toStdString()},
            {"Access-Control-Allow-Headers", "Authorization, Content-Type, Last-Event-ID"},
            {"Access-Control-Max-Age", std::to_string(kMaxAgeS)}};
}

std::string CApiCors::Lines(const Headers& headers)
{
    std::string strLines;
    for (const auto& header : headers)
        strLines += header.first + ": " + header.second + "\r\n";
    return strLines;
}
