#include "appsettings.h"

#include "hoiglobal.h"

CAppSettings::CAppSettings() : CAppSettings(GetAppIniFilePath()) {}

CAppSettings::CAppSettings(const QString& strFile) : m_settings(strFile, QSettings::IniFormat)
{
    // The file is edited as UTF-8 text; the framework would read it as Latin-1.
    m_settings.setIniCodec("UTF-8");
}

bool CAppSettings::AppendVersion() const
{
    // The framework's variant-to-boolean rule: only an empty text, "0" and "false" are false.
    return m_settings.value("appendver", true).toBool();
}

QString CAppSettings::TelnetUser() const
{
    return m_settings.value("telnet_user", "root").toString();
}

QString CAppSettings::TelnetPassword() const
{
    return m_settings.value("telnet_password", QString()).toString();
}

QString CAppSettings::ApiListen() const
{
    return m_settings.value("api_listen", QString()).toString().trimmed();
}

QString CAppSettings::ApiToken() const
{
    // An unquoted comma makes the framework read a list; the token is the whole text all the same, so
    // that a comma can never turn it into no token at all.
    const QVariant value = m_settings.value("api_token", QString());
    return value.type() == QVariant::StringList ? value.toStringList().join(',') : value.toString();
}
