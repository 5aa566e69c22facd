#include "clifilecommands.h"

#include "hoidev/logfolder.h"
#include "hoidev/projectbackups.h"
#include "hoiprod/hoiglobal.h"

#include <QDateTime>
#include <QFile>

namespace {
// The stamp every log line begins with.
const char* const kStampFormat = "yyyy-MM-dd hh:mm:ss";

// The stamp of the first moment strTime names, empty when it names none.
QString SinceStamp(const QString& strTime)
{
    for (const char* szFormat :
         {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm"}) {
        const QDateTime time = QDateTime::fromString(strTime, szFormat);
        if (time.isValid())
            return time.toString(kStampFormat);
    }
    const QDate date = QDate::fromString(strTime, "yyyy-MM-dd");
    if (date.isValid())
        return QDateTime(date, QTime(0, 0)).toString(kStampFormat);
    for (const char* szFormat : {"hh:mm:ss", "hh:mm"}) {
        const QTime time = QTime::fromString(strTime, szFormat);
        if (time.isValid())
            return QDateTime(QDate::currentDate(), time).toString(kStampFormat);
    }
    return QString();
}
} // namespace

CCliFileCommands::CCliFileCommands() : m_out(stdout), m_err(stderr) {}

int CCliFileCommands::PrintLog(const QString& strSince, const QString& strGrep)
{
    const QString strStamp = strSince.isEmpty() ? QString() : SinceStamp(strSince);
    if (!strSince.isEmpty() && strStamp.isEmpty()) {
        m_err << "hoi-cli: --since takes YYYY-MM-DD, YYYY-MM-DD hh:mm[:ss] or hh:mm[:ss], not '"
              << EscapeControlChars(strSince) << "'." << Qt::endl;
        return 2;
    }
    const QDate firstDay = QDate::fromString(strStamp.left(10), "yyyy-MM-dd");
    for (const CLogFolder::T_File& file : CLogFolder(CLogFolder::DefaultPath()).Files()) {
        if (!firstDay.isValid() || file.date >= firstDay)
            PrintFile(file.strPath, strStamp, strGrep);
    }
    m_out.flush();
    return 0;
}

void CCliFileCommands::PrintFile(const QString& strPath, const QString& strSince, const QString& strGrep)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_err << "hoi-cli: cannot read " << strPath << "." << Qt::endl;
        return;
    }
    while (!file.atEnd()) {
        QString strLine = QString::fromUtf8(file.readLine());
        if (strLine.endsWith('\n'))
            strLine.chop(1);
        if (strLine.left(19) >= strSince && strLine.contains(strGrep))
            PrintLine(strLine);
    }
}

int CCliFileCommands::PrintBackups()
{
    const CProjectBackups backups(CProjectBackups::DefaultPath());
    const QVector<CProjectBackups::T_Backup> vecBackups = backups.List();
    if (vecBackups.isEmpty())
        PrintLine("No backups in " + backups.Path() + ".");
    for (const CProjectBackups::T_Backup& backup : vecBackups) {
        PrintLine(
            QString("%1  %2 bytes  %3")
                .arg(backup.time.toString(kStampFormat), QString::number(backup.nBytes), backup.strPath));
    }
    m_out.flush();
    return 0;
}

// A log file may have been edited by hand: what it holds is shown escaped, as every line hoi-cli prints.
void CCliFileCommands::PrintLine(const QString& strLine)
{
    m_out << EscapeControlChars(strLine) << '\n';
}
