#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// Bounds the operation log lines of one source that the console does not control: a device's received
// output, the refused requests of one client of the control API. Each source has a budget of lines that
// refills every tick; a line over the budget is not written but counted, and the count is reported once
// per tick. A device streaming junk or a client hammering the API then costs a few lines a second
// instead of pushing every other line out of the log.
class CLogRateLimiter : public QObject
{
    Q_OBJECT

public:
    // A device's read-back logs about 50 received chunks at once: a burst of twice that passes whole.
    static constexpr int kBurstLines = 100;
    // After a burst, 10 lines a second per source.
    static constexpr int kTickMs = 1000;
    static constexpr int kLinesPerTick = 10;

    explicit CLogRateLimiter(QObject* pParent = nullptr);

    // Whether the source may write a line now; a line it may not is counted for the next report.
    bool Admit(const QString& strSource);

    // Test seam: a shorter tick, so that refills and reports come sooner.
    void SetTickMs(int nMs) { m_tick.setInterval(nMs); }

signals:
    // nCount lines of the source were held back since the previous tick.
    void OnSuppressed(QString strSource, int nCount);

private:
    struct T_Budget
    {
        int nLines = kBurstLines;
        int nSuppressed = 0;
    };

    void slotOnTick();

    // Only sources below a full budget are kept; the tick runs while there are any.
    QHash<QString, T_Budget> m_hashBudgets;
    QTimer m_tick;
};
