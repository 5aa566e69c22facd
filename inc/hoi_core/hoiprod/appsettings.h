#pragma once

#include <QSettings>
#include <QString>

// The settings file app.ini beside the executable (read-only for the program). A missing file or key
// gives the default.
//   appendver       boolean, default true: append the version to the main window's title
//   telnet_user     text, default "root": user name of the devices' telnet login
//   telnet_password text, default empty: password of the devices' telnet login
//   api_listen      text, default empty: "ADDR:PORT" the console serves its control API on (none when empty)
//   api_token       text, default empty: the bearer token every API request must carry (a secret)
class CAppSettings
{
public:
    CAppSettings();
    explicit CAppSettings(const QString& strFile);

    bool AppendVersion() const;
    QString TelnetUser() const;
    QString TelnetPassword() const;
    QString ApiListen() const;
    QString ApiToken() const;

private:
    QSettings m_settings;
};
