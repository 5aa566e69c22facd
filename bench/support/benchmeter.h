#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// What every benchmark measures besides its own figures.
double CpuSeconds();
long PeakRssKb();

// How long the event loop was blocked: a 5 ms timer that records its worst lateness while it runs.
class CStallProbe : public QObject
{
    Q_OBJECT

public:
    explicit CStallProbe(QObject* pParent = nullptr);
    void Start();
    qint64 WorstStallMs() const { return m_nWorstStallMs; }

private:
    static constexpr int kTickMs = 5;
    QTimer m_timer;
    QElapsedTimer m_tick;
    qint64 m_nWorstStallMs = 0;
};
