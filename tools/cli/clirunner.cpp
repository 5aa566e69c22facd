#include "clirunner.h"

#include "hoiapi/apiserver.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "hoidev/hoiscene.h"
#include "hoidev/schedule.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/hoiglobal.h"
#include "termsignalwatcher.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
QString YesNo(bool bFlag)
{
    return bFlag ? "yes" : "no";
}

QString DevNames(const QList<CHOIDev*>& listDevs)
{
    QStringList listNames;
    for (const CHOIDev* pDev : listDevs)
        listNames << pDev->GetName();
    return listNames.join(", ");
}

QString DateText(const T_Schedule::T_Date& date)
{
    return QString("%1-%2-%3")
        .arg(date.nYear)
        .arg(date.nMonth, 2, 10, QChar('0'))
        .arg(date.nDay, 2, 10, QChar('0'));
}

QString TimeText(const T_Schedule::T_Time& time)
{
    return QString("%1:%2:%3")
        .arg(time.nHour, 2, 10, QChar('0'))
        .arg(time.nMinute, 2, 10, QChar('0'))
        .arg(time.nSecond, 2, 10, QChar('0'));
}

// The columns of a table, each padded to its width; those past the widths are not padded.
template <size_t N> QString TableRow(const QStringList& listFields, const int (&kWidths)[N])
{
    QStringList listCells;
    for (int i = 0; i < listFields.size(); ++i) {
        const QString strField = EscapeControlChars(listFields.at(i));
        listCells << (i < int(N) ? strField.leftJustified(kWidths[i]) : strField);
    }
    return listCells.join("  ");
}

QString RegistryRow(const QStringList& listFields)
{
    static const int kWidths[] = {32, 4, 28, 15, 17, 6};
    return TableRow(listFields, kWidths);
}

QString DriftRow(const QStringList& listFields)
{
    static const int kWidths[] = {32, 24, 7, 40};
    return TableRow(listFields, kWidths);
}
} // namespace

CCliRunner::CCliRunner(CHOIDevMgr* pDevMgr, QObject* pParent)
    : QObject(pParent), m_pDevMgr(pDevMgr), m_out(stdout), m_err(stderr)
{
    connect(m_pDevMgr, &CHOIDevMgr::OnProgressLog, this, &CCliRunner::slotOnLog);
}

bool CCliRunner::Start(const QString& strCommand, const QStringList& args, bool bRestore)
{
    if (strCommand == "search" && args.isEmpty()) {
        QTimer::singleShot(0, this, [this, bRestore] { StartSearch(bRestore); });
        return true;
    }
    if (strCommand == "list" && args.isEmpty()) {
        QTimer::singleShot(0, this, &CCliRunner::StartList);
        return true;
    }
    if (strCommand == "apply" && args.size() == 1)
        return StartApply(args.first());
    if (strCommand == "export" && args.size() == 1) {
        QTimer::singleShot(0, this, [this, strPath = args.first()] { StartExport(strPath); });
        return true;
    }
    if (strCommand == "check" && args.size() <= 1)
        return StartCheck(args.value(0));
    if (strCommand == "serve" && args.isEmpty())
        return StartServe();
    PrintError("unknown command '" + (QStringList(strCommand) + args).join(' ') + "'.");
    return false;
}

// Only the search command ends with its search: a search that serve's clients start must not end serve.
void CCliRunner::StartSearch(bool bRestore)
{
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CCliRunner::slotOnSearchStop);
    if (!m_pDevMgr->StartSearch(bRestore)) {
        PrintError("the search could not be started.");
        Finish(2);
    }
}

void CCliRunner::StartList()
{
    PrintLine("Devices: " + QString::number(m_pDevMgr->DevCount()));
    PrintRegistry();
    PrintScenes();
    PrintSchedules();
    Finish(0);
}

bool CCliRunner::StartApply(const QString& strScene)
{
    CHOIScene* pScene = m_pDevMgr->FindScene(strScene);
    if (!pScene) {
        PrintError("the project has no scene '" + strScene + "'.");
        return false;
    }
    connect(pScene, &CHOIScene::OnStatusChange, this, &CCliRunner::slotOnApplyStatus);
    // A scene that queues nothing reports its failed status from inside Apply, which the slot handles.
    QTimer::singleShot(0, pScene, [pScene] { pScene->Apply(E_ApplyMode::E_AM_BY_HAND); });
    return true;
}

void CCliRunner::StartExport(const QString& strPath)
{
    if (m_pDevMgr->ExportDevInfoFile(strPath)) {
        Finish(0);
        return;
    }
    PrintError("cannot write " + strPath + ".");
    Finish(1);
}

// The search must not rebuild the scenes from the devices: the check compares the devices with the
// scenes as the project keeps them.
bool CCliRunner::StartCheck(const QString& strScene)
{
    if (!strScene.isEmpty() && !m_pDevMgr->FindScene(strScene)) {
        PrintError("the project has no scene '" + strScene + "'.");
        return false;
    }
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStop, this, [this, strScene] { CheckAfterSearch(strScene); });
    connect(&m_pDevMgr->Check(), &CSceneCheck::OnFinished, this, &CCliRunner::slotOnCheckFinished);
    QTimer::singleShot(0, this, [this] {
        if (!m_pDevMgr->StartSearch(false)) {
            PrintError("the search could not be started.");
            Finish(2);
        }
    });
    return true;
}

void CCliRunner::CheckAfterSearch(const QString& strScene)
{
    if (!m_pDevMgr->StartCheck(strScene.isEmpty() ? nullptr : m_pDevMgr->FindScene(strScene))) {
        PrintError("nothing to check: no scene holds a decoder.");
        Finish(2);
    }
}

// Serves the control API until SIGTERM or SIGINT; the devices' online state is kept current meanwhile, as
// the console does.
bool CCliRunner::StartServe()
{
    const CAppSettings settings;
    QString strListen = m_strListen.isEmpty() ? settings.ApiListen() : m_strListen;
    if (strListen.isEmpty())
        strListen = CApiServer::DefaultListen();
    m_pApi = new CApiServer(m_pDevMgr, this);
    m_pApi->SetProjectSaver(m_fnSave);
    QString strError;
    if (!m_pApi->Start(strListen, settings, &strError)) {
        PrintError(strError);
        return false;
    }
    // Ends the loop in order on SIGTERM or SIGINT: the server stops and --save still writes.
    auto* pWatcher = new CTermSignalWatcher(this);
    connect(pWatcher, &CTermSignalWatcher::OnTerminate, this, [] { QCoreApplication::exit(0); });
    m_pDevMgr->StartOnlineCheck();
    return true;
}

void CCliRunner::slotOnLog(QString strLog)
{
    PrintLine(strLog);
}

void CCliRunner::slotOnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch)
{
    Q_UNUSED(nDevFound)
    PrintRegistry();
    if (bRestoreSceneAfterSearch)
        PrintScenes();
    Finish(0);
}

void CCliRunner::slotOnApplyStatus(CHOIScene* pScene, E_SceneStatus eStatus)
{
    Q_UNUSED(pScene)
    Finish(eStatus == E_SS_APPLIED ? 0 : 1);
}

void CCliRunner::slotOnCheckFinished(const QList<T_Drift>& listDrift)
{
    PrintDrift(listDrift);
    Finish(listDrift.isEmpty() ? 0 : 1);
}

void CCliRunner::PrintDrift(const QList<T_Drift>& listDrift)
{
    PrintLine("Drift: " + QString::number(listDrift.size()));
    if (listDrift.isEmpty())
        return;
    PrintLine(DriftRow({"DEVICE", "SCENE", "CELL", "EXPECTED", "REPORTED"}));
    for (const T_Drift& drift : listDrift) {
        PrintLine(DriftRow({drift.pRx ? drift.pRx->GetName() : QString("-"), drift.strScene,
                            QString("%1,%2").arg(drift.nRow).arg(drift.nCol), drift.ExpectedText(),
                            drift.ReportedText()}));
    }
}

void CCliRunner::PrintRegistry()
{
    PrintLine(RegistryRow({"ALIAS", "TYPE", "HOST NAME", "IP ADDRESS", "MAC ADDRESS", "ONLINE", "VERIFIED"}));
    for (int i = 0; i < m_pDevMgr->DevCount(); ++i) {
        const CHOIDev* pDev = m_pDevMgr->DevAt(i);
        PrintLine(RegistryRow({pDev->GetName(), DevTypeText(pDev->GetType()), pDev->GetHostName(),
                               pDev->GetIpAddr(), pDev->GetEthAddr(), YesNo(pDev->IsOnline()),
                               YesNo(pDev->IsVerified())}));
    }
}

void CCliRunner::PrintScenes()
{
    PrintLine("Scenes: " + QString::number(m_pDevMgr->SceneCount()));
    for (int i = 0; i < m_pDevMgr->SceneCount(); ++i)
        PrintScene(*m_pDevMgr->SceneAt(i));
}

void CCliRunner::PrintScene(const CHOIScene& scene)
{
    PrintLine(QString("Scene '%1': %2 x %3, status %4, applied automatically: %5")
                  .arg(scene.GetName(), QString::number(scene.GetRowCount()),
                       QString::number(scene.GetColCount()), SceneStatusText(scene.GetStatus()),
                       YesNo(scene.IsAutoApply())));
    PrintCells(scene);
    PrintVideoWalls(scene);
    PrintDevSetups(scene);
}

// One line per cell that holds a device: where it is, the RX, the TX devices it shows, and its wall.
void CCliRunner::PrintCells(const CHOIScene& scene)
{
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            const T_SceneCell& cell = scene.GetCell(r, c);
            if (!cell.pRx && cell.listTx.isEmpty())
                continue;
            PrintLine(QString("  cell %1,%2: RX %3 <- TX %4%5")
                          .arg(QString::number(r), QString::number(c), cell.pRx ? cell.pRx->GetName() : "-",
                               cell.listTx.isEmpty() ? "-" : DevNames(cell.listTx),
                               cell.pVideoWall ? " [wall '" + cell.pVideoWall->m_strName + "']" : QString()));
        }
    }
}

void CCliRunner::PrintVideoWalls(const CHOIScene& scene)
{
    for (const CHOIVideoWall* pWall : scene.GetVideoWalls()) {
        const QString strPlace = QString("%1 at %2,%3, %4 x %5")
                                     .arg(VideoWallModeText(*pWall), QString::number(pWall->m_nRow),
                                          QString::number(pWall->m_nCol), QString::number(pWall->m_nRowCount),
                                          QString::number(pWall->m_nColCount));
        const QString strSizes = QString("monitor %1 x %2, viewable %3 x %4")
                                     .arg(QString::number(pWall->m_nOw), QString::number(pWall->m_nOh),
                                          QString::number(pWall->m_nVw), QString::number(pWall->m_nVh));
        PrintLine(QString("  video wall '%1': %2, %3, OSD %4")
                      .arg(pWall->m_strName, strPlace, strSizes, YesNo(pWall->m_bShowOsd)));
    }
}

// By host name: the setups are kept by device address, which differs from one run to the next.
void CCliRunner::PrintDevSetups(const CHOIScene& scene)
{
    QMap<QString, CHOIDev*> mapByHost;
    for (CHOIDev* pDev : scene.GetDevSetups().keys())
        mapByHost.insert(pDev->GetHostName(), pDev);
    for (CHOIDev* pDev : qAsConst(mapByHost)) {
        const T_VwDevSetup s = scene.GetDevSetup(pDev);
        PrintLine(QString("  setup of %1: hshift %2, vshift %3, hscale %4, vscale %5, delay kick %6")
                      .arg(pDev->GetName(), QString::number(s.hshift), QString::number(s.vshift),
                           QString::number(s.hscale), QString::number(s.vscale),
                           QString::number(s.delay_kick)));
    }
}

void CCliRunner::PrintSchedules()
{
    const QList<T_Schedule*>& listSchedules = m_pDevMgr->Schedules().GetSchedules();
    PrintLine("Schedules: " + QString::number(listSchedules.size()));
    for (const T_Schedule* pSchedule : listSchedules) {
        PrintLine(QString("  %1 at %2, from %3 to %4, weekdays %5, dates limited: %6, active: %7, scene %8")
                      .arg(ScheduleTypeText(pSchedule->nType), TimeText(pSchedule->execTime),
                           DateText(pSchedule->startDate), DateText(pSchedule->endDate),
                           QString::number(pSchedule->nWeekdays), YesNo(pSchedule->limit_date),
                           YesNo(pSchedule->activited),
                           pSchedule->pScene ? "'" + pSchedule->pScene->GetName() + "'" : "-"));
    }
}

void CCliRunner::PrintLine(const QString& strLine)
{
    m_out << EscapeControlChars(strLine) << Qt::endl;
}

void CCliRunner::PrintError(const QString& strText)
{
    m_err << "hoi-cli: " << EscapeControlChars(strText) << Qt::endl;
}

void CCliRunner::Finish(int nExitCode)
{
    m_out.flush();
    QCoreApplication::exit(nExitCode);
}
