#pragma once

#include "hoidev/logfolder.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QVector>

// Keeps the operation log's lines in the log folder, each in the file of the day it is dated. Lines are
// gathered and written together at most once a second (and by Flush, which the destructor calls), so
// that a search logging thousands of lines a second costs one write a second. A file that reaches its
// size is continued in the next file of the day; whenever a file is started, the oldest files go until the
// folder holds no more days and bytes than it may. When a write fails (a full disk), writing stops for good
// and OnStopped says so once.
class CLogFileWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFlushMs = 1000;
    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 100 * 1024 * 1024;
    static constexpr int kKeptDays = 14;

    explicit CLogFileWriter(const QString& strFolder, QObject* pParent = nullptr);
    ~CLogFileWriter() override;

    void Append(const QDate& date, const QString& strLine);
    void Flush();
    bool IsStopped() const { return m_bStopped; }
    // Test seam: the size of one file and of the whole folder.
    void SetMaxBytes(qint64 nFileBytes, qint64 nTotalBytes);

signals:
    void OnStopped(QString strPath, QString strError);

private:
    bool WriteDay(const QDate& date, const QByteArray& data);
    bool Open(const QDate& date);
    bool WriteAll(const char* pData, qint64 nBytes);
    bool Stop(const QString& strPath, const QString& strError);

    CLogFolder m_folder;
    QTimer m_flushTimer;
    // The lines not written yet, in runs of the same day.
    QVector<QPair<QDate, QByteArray>> m_vecPending;
    QFile m_file;
    QDate m_fileDate;
    int m_nSeq = 0;
    qint64 m_nFileBytes = 0;
    qint64 m_nMaxFileBytes = kMaxFileBytes;
    qint64 m_nMaxTotalBytes = kMaxTotalBytes;
    bool m_bStopped = false;
};
