// The console window's responsiveness on a large installation: the real main window with the real manager
// against 1000 (or N) simulated devices whose parameters describe a 16 x 16 scene with four video walls (as
// an earlier apply left them). Measured in one run:
//   - a search with Restore: its wall time, the time from the search's stop to a device list that holds
//     every device (and to its next paint), and the worst event-loop stall while it runs;
//   - the grid: building the restored scene's tiles and one full repaint, and the worst stall meanwhile;
//   - five online checks, each of which finds every device's online state changed, then two that find
//     nothing changed: their CPU time as a share of one core at the console's interval of 5 s;
//   - the filter of the device list: the longest key press (with the repaint it causes) while a host
//     name id is typed in and erased again;
//   - the peak memory.
//   hoi-bench-ui --write-installation FILE [N]   writes the installation (no network)
//   hoi-bench-ui [N]                              inside scripts/sandbox with that installation, offscreen
// Prints one line of figures; bench/ui/run makes the table.
#include "benchmeter.h"
#include "guiepolldispatcher.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/hoiglobal.h"
#include "hoiwidget/tablegraphicsview.h"
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

namespace {
constexpr int kGrid = 16;
constexpr int kWall = 4;
constexpr int kDefaultDevices = 1000;
constexpr int kRxCount = kGrid * kGrid;
// The sources of the scene's plain cells, the same whatever the size of the installation.
constexpr int kSourceCount = kDefaultDevices - kRxCount;
constexpr int kWallCount = 4;
constexpr int kOnlineChecks = 5;
// Checks that find nothing changed, after one that brings every device back.
constexpr int kQuietChecks = 2;
constexpr int kOnlineCheckIntervalMs = 5000;
// Typed into the filter and erased again: it narrows the list down to one device key by key.
const QString kFilterText = "0e000000001";
// A check runs three probe rounds a second apart; the next one starts after this.
constexpr int kOnlineCheckRepeatMs = 3500;
// How long each phase goes on being watched after its last event, for the stalls that follow it.
constexpr int kAfterMs = 500;
const QString kScene = "Bench";

QString Address(int i)
{
    return QString("10.77.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

QString HostId(int i)
{
    return QString("0e%1").arg(i, 10, 16, QChar('0'));
}

// The walls stand at the four corners of the grid's quarters; their sources are the first TX devices.
int WallOf(int r, int c)
{
    if (r % 8 >= kWall || c % 8 >= kWall)
        return -1;
    return (r / 8) * 2 + c / 8;
}

int SourceOf(int r, int c)
{
    const int nWall = WallOf(r, c);
    return kRxCount + (nWall >= 0 ? nWall : kWallCount + (r * kGrid + c) % (kSourceCount - kWallCount));
}

QJsonObject RxDevice(int i)
{
    const int r = i / kGrid;
    const int c = i % kGrid;
    const QString strTxId = HostId(SourceOf(r, c));
    const QJsonObject params{{"scene", kScene},
                             {"s_row", QString::number(r)},
                             {"s_col", QString::number(c)},
                             {"s_row_count", QString::number(kGrid)},
                             {"s_col_count", QString::number(kGrid)},
                             {"ch_select", strTxId},
                             {"en_video_wall", WallOf(r, c) >= 0 ? "y" : "n"}};
    return {{"host_name", "ZRX200-" + HostId(i)},
            {"type", "rx"},
            {"address", Address(i)},
            {"params", params},
            {"options", QJsonObject{{"vi", "1 " + strTxId + ":hdmi0 "}}}};
}

QJsonObject TxDevice(int i)
{
    QJsonObject params{{"multicast_ip", QString("225.0.%1.%2").arg(i / 250).arg(1 + i % 250)}};
    const int nWall = i - kRxCount;
    if (nWall < kWallCount) {
        params.insert("en_video_wall", "y");
        params.insert("s_vw_name", QString("Wall%20%1").arg(nWall + 1));
        params.insert("s_vw_mode", "0");
        params.insert("s_vw_pos_row", QString::number((nWall / 2) * 8));
        params.insert("s_vw_pos_col", QString::number((nWall % 2) * 8));
        params.insert("s_vw_row_count", QString::number(kWall));
        params.insert("s_vw_col_count", QString::number(kWall));
        params.insert("vw_moninfo_ha", "1210");
        params.insert("vw_moninfo_ht", "1230");
        params.insert("vw_moninfo_va", "680");
        params.insert("vw_moninfo_vt", "700");
    }
    return {
        {"host_name", "ZTX100-" + HostId(i)}, {"type", "tx"}, {"address", Address(i)}, {"params", params}};
}

QByteArray InstallationJson(int nDevices)
{
    QJsonArray devices;
    for (int i = 0; i < nDevices; ++i)
        devices.append(i < kRxCount ? RxDevice(i) : TxDevice(i));
    return QJsonDocument(QJsonObject{{"devices", devices}}).toJson();
}

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Closes every message box as soon as it is shown, as an operator would.
class CBoxCloser : public QObject
{
protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pObject))
                QTimer::singleShot(0, pBox, [pBox] { pBox->done(QMessageBox::Ok); });
        }
        return false;
    }
};

struct T_Figures
{
    double fSearchS = 0;
    qint64 nSearchStallMs = 0;
    double fListFillMs = -1;
    double fListPaintMs = -1;
    int nListed = 0;
    int nRegistered = 0;
    bool bRestored = false;
    double fShowSceneMs = 0;
    double fRepaintMs = 0;
    qint64 nGridStallMs = 0;
    int nOnlineChecks = 0;
    int nOnlineChanges = 0;
    qint64 nOnlineStallMs = 0;
    double fOnlineCpuPct = -1;
    double fFilterKeyMs = -1;
};

// The phases, one after the other, each with a stall probe of its own.
class CBench : public QObject
{
public:
    CBench(CHOIDevMgr& devMgr, MainWindow& window) : m_devMgr(devMgr), m_window(window)
    {
        m_pTree = window.findChild<QTreeWidget*>("twDevices");
        m_pView = window.findChild<CTableGraphicsView*>("tbwScene");
        // Ahead of the window's own handlers, which open the search's information box.
        connect(&devMgr, &CHOIDevMgr::OnSearchStop, this, [this] { SearchStopped(); });
        m_pTree->viewport()->installEventFilter(this);
    }

    void Start()
    {
        QTimer::singleShot(0, this, [this] { Search(); });
    }
    const T_Figures& Figures() const { return m_figures; }

protected:
    bool eventFilter(QObject* /*pObject*/, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && m_stop.isValid() && m_figures.fListPaintMs < 0 && IsListFull())
            m_figures.fListPaintMs = double(m_stop.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    bool IsListFull() const { return m_pTree->topLevelItemCount() == m_devMgr.DevCount(); }

    void Search()
    {
        m_pProbe = std::make_unique<CStallProbe>();
        m_pProbe->Start();
        m_clock.start();
        m_window.findChild<QPushButton*>("btnSearchDevices")->click();
    }

    void SearchStopped()
    {
        m_stop.start();
        m_figures.fSearchS = double(m_clock.nsecsElapsed()) / 1e9;
        WaitForFullList();
    }

    void WaitForFullList()
    {
        if (!IsListFull() && m_stop.elapsed() < kAfterMs * 10) {
            QTimer::singleShot(0, this, [this] { WaitForFullList(); });
            return;
        }
        if (IsListFull())
            m_figures.fListFillMs = double(m_stop.nsecsElapsed()) / 1e6;
        QTimer::singleShot(kAfterMs, this, [this] {
            m_figures.nSearchStallMs = m_pProbe->WorstStallMs();
            m_figures.nListed = m_pTree->topLevelItemCount();
            m_figures.nRegistered = m_devMgr.DevCount();
            Grid();
        });
    }

    void Grid()
    {
        CHOIScene* pScene = m_devMgr.FindScene(kScene);
        m_figures.bRestored =
            pScene && pScene->GetRowCount() == kGrid && pScene->GetVideoWalls().size() == kWallCount;
        m_pProbe = std::make_unique<CStallProbe>();
        m_pProbe->Start();
        QTimer::singleShot(0, this, [this, pScene] {
            QElapsedTimer timer;
            timer.start();
            m_pView->ShowScene(pScene);
            m_figures.fShowSceneMs = double(timer.nsecsElapsed()) / 1e6;
            timer.restart();
            m_pView->viewport()->repaint();
            m_figures.fRepaintMs = double(timer.nsecsElapsed()) / 1e6;
            QTimer::singleShot(kAfterMs, this, [this] {
                m_figures.nGridStallMs = m_pProbe->WorstStallMs();
                OnlineChecks();
            });
        });
    }

    // Every check finds all devices changed: before each, the simulator's devices stop or start answering.
    void OnlineChecks()
    {
        m_control.connectToServer(qEnvironmentVariable("HOI_DEVSIM_CONTROL"));
        connect(&m_control, &QLocalSocket::readyRead, this, [this] { m_control.readAll(); });
        connect(&m_devMgr, &CHOIDevMgr::OnDeviceNotify, this, [this](CHOIDev*, E_DeviceNotify eNotify) {
            // A check's changes come before its end; the check that brings the devices back after the five
            // is not one of them.
            m_figures.nOnlineChanges += eNotify == E_DN_ONLINE_CHANGED && m_nChecksDone < kOnlineChecks;
        });
        connect(&m_devMgr, &CHOIDevMgr::OnOnlineChecked, this, [this] { CheckDone(); });
        ToggleDiscovery();
        m_pProbe = std::make_unique<CStallProbe>();
        m_pProbe->Start();
        m_devMgr.SetOnlineCheckIntervalsMs(10, kOnlineCheckRepeatMs);
        m_devMgr.StartOnlineCheck();
    }

    void ToggleDiscovery()
    {
        m_bSilent = !m_bSilent;
        const QJsonObject request{
            {"cmd", "faults"},
            {"host", "*"},
            {"set", QJsonObject{{"no_discovery", m_bSilent ? QJsonValue(true) : QJsonValue()}}}};
        m_control.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        m_control.flush();
    }

    void CheckDone()
    {
        ++m_nChecksDone;
        if (m_nChecksDone < kOnlineChecks) {
            ToggleDiscovery();
            return;
        }
        if (m_nChecksDone == kOnlineChecks) {
            m_figures.nOnlineChecks = m_nChecksDone;
            m_figures.nOnlineStallMs = m_pProbe->WorstStallMs();
            // The stall probe's own ticks would count as the checks' time.
            m_pProbe.reset();
            if (m_bSilent)
                ToggleDiscovery();
            return;
        }
        if (m_nChecksDone == kOnlineChecks + 1) {
            m_fQuietCpuStartS = CpuSeconds();
            return;
        }
        if (m_nChecksDone == kOnlineChecks + 1 + kQuietChecks) {
            const double fPerCheckS = (CpuSeconds() - m_fQuietCpuStartS) / kQuietChecks;
            m_figures.fOnlineCpuPct = fPerCheckS * 100.0 * 1000.0 / kOnlineCheckIntervalMs;
            QTimer::singleShot(0, this, [this] { Filter(); });
        }
    }

    // Each key press filters the list at once; its repaint shows the result.
    void Filter()
    {
        auto* pFilter = m_window.findChild<QLineEdit*>("leFilter");
        const auto press = [this, pFilter](int nKey, const QString& strText) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent down(QEvent::KeyPress, nKey, Qt::NoModifier, strText);
            QCoreApplication::sendEvent(pFilter, &down);
            QKeyEvent up(QEvent::KeyRelease, nKey, Qt::NoModifier, strText);
            QCoreApplication::sendEvent(pFilter, &up);
            m_pTree->viewport()->repaint();
            m_figures.fFilterKeyMs = qMax(m_figures.fFilterKeyMs, double(timer.nsecsElapsed()) / 1e6);
        };
        pFilter->setFocus();
        for (const QChar ch : kFilterText)
            press(ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_E, QString(ch));
        for (int i = 0; i < kFilterText.size(); ++i)
            press(Qt::Key_Backspace, QString());
        QCoreApplication::quit();
    }

    CHOIDevMgr& m_devMgr;
    MainWindow& m_window;
    QTreeWidget* m_pTree = nullptr;
    CTableGraphicsView* m_pView = nullptr;
    std::unique_ptr<CStallProbe> m_pProbe;
    QElapsedTimer m_clock;
    QElapsedTimer m_stop;
    QLocalSocket m_control;
    bool m_bSilent = false;
    int m_nChecksDone = 0;
    double m_fQuietCpuStartS = 0;
    T_Figures m_figures;
};
} // namespace

int main(int argc, char* argv[])
{
    PrepareOpenFiles();
    InstallGuiEventDispatcher(argc, argv);
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const bool bWrite = args.size() >= 3 && args.at(1) == "--write-installation";
    const QString strDevices = bWrite ? args.value(3) : args.value(1);
    const int nDevices = strDevices.isEmpty() ? kDefaultDevices : strDevices.toInt();
    if (nDevices < kDefaultDevices) {
        err << "bench-ui: the installation has at least " << kDefaultDevices << " devices" << Qt::endl;
        return 1;
    }
    if (bWrite)
        return WriteFile(args.at(2), InstallationJson(nDevices)) ? 0 : 1;

    CHOIDevMgr devMgr;
    g_pDevMgr = &devMgr;
    if (!devMgr.LoadProducts()) {
        err << "bench-ui: no product catalogue at " << GetConfigFilePath() << Qt::endl;
        return 1;
    }
    CBoxCloser closer;
    app.installEventFilter(&closer);
    T_Figures figures;
    {
        MainWindow window;
        CBench bench(devMgr, window);
        window.show();
        bench.Start();
        QApplication::exec();
        figures = bench.Figures();
        // The window would save its configuration into the sandbox's home; nothing needs it.
    }
    g_pDevMgr = nullptr;
    const bool bOk = figures.nListed == nDevices && figures.nRegistered == nDevices && figures.bRestored &&
                     figures.nOnlineChecks == kOnlineChecks && figures.fFilterKeyMs >= 0;
    out << QString("ok=%1 devices=%2 listed=%3 restored=%4 search_s=%5 list_fill_ms=%6 list_paint_ms=%7 "
                   "search_stall_ms=%8 show_scene_ms=%9 repaint_ms=%10 grid_stall_ms=%11 online_checks=%12 "
                   "online_changes=%13 online_stall_ms=%14 online_cpu_pct=%15 filter_key_ms=%16 peak_mb=%17")
               .arg(bOk ? "yes" : "no")
               .arg(figures.nRegistered)
               .arg(figures.nListed)
               .arg(figures.bRestored ? "yes" : "no")
               .arg(figures.fSearchS, 0, 'f', 2)
               .arg(figures.fListFillMs, 0, 'f', 1)
               .arg(figures.fListPaintMs, 0, 'f', 1)
               .arg(figures.nSearchStallMs)
               .arg(figures.fShowSceneMs, 0, 'f', 1)
               .arg(figures.fRepaintMs, 0, 'f', 1)
               .arg(figures.nGridStallMs)
               .arg(figures.nOnlineChecks)
               .arg(figures.nOnlineChanges)
               .arg(figures.nOnlineStallMs)
               .arg(figures.fOnlineCpuPct, 0, 'f', 2)
               .arg(figures.fFilterKeyMs, 0, 'f', 1)
               .arg(double(PeakRssKb()) / 1024, 0, 'f', 1)
        << Qt::endl;
    return bOk ? 0 : 1;
}
