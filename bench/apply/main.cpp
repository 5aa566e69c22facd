// One full apply of a 16 x 16 scene with four 4 x 4 video walls (two single host, two multi host) and
// plain cells elsewhere, against a simulated installation, measured: wall time from Apply to the final
// status, CPU time, the command lines the devices received (from the simulator's journal) and the worst
// lateness of a 5 ms timer (how long the event loop was blocked). Then the export and the import of a
// configuration of 1000 devices and 64 scenes of 16 x 16, which need no network.
//   hoi-bench-apply --write-installation FILE [DELAY_MS]
//                                  writes the installation the apply needs (no network); with DELAY_MS,
//                                  every device holds back each command's reply that long
//   hoi-bench-apply [--apply-only] inside scripts/sandbox with that installation; --apply-only leaves out
//                                  the export and import
// Prints one line of figures; bench/apply/run makes the table. The longest queue is the most command lines
// one device received: with a reply delay, the apply cannot end before that many delays have passed.
#include "benchinstallation.h"
#include "benchmeter.h"
#include "eventdispatcherchoice.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/hoiglobal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
using namespace BenchInstallation;

constexpr int kBigDevCount = 1000;
constexpr int kBigSceneCount = 64;

struct T_ApplyFigures
{
    bool bApplied = false;
    double fWallS = 0;
    double fCpuS = 0;
    qint64 nWorstStallMs = 0;
    // How much of the stall is the call itself, which queues every command before the loop runs again.
    double fApplyCallMs = 0;
};

// Runs the event loop from Apply to the scene's final status, with the 5 ms probe running throughout.
T_ApplyFigures MeasureApply(CHOIScene* pScene)
{
    T_ApplyFigures figures;
    QElapsedTimer wall;
    CStallProbe probe;
    double fCpuBefore = 0;
    QObject::connect(pScene, &CHOIScene::OnStatusChange, [&](CHOIScene*, E_SceneStatus eStatus) {
        figures.fWallS = double(wall.nsecsElapsed()) / 1e9;
        figures.fCpuS = CpuSeconds() - fCpuBefore;
        figures.bApplied = eStatus == E_SS_APPLIED;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        fCpuBefore = CpuSeconds();
        wall.start();
        probe.Start();
        pScene->Apply(E_ApplyMode::E_AM_BY_HAND);
        figures.fApplyCallMs = double(wall.nsecsElapsed()) / 1e6;
    });
    QCoreApplication::exec();
    figures.nWorstStallMs = probe.WorstStallMs();
    return figures;
}

double Seconds(const std::function<bool()>& fnStep, bool& bOk)
{
    QElapsedTimer timer;
    timer.start();
    bOk = fnStep() && bOk;
    return double(timer.nsecsElapsed()) / 1e9;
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
    if ((args.size() == 3 || args.size() == 4) && args.at(1) == "--write-installation")
        return WriteFile(args.at(2), InstallationJson(args.value(3).toInt())) ? 0 : 1;
    const bool bApplyOnly = args.contains("--apply-only");

    QTemporaryDir dir;
    const QString strProject = dir.filePath("apply.hoi");
    const QString strBig = dir.filePath("big.hoi");
    CHOIDevMgr devMgr;
    if (!LoadInstallationProject(devMgr, strProject)) {
        err << "bench-apply: cannot import the installation's project (catalogue " << GetConfigFilePath()
            << ")" << Qt::endl;
        return 1;
    }
    QString strError;
    CHOIScene* pScene = CSceneBuilder(devMgr, kRxCount).Build("Bench", 0, strError);
    if (!pScene) {
        err << "bench-apply: the scene cannot be built: " << strError << Qt::endl;
        return 1;
    }
    const T_ApplyFigures apply = MeasureApply(pScene);
    const T_JournalFigures journal = ReadJournal();
    QString strFigures = QString("applied=%1 rx=%2 tx=%3 wall_s=%4 cpu_s=%5 commands=%6 longest_queue=%7 "
                                 "worst_stall_ms=%8 apply_call_ms=%9")
                             .arg(apply.bApplied ? "yes" : "no")
                             .arg(kRxCount)
                             .arg(kTxCount)
                             .arg(apply.fWallS, 0, 'f', 3)
                             .arg(apply.fCpuS, 0, 'f', 3)
                             .arg(journal.nCommands)
                             .arg(journal.nLongestQueue)
                             .arg(apply.nWorstStallMs)
                             .arg(apply.fApplyCallMs, 0, 'f', 1);
    if (bApplyOnly) {
        out << strFigures << Qt::endl;
        return apply.bApplied ? 0 : 1;
    }

    // The large configuration: every scene takes the RX devices from another offset.
    const int nBigRx = kBigDevCount - kBigDevCount / 3;
    CHOIDevMgr bigMgr;
    bool bOk =
        WriteFile(strBig, ProjectOf(Devices(nBigRx, kBigDevCount - nBigRx))) && LoadInto(bigMgr, strBig);
    CSceneBuilder bigBuilder(bigMgr, nBigRx);
    for (int i = 0; bOk && i < kBigSceneCount; ++i)
        bOk = bigBuilder.Build(QString("Scene %1").arg(i + 1), i * 17, strError) != nullptr;
    const QString strExport = dir.filePath("export.hoi");
    const double fExportS = Seconds([&] { return bigMgr.ExportDevInfoFile(strExport); }, bOk);
    CHOIDevMgr importMgr;
    bOk = importMgr.LoadProducts() && bOk;
    const double fImportS = Seconds([&] { return importMgr.ImportDevInfoFile(strExport); }, bOk);
    bOk = bOk && importMgr.DevCount() == kBigDevCount && importMgr.SceneCount() == kBigSceneCount;

    out << strFigures
        << QString(" big_ok=%1 export_s=%2 import_s=%3 export_kb=%4")
               .arg(bOk ? "yes" : "no")
               .arg(fExportS, 0, 'f', 3)
               .arg(fImportS, 0, 'f', 3)
               .arg(QFile(strExport).size() / 1024)
        << Qt::endl;
    return apply.bApplied && bOk ? 0 : 1;
}
