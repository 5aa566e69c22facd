#include "appsettings.h"

#include "hoiglobal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <memory>

namespace {
std::unique_ptr<CAppSettings>& SharedSettings()
{
    static std::unique_ptr<CAppSettings> s_pSettings;
    return s_pSettings;
}

// An unquoted comma list, or one text of comma-separated entries.
QStringList ListOf(const QVariant& value)
{
    const QStringList listRaw =
        value.type() == QVariant::StringList ? value.toStringList() : value.toString().split(',');
    QStringList listEntries;
    for (const QString& strEntry : listRaw) {
        if (!strEntry.trimmed().isEmpty())
            listEntries << strEntry.trimmed();
    }
    return listEntries;
}

// The reader ends an unquoted value at ';' without a word; the raw line tells whether more followed.
bool HasCutToken(const QString& strFile)
{
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    static const QRegularExpression kTokenLine("^\\s*api_token\\s*=\\s*([^\"\\s][^;]*);\\s*\\S");
    while (!file.atEnd()) {
        if (kTokenLine.match(QString::fromUtf8(file.readLine())).hasMatch())
            return true;
    }
    return false;
}

// The framework's reader takes a file it may not open for an empty one and says nothing. No file at all
// (a link to none) is no fault: every key has its default.
QString ReadErrorOf(const QString& strFile)
{
    QFile file(strFile);
    if (!QFileInfo(strFile).isFile() || file.open(QIODevice::ReadOnly))
        return QString();
    return file.errorString();
}
} // namespace

CAppSettings::CAppSettings() : CAppSettings(GetAppIniFilePath()) {}

CAppSettings::CAppSettings(const QString& strFile) : m_strFile(strFile), m_strReadError(ReadErrorOf(strFile))
{
    QSettings settings(strFile, QSettings::IniFormat);
    // The file is edited as UTF-8 text; the framework would read it as Latin-1.
    settings.setIniCodec("UTF-8");
    // The framework's variant-to-boolean rule: only an empty text, "0" and "false" are false.
    m_bAppendVersion = settings.value("appendver", true).toBool();
    m_strTelnetUser = settings.value("telnet_user", "root").toString();
    m_strTelnetPassword = settings.value("telnet_password", QString()).toString();
    m_strApiListen = settings.value("api_listen", QString()).toString().trimmed();
    // An unquoted comma makes the framework read a list; the token is the whole text all the same, so
    // that a comma can never turn it into no token at all.
    const QVariant token = settings.value("api_token", QString());
    m_strApiToken = token.type() == QVariant::StringList ? token.toStringList().join(',') : token.toString();
    m_bApiTokenCut = HasCutToken(strFile);
    m_listApiAllowedHosts = ListOf(settings.value("api_allowed_hosts"));
    m_listApiAllowedOrigins = ListOf(settings.value("api_allowed_origins"));
    m_bLogTraffic = settings.value("log_traffic", false).toBool();
}

// The mode of the file itself, through any links to it (the installed programs' folder links to /etc).
bool CAppSettings::SecretReadableByOthers() const
{
    const bool bSecret = !m_strTelnetPassword.isEmpty() || !m_strApiToken.isEmpty();
    return bSecret && QFileInfo(m_strFile).permissions().testFlag(QFileDevice::ReadOther);
}

const CAppSettings& CAppSettings::Shared()
{
    std::unique_ptr<CAppSettings>& pSettings = SharedSettings();
    if (!pSettings)
        pSettings = std::make_unique<CAppSettings>();
    return *pSettings;
}

void CAppSettings::ReloadShared()
{
    SharedSettings() = std::make_unique<CAppSettings>();
}
