#include "benchmeter.h"

#include <sys/resource.h>

double CpuSeconds()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

CStallProbe::CStallProbe(QObject* pParent) : QObject(pParent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { m_nWorstStallMs = qMax(m_nWorstStallMs, m_tick.restart() - kTickMs); });
}

void CStallProbe::Start()
{
    m_tick.start();
    m_timer.start();
}
