#include "operationlog.h"

#include "hoidev/hoidev.h"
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

// A search logs several lines for each value it reads, each stamped, escaped and, for device output,
// given display names: that work is skipped while nobody takes the lines.
bool COperationLog::IsWanted() const
{
    return m_fnListened() || lcHoiDev().isDebugEnabled();
}

void COperationLog::Write(const QString& strLog)
{
    if (!IsWanted())
        return;
    // A busy search logs thousands of lines a second; the stamp only changes once a second.
    const qint64 nSecs = QDateTime::currentSecsSinceEpoch();
    if (nSecs != m_nStampSecs) {
        m_nStampSecs = nSecs;
        m_strStamp = QDateTime::fromSecsSinceEpoch(nSecs).toString("yyyy-MM-dd hh:mm:ss");
    }
    // Every line of the operation log passes here, with names and device replies in it: control
    // characters are shown escaped, so that no line can move the cursor of a terminal or forge a line.
    const QString strLine = m_strStamp + QLatin1String(" - ") + EscapeControlChars(strLog);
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
    if (!IsWanted())
        return;
    Write(QString("Device('%1') send data %2 [%3]")
              .arg(dev.GetName(), bSucceed ? "succeed" : "failed", TextOfBytes(data)));
}

// A device that streams text must not flood the log: a long chunk shows its start and its size, and a
// device writes only as many chunks into the log as the limiter lets through, asked before the line is
// made so that a chunk held back costs no formatting.
void COperationLog::WriteReceived(const CHOIDev& dev, const QByteArray& data)
{
    if (!IsWanted() || !m_limiter.Admit(QString("Device('%1') recv data").arg(dev.GetName())))
        return;
    const QByteArray head = Utf8Head(data, kLoggedRecvBytes);
    const QString strText = m_catalogue.WithDisplayNames(TextOfBytes(head));
    if (head.size() == data.size())
        Write(QString("Device('%1') recv data [%2]").arg(dev.GetName(), strText));
    else
        Write(QString("Device('%1') recv data [%2...] (%3 bytes)")
                  .arg(dev.GetName(), strText, QString::number(data.size())));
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
