#include "projectbackups.h"

#include "hoiprod/hoiglobal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {
const char* const kStampFormat = "yyyyMMdd-hhmmss";

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QString CProjectBackups::DefaultPath()
{
    QString strFolder;
    GetDataFolder(strFolder, false);
    return strFolder + "backup/";
}

bool CProjectBackups::Keep(const QByteArray& content) const
{
    const QVector<T_Backup> vecBackups = List();
    if (!vecBackups.isEmpty() && ReadAll(vecBackups.last().strPath) == content)
        return true;
    if (!QDir().mkpath(m_strPath) || !WriteFileAtomically(NewPath(), content))
        return false;
    Prune();
    return true;
}

QVector<CProjectBackups::T_Backup> CProjectBackups::List() const
{
    static const QRegularExpression reName("^project-(\\d{8}-\\d{6})(?:-([1-9]\\d{0,5}))?\\.hoi$");
    struct T_Entry
    {
        T_Backup backup;
        int nSeq;
    };
    QVector<T_Entry> vecEntries;
    for (const QFileInfo& info : QDir(m_strPath).entryInfoList({"project-*.hoi"}, QDir::Files)) {
        const QRegularExpressionMatch match = reName.match(info.fileName());
        const QDateTime time = QDateTime::fromString(match.captured(1), kStampFormat);
        if (match.hasMatch() && time.isValid())
            vecEntries.append({{info.filePath(), time, info.size()}, match.captured(2).toInt()});
    }
    std::sort(vecEntries.begin(), vecEntries.end(), [](const T_Entry& a, const T_Entry& b) {
        return a.backup.time != b.backup.time ? a.backup.time < b.backup.time : a.nSeq < b.nSeq;
    });
    QVector<T_Backup> vecBackups;
    for (const T_Entry& entry : qAsConst(vecEntries))
        vecBackups.append(entry.backup);
    return vecBackups;
}

QString CProjectBackups::NewPath() const
{
    const QString strBase =
        QDir(m_strPath).filePath("project-" + QDateTime::currentDateTime().toString(kStampFormat));
    QString strPath = strBase + ".hoi";
    for (int n = 2; QFileInfo::exists(strPath); ++n)
        strPath = strBase + "-" + QString::number(n) + ".hoi";
    return strPath;
}

void CProjectBackups::Prune() const
{
    const QVector<T_Backup> vecBackups = List();
    for (int i = 0; i < vecBackups.size() - kMaxKept; ++i)
        QFile::remove(vecBackups.at(i).strPath);
}
