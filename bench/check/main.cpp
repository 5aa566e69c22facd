// One check of a 16 x 16 scene with four 4 x 4 video walls (256 RX and the walls' sources) against a
// simulated installation that shows it, measured: wall time from the check's start to its one
// completion, CPU time, the read commands the devices received (from the simulator's journal), the drift
// found (none is expected) and the worst lateness of a 5 ms timer (how long the event loop was blocked).
// The scene is applied first, unmeasured, so that the devices show it.
//   hoi-bench-check --write-installation FILE   writes the installation the check needs (no network)
//   hoi-bench-check                             inside scripts/sandbox with that installation
// Prints one line of figures; bench/check/run makes the table.
#include "benchinstallation.h"
#include "benchmeter.h"
#include "eventdispatcherchoice.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/hoiglobal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace BenchInstallation;

namespace {
bool ApplyAndWait(CHOIScene* pScene)
{
    bool bApplied = false;
    const QMetaObject::Connection connection =
        QObject::connect(pScene, &CHOIScene::OnStatusChange, [&](CHOIScene*, E_SceneStatus eStatus) {
            bApplied = eStatus == E_SS_APPLIED;
            QCoreApplication::quit();
        });
    QTimer::singleShot(0, [pScene] { pScene->Apply(E_ApplyMode::E_AM_BY_HAND); });
    QCoreApplication::exec();
    QObject::disconnect(connection);
    return bApplied;
}

struct T_CheckFigures
{
    bool bStarted = false;
    int nCompletions = 0;
    int nDrift = -1;
    double fWallS = 0;
    double fCpuS = 0;
    qint64 nWorstStallMs = 0;
};

// Runs the event loop from the start of the check to its completion, with the 5 ms probe throughout; a
// second completion would be counted in the turn after.
T_CheckFigures MeasureCheck(CHOIDevMgr& devMgr, CHOIScene* pScene)
{
    T_CheckFigures figures;
    QElapsedTimer wall;
    CStallProbe probe;
    double fCpuBefore = 0;
    QObject::connect(&devMgr.Check(), &CSceneCheck::OnFinished, [&](const QList<T_Drift>& listDrift) {
        if (figures.nCompletions++ > 0)
            return;
        figures.fWallS = double(wall.nsecsElapsed()) / 1e9;
        figures.fCpuS = CpuSeconds() - fCpuBefore;
        figures.nDrift = int(listDrift.size());
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    });
    QTimer::singleShot(0, [&] {
        fCpuBefore = CpuSeconds();
        wall.start();
        probe.Start();
        figures.bStarted = devMgr.StartCheck(pScene);
        if (!figures.bStarted)
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    figures.nWorstStallMs = probe.WorstStallMs();
    return figures;
}
} // namespace

int main(int argc, char* argv[])
{
    PrepareOpenFiles();
    InstallEventDispatcher();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == "--write-installation")
        return WriteFile(args.at(2), InstallationJson(0)) ? 0 : 1;

    QTemporaryDir dir;
    const QString strProject = dir.filePath("check.hoi");
    CHOIDevMgr devMgr;
    if (!LoadInstallationProject(devMgr, strProject)) {
        err << "bench-check: cannot import the installation's project (catalogue " << GetConfigFilePath()
            << ")" << Qt::endl;
        return 1;
    }
    QString strError;
    CHOIScene* pScene = CSceneBuilder(devMgr, kRxCount).Build("Bench", 0, strError);
    if (!pScene || !ApplyAndWait(pScene)) {
        err << "bench-check: the scene cannot be applied " << strError << Qt::endl;
        return 1;
    }
    const int nApplyCommands = ReadJournal().nCommands;
    const T_CheckFigures check = MeasureCheck(devMgr, pScene);
    const int nReads = ReadJournal().nCommands - nApplyCommands;
    const bool bOk = check.bStarted && check.nCompletions == 1 && check.nDrift == 0;
    out << QString("checked=%1 rx=%2 wall_s=%3 cpu_s=%4 reads=%5 drift=%6 completions=%7 worst_stall_ms=%8")
               .arg(bOk ? "yes" : "no")
               .arg(kRxCount)
               .arg(check.fWallS, 0, 'f', 3)
               .arg(check.fCpuS, 0, 'f', 3)
               .arg(nReads)
               .arg(check.nDrift)
               .arg(check.nCompletions)
               .arg(check.nWorstStallMs)
        << Qt::endl;
    return bOk ? 0 : 1;
}
