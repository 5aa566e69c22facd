#pragma once

#include <QString>
#include <QStringList>

// The settings file app.ini beside the executable (read-only for the program). A missing file or key
// gives the default.
//   appendver       boolean, default true: append the version to the main window's title
//   telnet_user     text, default "root": user name of the devices' telnet login
//   telnet_password text, default empty: password of the devices' telnet login
//   api_listen      text, default empty: "ADDR:PORT" the console serves its control API on (none when empty)
//   api_token       text, default empty: the bearer token every API request must carry (a secret)
//   api_allowed_hosts    list, default empty: further names a request to the API may give as its Host
//   api_allowed_origins  list, default empty: the web origins whose pages may call the API
//   log_traffic     boolean, default false: the device traffic lines go to the log files as well
class CAppSettings
{
public:
    CAppSettings();
    explicit CAppSettings(const QString& strFile);

    // The program's own app.ini, read the first time it is asked for: every device channel takes its
    // login from it, and reading the file for each of hundreds of channels would stall the program.
    static const CAppSettings& Shared();
    // Test seam: reads the program's app.ini again, for the channels made from now on.
    static void ReloadShared();

    bool AppendVersion() const { return m_bAppendVersion; }
    QString TelnetUser() const { return m_strTelnetUser; }
    QString TelnetPassword() const { return m_strTelnetPassword; }
    QString ApiListen() const { return m_strApiListen; }
    QString ApiToken() const { return m_strApiToken; }
    // Whether the file's api_token went on after an unquoted ';', which the reader takes for a comment.
    bool IsApiTokenCut() const { return m_bApiTokenCut; }
    QStringList ApiAllowedHosts() const { return m_listApiAllowedHosts; }
    QStringList ApiAllowedOrigins() const { return m_listApiAllowedOrigins; }
    bool LogTraffic() const { return m_bLogTraffic; }

    const QString& FilePath() const { return m_strFile; }
    // The file is there but this user may not read it (every key then has its default); why, for the user.
    bool IsUnreadable() const { return !m_strReadError.isEmpty(); }
    const QString& ReadError() const { return m_strReadError; }
    // The file holds a telnet password or an API token and every user of the machine may read it.
    bool SecretReadableByOthers() const;

private:
    QString m_strFile;
    QString m_strReadError;
    bool m_bAppendVersion = true;
    QString m_strTelnetUser;
    QString m_strTelnetPassword;
    QString m_strApiListen;
    QString m_strApiToken;
    bool m_bApiTokenCut = false;
    QStringList m_listApiAllowedHosts;
    QStringList m_listApiAllowedOrigins;
    bool m_bLogTraffic = false;
};
