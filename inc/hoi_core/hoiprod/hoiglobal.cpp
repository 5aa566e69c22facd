#include "hoiglobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {
const char* const kDataFolderName = "DUDUdidaVU";
const char* const kOldDataFolderName = "RIROzezoDA";
const char* const kProjectFileName = "project.hoi";

QString AppFilePath(const char* szName)
{
    return QCoreApplication::applicationDirPath() + "/" + szName;
}
} // namespace

bool GetDataFolder(QString& strPath, bool bCreate)
{
    strPath = QDir::homePath() + "/" + kDataFolderName + "/";
    return !bCreate || QDir().mkpath(strPath);
}

QString GetProjectFilePath()
{
    QString strFolder;
    GetDataFolder(strFolder, true);
    const QString strPath = strFolder + kProjectFileName;
    if (!QFile::exists(strPath)) {
        // A project kept under the older folder is taken over once; the older file stays as it is.
        const QString strOld = GetOldProjectFilePath();
        if (QFile::exists(strOld))
            QFile::copy(strOld, strPath);
    }
    return strPath;
}

QString GetWindowStateFilePath()
{
    QString strFolder;
    GetDataFolder(strFolder, false);
    return strFolder + "window.ini";
}

QString GetOldProjectFilePath()
{
    return QDir::homePath() + "/" + kOldDataFolderName + "/" + kProjectFileName;
}

QString GetConfigFilePath()
{
    return AppFilePath("config.xml");
}

QString GetHdcpFilePath()
{
    return AppFilePath("hdcp.xml");
}

QString GetAppIniFilePath()
{
    return AppFilePath("app.ini");
}

QString GetIrCodeDbFilePath()
{
    return AppFilePath("ZorvikControlTable.db");
}

QRegExp GetNameRegExp()
{
    return QRegExp("^[^\\\\/:*?\"<>|()]{2,80}$", Qt::CaseSensitive);
}

bool IsPlainName(const QString& strText)
{
    return std::all_of(strText.cbegin(), strText.cend(), [](QChar ch) {
        const ushort c = ch.unicode();
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == ':';
    });
}

namespace {
// The marks, embeddings, overrides and isolates of bidirectional text: invisible, they reorder what is
// shown after them, so that a name could display reversed or put the rest of its line out of order.
bool IsBidiControl(ushort c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool IsControlChar(QChar ch)
{
    const ushort c = ch.unicode();
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || IsBidiControl(c);
}

// \xhh for the C0 and C1 controls, \uhhhh beyond them.
QString HexEscape(ushort c)
{
    return c <= 0xff ? QLatin1String("\\x") + QString::number(c, 16).rightJustified(2, '0')
                     : QLatin1String("\\u") + QString::number(c, 16).rightJustified(4, '0');
}
} // namespace

QString EscapeControlChars(const QString& strText)
{
    // Nearly every line has none: those are returned without a copy.
    if (std::none_of(strText.cbegin(), strText.cend(), IsControlChar))
        return strText;
    QString strOut;
    strOut.reserve(strText.size() + 8);
    for (const QChar ch : strText) {
        if (!IsControlChar(ch)) {
            strOut += ch;
            continue;
        }
        switch (ch.unicode()) {
        case '\r':
            strOut += QLatin1String("\\r");
            break;
        case '\n':
            strOut += QLatin1String("\\n");
            break;
        case '\t':
            strOut += QLatin1String("\\t");
            break;
        default:
            strOut += HexEscape(ch.unicode());
            break;
        }
    }
    return strOut;
}

bool ParseBool(const QString& strText, bool bDefault)
{
    if (strText == "1" || strText.compare("true", Qt::CaseInsensitive) == 0 ||
        strText.compare("yes", Qt::CaseInsensitive) == 0 || strText.compare("y", Qt::CaseInsensitive) == 0)
        return true;
    if (strText == "0" || strText.compare("false", Qt::CaseInsensitive) == 0 ||
        strText.compare("no", Qt::CaseInsensitive) == 0 || strText.compare("n", Qt::CaseInsensitive) == 0)
        return false;
    return bDefault;
}

void RaiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}
