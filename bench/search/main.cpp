// One user search against a simulated installation, measured: wall time from StartSearch to
// OnSearchStop, CPU time, peak resident memory and the worst lateness of a 5 ms timer (how long the
// event loop was blocked). Prints one line of figures; bench/search/run makes the table.
#include "benchmeter.h"
#include "eventdispatcherchoice.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    InstallEventDispatcher();
    QCoreApplication app(argc, argv);
    RaiseOpenFileLimit();
    QTextStream out(stdout);
    QTextStream err(stderr);

    CHOIDevMgr devMgr;
    if (!devMgr.LoadProducts()) {
        err << "bench-search: cannot read " << GetConfigFilePath() << Qt::endl;
        return 1;
    }

    const long nRssBeforeKb = PeakRssKb();
    const double fCpuBefore = CpuSeconds();
    QElapsedTimer wall;
    CStallProbe probe;

    int nFound = 0;
    QObject::connect(&devMgr, &CHOIDevMgr::OnSearchStop, [&](int nDevFound, bool) {
        nFound = nDevFound;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        wall.start();
        probe.Start();
        devMgr.StartSearch(false);
    });
    QCoreApplication::exec();

    const double fWallS = double(wall.elapsed()) / 1000.0;
    const double fCpuS = CpuSeconds() - fCpuBefore;
    const long nPeakKb = PeakRssKb();
    const int nPerDev = qMax(1, nFound);
    out << QString("found=%1 wall_s=%2 cpu_s=%3 peak_rss_kb=%4 rss_growth_kb=%5 cpu_ms_per_dev=%6 "
                   "kb_per_dev=%7 worst_stall_ms=%8")
               .arg(nFound)
               .arg(fWallS, 0, 'f', 3)
               .arg(fCpuS, 0, 'f', 3)
               .arg(nPeakKb)
               .arg(nPeakKb - nRssBeforeKb)
               .arg(fCpuS * 1000.0 / nPerDev, 0, 'f', 2)
               .arg(double(nPeakKb - nRssBeforeKb) / nPerDev, 0, 'f', 1)
               .arg(probe.WorstStallMs())
        << Qt::endl;
    return 0;
}
