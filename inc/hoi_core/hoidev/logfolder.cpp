#include "logfolder.h"

#include "hoiprod/hoiglobal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

QString CLogFolder::DefaultPath()
{
    QString strFolder;
    GetDataFolder(strFolder, false);
    return strFolder + "log/";
}

QString CLogFolder::FilePath(const QDate& date, int nSeq) const
{
    const QString strSeq = nSeq > 1 ? "." + QString::number(nSeq) : QString();
    return QDir(m_strPath).filePath("hoi-" + date.toString("yyyy-MM-dd") + strSeq + ".log");
}

QVector<CLogFolder::T_File> CLogFolder::Files() const
{
    static const QRegularExpression reName("^hoi-(\\d{4}-\\d{2}-\\d{2})(?:\\.([1-9]\\d{0,5}))?\\.log$");
    QVector<T_File> vecFiles;
    for (const QFileInfo& info : QDir(m_strPath).entryInfoList({"hoi-*.log"}, QDir::Files)) {
        const QRegularExpressionMatch match = reName.match(info.fileName());
        const QDate date = QDate::fromString(match.captured(1), "yyyy-MM-dd");
        if (!match.hasMatch() || !date.isValid())
            continue;
        const int nSeq = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        vecFiles.append({info.filePath(), date, nSeq, info.size()});
    }
    std::sort(vecFiles.begin(), vecFiles.end(), [](const T_File& a, const T_File& b) {
        return a.date != b.date ? a.date < b.date : a.nSeq < b.nSeq;
    });
    return vecFiles;
}

int CLogFolder::LastSeq(const QDate& date) const
{
    int nSeq = 1;
    for (const T_File& file : Files()) {
        if (file.date == date)
            nSeq = file.nSeq;
    }
    return nSeq;
}

void CLogFolder::Prune(const QDate& today, int nDays, qint64 nMaxBytes, const QString& strKeep) const
{
    const QDate firstKept = today.addDays(1 - nDays);
    QVector<T_File> vecKept;
    qint64 nBytes = 0;
    for (const T_File& file : Files()) {
        if (file.strPath == strKeep)
            continue;
        if (file.date < firstKept) {
            QFile::remove(file.strPath);
            continue;
        }
        vecKept.append(file);
        nBytes += file.nBytes;
    }
    for (const T_File& file : qAsConst(vecKept)) {
        if (nBytes <= nMaxBytes)
            break;
        if (QFile::remove(file.strPath))
            nBytes -= file.nBytes;
    }
}
