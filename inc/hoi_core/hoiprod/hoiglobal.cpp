#include "hoiglobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
const char* const kDataFolderName = "DUDUdidaVU";
const char* const kOldDataFolderName = "RIROzezoDA";
const char* const kProjectFileName = "project.hoi";

// Needs a living QCoreApplication, since Qt cannot tell the executable's folder without one.
QString AppFilePath(const char* szName)
{
    return QCoreApplication::applicationDirPath() + "/" + szName;
}
} // namespace

bool GetDataFolder(QString& strPath, bool bCreate)
{
    // The path is filled in whatever the result, and ends in a slash so that callers can append a
    // file name directly. Without bCreate the disk is not touched and the result is true.
    strPath = QDir::homePath() + "/" + kDataFolderName + "/";
    return !bCreate || QDir().mkpath(strPath);
}

QString GetProjectFilePath()
{
    QString strFolder;
    // The folder has to exist before the copy below, because QFile::copy does not create missing
    // folders.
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

bool WriteFileAtomically(const QString& strPath, const QByteArray& data)
{
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A full disk can shorten a write without any error being reported (buffered writes of Qt 5 take a
    // short write for a complete one), so what reached the disk is measured before the old file goes.
    if (file.write(data) != data.size() || !file.flush() || file.size() != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
    // Two to 80 characters, none of them one that Windows forbids in file names and no round
    // bracket. "Room 1" matches, "A" is too short and "A/B" has a slash.
    return QRegExp("^[^\\\\/:*?\"<>|()]{2,80}$", Qt::CaseSensitive);
}

bool IsPlainName(const QString& strText)
{
    // Compares against ASCII ranges, so accented letters and other scripts fail. Empty text
    // passes, as there is no character to object to.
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
// The length of the UTF-8 sequence that starts at nPos when it is complete and well formed, else 0.
int Utf8SequenceAt(const QByteArray& data, int nPos)
{
    const uchar c = uchar(data.at(nPos));
    const int nLength = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
    if (nLength == 0 || nPos + nLength > data.size())
        return 0;
    for (int i = 1; i < nLength; ++i) {
        if ((uchar(data.at(nPos + i)) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms and surrogates decode to the replacement character, unless that is what they are.
    const QByteArray sequence = data.mid(nPos, nLength);
    const bool bReplaced = QString::fromUtf8(sequence).contains(QChar::ReplacementCharacter);
    return bReplaced && sequence != QByteArray("\xef\xbf\xbd") ? 0 : nLength;
}
} // namespace

QString TextOfBytes(const QByteArray& data)
{
    // Nearly every reply is clean UTF-8: only the others are taken apart.
    const QString strText = QString::fromUtf8(data);
    if (!strText.contains(QChar::ReplacementCharacter))
        return strText;
    QString strOut;
    strOut.reserve(data.size() * 2);
    for (int nPos = 0; nPos < data.size();) {
        const int nLength = Utf8SequenceAt(data, nPos);
        if (nLength == 0) {
            strOut += HexEscape(uchar(data.at(nPos)));
            ++nPos;
        } else {
            strOut += QString::fromUtf8(data.constData() + nPos, nLength);
            nPos += nLength;
        }
    }
    return strOut;
}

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
    // Empty text ends up here too, which is how a missing XML attribute gets its default.
    return bDefault;
}

namespace {
constexpr int kReservedOpenFiles = 128;
} // namespace

int OpenFileLimit()
{
#ifdef Q_OS_UNIX
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
        return limit.rlim_cur == RLIM_INFINITY ? INT_MAX : int(qMin<rlim_t>(limit.rlim_cur, INT_MAX));
#endif
    return INT_MAX;
}

int DeviceConnectionLimit()
{
    return qMax(0, OpenFileLimit() - kReservedOpenFiles);
}

void PrepareOpenFiles()
{
#ifdef Q_OS_UNIX
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // A descriptor at the top of the range grows the table once; the table never shrinks. F_DUPFD takes
    // the lowest free number from there, so no descriptor the program was started with is touched.
    const int nTop = qMin(OpenFileLimit(), kReservedDescriptors) - 1;
    const int nFile = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nFile < 0)
        return;
    const int nHigh = ::fcntl(nFile, F_DUPFD_CLOEXEC, nTop);
    if (nHigh >= 0)
        ::close(nHigh);
    ::close(nFile);
#endif
}
