#include "logratelimiter.h"

#include <QPair>
#include <QVector>

#include <algorithm>

CLogRateLimiter::CLogRateLimiter(QObject* pParent) : QObject(pParent)
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &CLogRateLimiter::slotOnTick);
}

bool CLogRateLimiter::Admit(const QString& strSource)
{
    if (!m_tick.isActive())
        m_tick.start();
    T_Budget& budget = m_hashBudgets[strSource];
    if (budget.nLines > 0) {
        --budget.nLines;
        return true;
    }
    ++budget.nSuppressed;
    return false;
}

// The reports go out after the budgets are settled: a listener may log again, through this limiter too.
void CLogRateLimiter::slotOnTick()
{
    QVector<QPair<QString, int>> vecReports;
    for (auto it = m_hashBudgets.begin(); it != m_hashBudgets.end();) {
        T_Budget& budget = it.value();
        if (budget.nSuppressed > 0)
            vecReports.append({it.key(), budget.nSuppressed});
        budget.nSuppressed = 0;
        budget.nLines = std::min(kBurstLines, budget.nLines + kLinesPerTick);
        it = budget.nLines == kBurstLines ? m_hashBudgets.erase(it) : std::next(it);
    }
    if (m_hashBudgets.isEmpty())
        m_tick.stop();
    for (const QPair<QString, int>& report : vecReports)
        emit OnSuppressed(report.first, report.second);
}
