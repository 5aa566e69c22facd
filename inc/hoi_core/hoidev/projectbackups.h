#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <utility>

// Earlier configurations, kept in the folder "backup/" of the data folder as
// "project-YYYYMMDD-hhmmss.hoi", named by the local time at which they were set aside ("-2", "-3" and
// on follow when several are made within one second). Each is a whole project file; only the newest
// kMaxKept are kept.
class CProjectBackups
{
public:
    static constexpr int kMaxKept = 20;

    struct T_Backup
    {
        QString strPath;
        QDateTime time;
        qint64 nBytes = 0;
    };

    explicit CProjectBackups(QString strPath) : m_strPath(std::move(strPath)) {}
    // The user's backup folder in the data folder (ends with a slash).
    static QString DefaultPath();

    const QString& Path() const { return m_strPath; }
    // Keeps content as the newest backup, unless the newest already holds it, then drops the oldest
    // beyond kMaxKept. False when it cannot be written.
    bool Keep(const QByteArray& content) const;
    // Oldest first.
    QVector<T_Backup> List() const;

private:
    QString NewPath() const;
    void Prune() const;

    QString m_strPath;
};
