#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <utility>

// The folder of the operation log's files, "log/" in the data folder. Each day has a file of its own,
// "hoi-YYYY-MM-DD.log", continued in "hoi-YYYY-MM-DD.2.log", ".3.log" and on whenever one is full.
// Other files in the folder are not the log's and are left alone.
class CLogFolder
{
public:
    struct T_File
    {
        QString strPath;
        QDate date;
        int nSeq = 1;
        qint64 nBytes = 0;
    };

    explicit CLogFolder(QString strPath) : m_strPath(std::move(strPath)) {}
    // The user's log folder in the data folder (ends with a slash).
    static QString DefaultPath();

    const QString& Path() const { return m_strPath; }
    QString FilePath(const QDate& date, int nSeq) const;
    // The log's files, oldest first: by day, then by number.
    QVector<T_File> Files() const;
    // The highest number of that day's files; 1 when the day has no file yet.
    int LastSeq(const QDate& date) const;
    // Removes the files of the days before the last nDays (today among them), then the oldest files until
    // the rest take at most nMaxBytes. The file strKeep (the one being written) is neither counted nor
    // removed.
    void Prune(const QDate& today, int nDays, qint64 nMaxBytes, const QString& strKeep) const;

private:
    QString m_strPath;
};
