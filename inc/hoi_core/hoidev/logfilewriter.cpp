#include "logfilewriter.h"

#include <QDir>
#include <QSignalBlocker>

#include <utility>

namespace {
// How many bytes of whole lines from nPos fit into nRoom. A line longer than a whole file gets an empty
// file of its own, so that it is never cut.
int LinesThatFit(const QByteArray& data, int nPos, qint64 nRoom, bool bEmptyFile)
{
    const int nEnd =
        nRoom >= data.size() - nPos ? data.size() : data.lastIndexOf('\n', nPos + int(nRoom) - 1) + 1;
    if (nEnd > nPos)
        return nEnd - nPos;
    return bEmptyFile ? data.indexOf('\n', nPos) + 1 - nPos : 0;
}
} // namespace

CLogFileWriter::CLogFileWriter(const QString& strFolder, QObject* pParent)
    : QObject(pParent), m_folder(strFolder)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CLogFileWriter::Flush);
}

// The last lines of the run: whoever would hear of a failure now is going away.
CLogFileWriter::~CLogFileWriter()
{
    const QSignalBlocker blocker(this);
    Flush();
}

void CLogFileWriter::SetMaxBytes(qint64 nFileBytes, qint64 nTotalBytes)
{
    m_nMaxFileBytes = nFileBytes;
    m_nMaxTotalBytes = nTotalBytes;
}

void CLogFileWriter::Append(const QDate& date, const QString& strLine)
{
    if (m_bStopped)
        return;
    if (m_vecPending.isEmpty() || m_vecPending.last().first != date)
        m_vecPending.append({date, QByteArray()});
    QByteArray& data = m_vecPending.last().second;
    data += strLine.toUtf8();
    data += '\n';
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CLogFileWriter::Flush()
{
    m_flushTimer.stop();
    const QVector<QPair<QDate, QByteArray>> vecPending = std::exchange(m_vecPending, {});
    for (const auto& day : vecPending) {
        if (!WriteDay(day.first, day.second))
            return;
    }
}

bool CLogFileWriter::WriteDay(const QDate& date, const QByteArray& data)
{
    int nPos = 0;
    while (nPos < data.size()) {
        if (!m_file.isOpen() || m_fileDate != date || m_nFileBytes >= m_nMaxFileBytes) {
            if (!Open(date))
                return false;
        }
        const int nBytes = LinesThatFit(data, nPos, m_nMaxFileBytes - m_nFileBytes, m_nFileBytes == 0);
        if (nBytes == 0) {
            m_nFileBytes = m_nMaxFileBytes;
            continue;
        }
        if (!WriteAll(data.constData() + nPos, nBytes))
            return false;
        nPos += nBytes;
    }
    return true;
}

// The day's last file, or the next one when the file written so far is full. Starting a file is when the
// folder is pruned; the file being written may still grow to its size, which the others leave room for.
bool CLogFileWriter::Open(const QDate& date)
{
    const int nSeq = m_file.isOpen() && m_fileDate == date ? m_nSeq + 1 : m_folder.LastSeq(date);
    m_file.close();
    if (!QDir().mkpath(m_folder.Path()))
        return Stop(m_folder.Path(), tr("the folder cannot be made"));
    m_file.setFileName(m_folder.FilePath(date, nSeq));
    // Unbuffered: a full disk shows in the write that meets it, not in a later one or never.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return Stop(m_file.fileName(), m_file.errorString());
    m_fileDate = date;
    m_nSeq = nSeq;
    m_nFileBytes = m_file.size();
    m_folder.Prune(date, kKeptDays, m_nMaxTotalBytes - m_nMaxFileBytes, m_file.fileName());
    return true;
}

// A short write is followed by another, which reports the reason (ENOSPC) that the short one kept.
bool CLogFileWriter::WriteAll(const char* pData, qint64 nBytes)
{
    while (nBytes > 0) {
        const qint64 nWritten = m_file.write(pData, nBytes);
        if (nWritten <= 0)
            return Stop(m_file.fileName(), m_file.errorString());
        pData += nWritten;
        nBytes -= nWritten;
        m_nFileBytes += nWritten;
    }
    return true;
}

bool CLogFileWriter::Stop(const QString& strPath, const QString& strError)
{
    m_bStopped = true;
    m_vecPending.clear();
    m_flushTimer.stop();
    m_file.close();
    emit OnStopped(strPath, strError);
    return false;
}
