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
