#pragma once

#include "hoidev/logratelimiter.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class CHOIDev;
class CLogFileWriter;
class CProdCatalogue;

// The operation log the user sees: every line of the devices, the scenes, the search and the control API
// passes here to be stamped with the local time and escaped, and goes out as one signal. The lines of
// sources outside the console's control are bounded by a log rate limiter. Once kept on disk, every line
// also goes to the log files, the device traffic (what devices sent and received) only when asked for.
class COperationLog : public QObject
{
    Q_OBJECT

public:
    // fnListened says whether anyone takes the lines; the catalogue gives device output its display names.
    COperationLog(const CProdCatalogue& catalogue, std::function<bool()> fnListened,
                  QObject* pParent = nullptr);

    // From now on the lines also go to the files of strFolder, the traffic lines only with bTraffic.
    void KeepOnDisk(const QString& strFolder, bool bTraffic);
    // The writer of the log files; null unless kept on disk.
    CLogFileWriter* FileWriter() const { return m_pFile; }

    // Someone takes the lines: a listener, the debug output, or the log files.
    bool IsWanted() const { return IsWanted(false); }
    void Write(const QString& strLog) { Emit(strLog, false); }
    // A line of a source that may write at will: each source writes at most what the limiter lets through,
    // and the lines held back are reported as one summary line of that source, which strSource begins.
    void WriteLimited(const QString& strSource, const QString& strLog);
    // What a device sent, and a chunk of what it received.
    void WriteSent(const CHOIDev& dev, const QByteArray& data, bool bSucceed);
    void WriteReceived(const CHOIDev& dev, const QByteArray& data);
    // Whether a line of this log (time stamp and all) is one of those two: a device's traffic.
    static bool IsTrafficLine(const QString& strLine);

signals:
    void OnLine(QString strLine);

private:
    bool IsWanted(bool bTraffic) const;
    void Emit(const QString& strLog, bool bTraffic);
    void slotOnSuppressed(const QString& strSource, int nCount);
    void slotOnFileStopped(const QString& strPath, const QString& strError);

    const CProdCatalogue& m_catalogue;
    const std::function<bool()> m_fnListened;
    qint64 m_nStampSecs = -1;
    QString m_strStamp;
    QDate m_stampDate;
    CLogFileWriter* m_pFile = nullptr;
    bool m_bFileTraffic = false;
    CLogRateLimiter m_limiter;
};
