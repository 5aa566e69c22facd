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
constexpr int kGrid = 16;
constexpr int kWall = 4;
constexpr int kRxCount = kGrid * kGrid;
// Sources: one per single-host wall, one per row of each multi-host wall, the rest shared by plain cells.
constexpr int kMultiTxCount = 2 * kWall;
constexpr int kTxCount = 64;
constexpr int kBigDevCount = 1000;
constexpr int kBigSceneCount = 64;

struct T_Dev
{
    QString strHost;
    QString strAddress;
    bool bTx = false;
    bool bQuad = false;
};

QString Address(int i)
{
    return QString("10.77.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

// RX devices first, then the multi-host sources (four-input encoders that support multi host), then
// plain encoders. Models are those of data/config.xml whose entries allow these walls.
QVector<T_Dev> Devices(int nRx, int nTx)
{
    QVector<T_Dev> vecDevs;
    for (int i = 0; i < nRx + nTx; ++i) {
        const bool bTx = i >= nRx;
        const bool bQuad = bTx && i < nRx + kMultiTxCount;
        const QString strModel = bQuad ? "ZTX400" : bTx ? "ZTX100" : "ZRX200";
        vecDevs.append({QString("%1-0d%2").arg(strModel).arg(i, 10, 16, QChar('0')), Address(i), bTx, bQuad});
    }
    return vecDevs;
}

// The delay applies to the shell's commands only (any "match" leaves the login out), so that the
// apply's floor is the longest queue's delays.
QByteArray InstallationJson(int nReplyDelayMs)
{
    QJsonArray devices;
    for (const T_Dev& dev : Devices(kRxCount, kTxCount)) {
        QJsonObject obj{
            {"host_name", dev.strHost}, {"type", dev.bTx ? "tx" : "rx"}, {"address", dev.strAddress}};
        if (nReplyDelayMs > 0)
            obj.insert("faults", QJsonObject{{"reply_delay_ms", nReplyDelayMs}, {"match", "."}});
        if (dev.bQuad) {
            obj.insert("prefix", "ast_");
            obj.insert("interfaces", 4);
        }
        devices.append(obj);
    }
    return QJsonDocument(QJsonObject{{"devices", devices}}).toJson();
}

// A project file that names the devices, the way the console imports an installation it knows.
QByteArray ProjectOf(const QVector<T_Dev>& vecDevs)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hoi ver=\"1.0\">\n<devices>\n";
    for (const T_Dev& dev : vecDevs) {
        text += QString("<item name=\"\" comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_AUTOIP\" hostname=\"%1\" "
                        "ipaddr=\"%2\" netmask=\"255.255.0.0\"/>\n")
                    .arg(dev.strHost, dev.strAddress)
                    .toUtf8();
    }
    return text + "</devices>\n</hoi>\n";
}

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class CSceneBuilder
{
public:
    // The registry holds the devices in the order of Devices().
    CSceneBuilder(CHOIDevMgr& devMgr, int nRxCount) : m_devMgr(devMgr)
    {
        for (int i = 0; i < devMgr.DevCount(); ++i)
            (i < nRxCount                   ? m_listRx
             : i < nRxCount + kMultiTxCount ? m_listQuad
                                            : m_listTx)
                << devMgr.DevAt(i);
    }

    // Walls at the four corners of the middle: single host on the top half, multi host on the bottom.
    CHOIScene* Build(const QString& strName, int nOffset, QString& strError)
    {
        CHOIScene* pScene = m_devMgr.AddScene(strName);
        pScene->SetSize(kGrid, kGrid);
        int nPlain = 0;
        for (int r = 0; r < kGrid; ++r) {
            for (int c = 0; c < kGrid; ++c) {
                CHOIDev* pRx = m_listRx.at((nOffset + r * kGrid + c) % m_listRx.size());
                if (!pScene->SetCellDev(r, c, SourceOf(r, c, nOffset, nPlain), strError) ||
                    !pScene->SetCellDev(r, c, pRx, strError))
                    return nullptr;
            }
        }
        for (int i = 0; i < 4; ++i) {
            if (!pScene->CombineCells(WallTemplate(i)))
                return strError = QString("wall %1 refused").arg(i), nullptr;
        }
        return pScene;
    }

private:
    static int WallOf(int r, int c)
    {
        if (r % 8 >= kWall || c % 8 >= kWall)
            return -1;
        return (r / 8) * 2 + c / 8;
    }

    // Walls 0 and 1 have one source each, walls 2 and 3 one per row.
    CHOIDev* SourceOf(int r, int c, int nOffset, int& nPlain) const
    {
        const int nWall = WallOf(r, c);
        if (nWall < 0)
            return m_listTx.at(2 + (nOffset + nPlain++) % (m_listTx.size() - 2));
        if (nWall < 2)
            return m_listTx.at(nWall);
        return m_listQuad.at((nWall - 2) * kWall + r % 8);
    }

    static CHOIVideoWall WallTemplate(int i)
    {
        CHOIVideoWall wall;
        wall.m_nMode = i < 2 ? CHOIVideoWall::E_VWM_SINGLE_HOST : CHOIVideoWall::E_VWM_MULTI_HOST;
        wall.m_nRow = (i / 2) * 8;
        wall.m_nCol = (i % 2) * 8;
        wall.m_nRowCount = wall.m_nColCount = kWall;
        wall.m_nOw = 100;
        wall.m_nOh = 60;
        wall.m_nVw = 90;
        wall.m_nVh = 50;
        wall.m_strName = QString("Wall %1").arg(i + 1);
        return wall;
    }

    CHOIDevMgr& m_devMgr;
    QList<CHOIDev*> m_listRx;
    QList<CHOIDev*> m_listQuad;
    QList<CHOIDev*> m_listTx;
};

struct T_JournalFigures
{
    int nCommands = -1;
    // The most command lines one device received.
    int nLongestQueue = -1;
};

T_JournalFigures ReadJournal()
{
    T_JournalFigures figures;
    QFile file(qEnvironmentVariable("HOI_DEVSIM_JOURNAL"));
    if (!file.open(QIODevice::ReadOnly))
        return figures;
    QHash<QString, int> hashPerHost;
    figures.nCommands = 0;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        if (entry.value("kind").toString() != "command")
            continue;
        ++figures.nCommands;
        figures.nLongestQueue =
            std::max(figures.nLongestQueue, ++hashPerHost[entry.value("host").toString()]);
    }
    return figures;
}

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

bool LoadInto(CHOIDevMgr& devMgr, const QString& strProject)
{
    return devMgr.LoadProducts() && devMgr.ImportDevInfoFile(strProject);
}
} // namespace

int main(int argc, char* argv[])
{
    InstallEventDispatcher();
    QCoreApplication app(argc, argv);
    RaiseOpenFileLimit();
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
    if (!WriteFile(strProject, ProjectOf(Devices(kRxCount, kTxCount))) || !LoadInto(devMgr, strProject)) {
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
