#pragma once

#include <QString>

// A bearer token kept in a file of its own, such as the service's /etc/hoi-console/api-token, so that it
// never appears on a command line, where every user of the machine can read it. The token is the file's
// first line without the white space around it.
class CApiTokenFile
{
public:
    // The longest file taken: a token is a line, and a mistaken path must not be read whole.
    static constexpr int kMaxFileBytes = 4096;

    // False, with the reason for the user in strError (never the token), when the file cannot be read,
    // is no regular file, can be read by every user of the machine or holds no token.
    static bool Read(const QString& strPath, QString& strToken, QString& strError);
};
