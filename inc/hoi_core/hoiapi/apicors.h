#pragma once

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

class CApiAccessPolicy;
class CApiRequestHead;

// What a browser needs before it lets a page of an allowed origin read the API's answers (cross-origin
// resource sharing): the page's origin echoed on every answer to it, and the answer to the preflight the
// browser sends before a request with a token or a JSON body. Pages of other origins get none of it; the
// access policy refuses their requests.
class CApiCors
{
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static constexpr int kMaxAgeS = 600;

    explicit CApiCors(const CApiAccessPolicy& policy) : m_policy(policy) {}

    // The headers every answer to a request with this Origin header carries: none without one, or for an
    // origin not allowed.
    Headers ForOrigin(const std::string& strOrigin) const;
    // Whether the head is the preflight of a page of an allowed origin.
    bool IsPreflight(const CApiRequestHead& head) const;
    // Besides ForOrigin's: the answer to a preflight for a path that takes listMethods.
    static Headers ForPreflight(const QStringList& listMethods);
    // As header lines, each ending in CRLF.
    static std::string Lines(const Headers& headers);

private:
    const CApiAccessPolicy& m_policy;
};
