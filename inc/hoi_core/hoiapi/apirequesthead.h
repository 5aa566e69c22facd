#pragma once

#include <string>
#include <utility>
#include <vector>

// The head of one HTTP/1.x request, read and checked strictly before anything else looks at the request:
// a request line, at most a fixed number of "name: value" lines in a head of bounded size, at most one
// valid length and no body on GET or HEAD. Whatever does not fit is refused whole, so that no two readers
// of the same bytes can see different requests in them.
class CApiRequestHead
{
public:
    static constexpr size_t kMaxHeadBytes = 16 * 1024;
    static constexpr int kMaxHeaderLines = 100;
    static constexpr size_t kMaxTargetBytes = 8 * 1024;

    // The size of the head at the start of strBuffer (up to and including its empty line); 0 while the
    // head is not complete. nFrom: how much of the buffer was searched before.
    static size_t HeadSize(const std::string& strBuffer, size_t nFrom = 0);

    // Reads a complete head; 0 when it is sound, else the status it is refused with (Error() says why).
    int Parse(const std::string& strHead);
    const std::string& Error() const { return m_strError; }

    const std::string& Method() const { return m_strMethod; }
    const std::string& Target() const { return m_strTarget; }
    // The value of the first header of that name (in lower case), or empty.
    std::string Header(const std::string& strLowerName) const;
    bool HasHeader(const std::string& strLowerName) const;
    // The declared body length; -1 when none was declared (a chunked body, or none at all).
    long long ContentLength() const { return m_nContentLength; }
    bool IsChunked() const { return m_bChunked; }

private:
    // Names in lower case, values without the white space around them.
    using Headers = std::vector<std::pair<std::string, std::string>>;

    Headers::const_iterator Find(const std::string& strLowerName) const;
    int ParseRequestLine(const std::string& strLine);
    int ParseHeaderLine(const std::string& strLine);
    int CheckFraming();
    int Refuse(int nStatus, const char* szWhy);

    std::string m_strMethod;
    std::string m_strTarget;
    std::string m_strVersion;
    Headers m_headers;
    long long m_nContentLength = -1;
    bool m_bChunked = false;
    std::string m_strError;
};
