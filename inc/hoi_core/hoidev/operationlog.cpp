#include "operationlog.h"

#include "hoidev/hoidev.h"
#include "hoidev/logfilewriter.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/prodcatalogue.h"

#include <QDateTime>
#include <QRegularExpression>

#include <utility>

namespace {
// A received chunk is logged with at most this many bytes of its text.
const int kLoggedRecvBytes = 256;

// At most nMax bytes from the front of data, not cut inside a UTF-8 sequence.
QByteArray Utf8Head(const QByteArray& data, int nMax)
{
    if (data.size() <= nMax)
        return data;
    int nEnd = nMax;
    while (nEnd > 0 && (uchar(data.at(nEnd)) & 0xC0) == 0x80)
        --nEnd;
    return data.left(nEnd);
}
} // namespace

COperationLog::COperationLog(const CProdCatalogue& catalogue, std::function<bool()> fnListened,
                             QObject* pParent)
    : QObject(pParent), m_catalogue(catalogue), m_fnListened(std::move(fnListened))
{
    connect(&m_limiter, &CLogRateLimiter::OnSuppressed, this, &COperationLog::slotOnSuppressed);
}

void COperationLog::KeepOnDisk(const QString& strFolder, bool bTraffic)
{
    delete m_pFile;
    m_pFile = new CLogFileWriter(strFolder, this);
    m_bFileTraffic = bTraffic;
    connect(m_pFile, &CLogFileWriter::OnStopped, this, &COperationLog::slotOnFileStopped);
}

// A search logs several lines for each value it reads, each stamped, escaped and, for device output,
// given display names: that work is skipped while nobody takes the lines.
bool COperationLog::IsWanted(bool bTraffic) const
{
    const bool bToFile = m_pFile && !m_pFile->IsStopped() && (m_bFileTraffic || !bTraffic);
    return bToFile || m_fnListened() || lcHoiDev().isDebugEnabled();
}

void COperationLog::Emit(const QString& strLog, bool bTraffic)
{
    if (!IsWanted(bTraffic))
        return;
    // A busy search logs thousands of lines a second; the stamp only changes once a second.
    const qint64 nSecs = QDateTime::currentSecsSinceEpoch();
    if (nSecs != m_nStampSecs) {
        m_nStampSecs = nSecs;
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(nSecs);
        m_strStamp = stamp.toString("yyyy-MM-dd hh:mm:ss");
        m_stampDate = stamp.date();
    }
    // Every line of the operation log passes here, with names and device replies in it: control
    // characters are shown escaped, so that no line can move the cursor of a terminal or forge a line.
    const QString strLine = m_strStamp + QLatin1String(" - ") + EscapeControlChars(strLog);
    if (m_pFile && (m_bFileTraffic || !bTraffic))
        m_pFile->Append(m_stampDate, strLine);
    qCDebug(lcHoiDev).noquote() << strLine;
    emit OnLine(strLine);
}

// Lines nobody takes do not count against the source's budget.
void COperationLog::WriteLimited(const QString& strSource, const QString& strLog)
{
    if (IsWanted() && m_limiter.Admit(strSource))
        Write(strLog);
}

void COperationLog::WriteSent(const CHOIDev& dev, const QByteArray& data, bool bSucceed)
{
    if (!IsWanted(true))
        return;
    Emit(QString("Device('%1') send data %2 [%3]")
             .arg(dev.GetName(), bSucceed ? "succeed" : "failed", TextOfBytes(data)),
         true);
}

// A device that streams text must not flood the log: a long chunk shows its start and its size, and a
// device writes only as many chunks into the log as the limiter lets through, asked before the line is
// made so that a chunk held back costs no formatting.
void COperationLog::WriteReceived(const CHOIDev& dev, const QByteArray& data)
{
    if (!IsWanted(true) || !m_limiter.Admit(QString("Device('%1') recv data").arg(dev.GetName())))
        return;
    const QByteArray head = Utf8Head(data, kLoggedRecvBytes);
    const QString strText = m_catalogue.WithDisplayNames(TextOfBytes(head));
    if (head.size() == data.size())
        Emit(QString("Device('%1') recv data [%2]").arg(dev.GetName(), strText), true);
    else
        Emit(QString("Device('%1') recv data [%2...] (%3 bytes)")
                 .arg(dev.GetName(), strText, QString::number(data.size())),
             true);
}

bool COperationLog::IsTrafficLine(const QString& strLine)
{
    static const QRegularExpression traffic(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - Device\\('.*'\\) (send data \\w+ |recv data )\\[");
    // Most lines are told apart by their first word, without the expression.
    constexpr int kStampLength = 22;
    return strLine.midRef(kStampLength, 8) == QLatin1String("Device('") && traffic.match(strLine).hasMatch();
}

void COperationLog::slotOnSuppressed(const QString& strSource, int nCount)
{
    Write(QString("%1: %2 similar lines suppressed").arg(strSource, QString::number(nCount)));
}

// Said once, in the panel only: the files take nothing more for the rest of the run.
void COperationLog::slotOnFileStopped(const QString& strPath, const QString& strError)
{
    Write(tr("The operation log can no longer be written to %1 (%2); its lines are not kept on disk for the "
             "rest of this run.")
              .arg(strPath, strError));
}
