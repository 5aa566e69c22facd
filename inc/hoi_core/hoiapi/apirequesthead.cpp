#include "apirequesthead.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace {
const char kLineEnd[] = "\r\n";
const char kHeadEnd[] = "\r\n\r\n";
// Longest length a request may declare before its digits are no longer read: far beyond any body the
// server takes, and far from an overflow.
constexpr size_t kMaxLengthDigits = 18;

// The characters of a method or a header name.
bool IsTokenChar(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const std::string& strText)
{
    return !strText.empty() && std::all_of(strText.begin(), strText.end(), [](char c) {
        return c != '\0' && IsTokenChar(static_cast<unsigned char>(c));
    });
}

// Field values may hold any visible character, spaces and tabs; no other control character.
bool IsFieldValue(const std::string& strText)
{
    return std::none_of(strText.begin(), strText.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

std::string Trimmed(const std::string& strText)
{
    const size_t nFirst = strText.find_first_not_of(" \t");
    if (nFirst == std::string::npos)
        return std::string();
    return strText.substr(nFirst, strText.find_last_not_of(" \t") - nFirst + 1);
}

std::string Lower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return strText;
}
} // namespace

size_t CApiRequestHead::HeadSize(const std::string& strBuffer, size_t nFrom)
{
    const size_t nEnd = strBuffer.find(kHeadEnd, nFrom < 3 ? 0 : nFrom - 3);
    return nEnd == std::string::npos ? 0 : nEnd + std::strlen(kHeadEnd);
}

int CApiRequestHead::Parse(const std::string& strHead)
{
    if (strHead.size() > kMaxHeadBytes)
        return Refuse(431, "the request head is too large");
    size_t nStart = 0;
    size_t nEnd = strHead.find(kLineEnd);
    if (int nStatus = ParseRequestLine(strHead.substr(0, nEnd)))
        return nStatus;
    for (int nLines = 0;; ++nLines) {
        nStart = nEnd + std::strlen(kLineEnd);
        nEnd = strHead.find(kLineEnd, nStart);
        if (nEnd == std::string::npos || nEnd == nStart)
            break;
        if (nLines == kMaxHeaderLines)
            return Refuse(431, "the request has too many header lines");
        if (int nStatus = ParseHeaderLine(strHead.substr(nStart, nEnd - nStart)))
            return nStatus;
    }
    return CheckFraming();
}

int CApiRequestHead::ParseRequestLine(const std::string& strLine)
{
    const size_t nFirst = strLine.find(' ');
    const size_t nSecond = nFirst == std::string::npos ? nFirst : strLine.find(' ', nFirst + 1);
    if (nSecond == std::string::npos || strLine.find(' ', nSecond + 1) != std::string::npos)
        return Refuse(400, "bad request line");
    m_strMethod = strLine.substr(0, nFirst);
    m_strTarget = strLine.substr(nFirst + 1, nSecond - nFirst - 1);
    m_strVersion = strLine.substr(nSecond + 1);
    if (!IsToken(m_strMethod) || m_strTarget.empty() || !IsFieldValue(m_strTarget) ||
        m_strTarget.find('\t') != std::string::npos)
        return Refuse(400, "bad request line");
    if (m_strTarget.size() > kMaxTargetBytes)
        return Refuse(414, "request target too long");
    if (m_strVersion != "HTTP/1.1" && m_strVersion != "HTTP/1.0")
        return Refuse(m_strVersion.rfind("HTTP/", 0) == 0 ? 505 : 400,
                      "only HTTP/1.1 and HTTP/1.0 are served");
    return 0;
}

// "name: value", the name right before its colon; a line that continues the one before is refused.
int CApiRequestHead::ParseHeaderLine(const std::string& strLine)
{
    const size_t nColon = strLine.find(':');
    if (nColon == std::string::npos || !IsToken(strLine.substr(0, nColon)))
        return Refuse(400, "malformed header line");
    const std::string strValue = Trimmed(strLine.substr(nColon + 1));
    if (!IsFieldValue(strValue))
        return Refuse(400, "malformed header line");
    m_headers.emplace_back(Lower(strLine.substr(0, nColon)), strValue);
    return 0;
}

// One way to tell where the body ends, or none: a request that two readers could frame differently
// is not served.
int CApiRequestHead::CheckFraming()
{
    const auto count = [this](const char* szName) {
        return std::count_if(m_headers.begin(), m_headers.end(),
                             [szName](const auto& header) { return header.first == szName; });
    };
    if (count("content-length") > 1 || count("transfer-encoding") > 1 || count("host") > 1)
        return Refuse(400, "duplicate Content-Length, Transfer-Encoding or Host");
    if (m_strVersion == "HTTP/1.1" && !HasHeader("host"))
        return Refuse(400, "the request has no Host");
    if (HasHeader("content-length")) {
        const std::string strLength = Header("content-length");
        if (strLength.empty() || !std::all_of(strLength.begin(), strLength.end(), ::isdigit))
            return Refuse(400, "invalid Content-Length");
        m_nContentLength = strLength.size() > kMaxLengthDigits ? std::numeric_limits<long long>::max()
                                                               : std::stoll(strLength);
    }
    if (HasHeader("transfer-encoding")) {
        if (Lower(Header("transfer-encoding")) != "chunked" || HasHeader("content-length"))
            return Refuse(400, "only a chunked body without Content-Length is taken");
        m_bChunked = true;
    }
    if ((m_strMethod == "GET" || m_strMethod == "HEAD") && (m_bChunked || m_nContentLength > 0))
        return Refuse(400, "a GET or HEAD request has no body");
    return 0;
}

int CApiRequestHead::Refuse(int nStatus, const char* szWhy)
{
    m_strError = szWhy;
    return nStatus;
}

std::string CApiRequestHead::Header(const std::string& strLowerName) const
{
    const auto it = Find(strLowerName);
    return it == m_headers.end() ? std::string() : it->second;
}

bool CApiRequestHead::HasHeader(const std::string& strLowerName) const
{
    return Find(strLowerName) != m_headers.end();
}

CApiRequestHead::Headers::const_iterator CApiRequestHead::Find(const std::string& strLowerName) const
{
    return std::find_if(m_headers.begin(), m_headers.end(),
                        [&strLowerName](const auto& header) { return header.first == strLowerName; });
}
