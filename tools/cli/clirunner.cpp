#include "clirunner.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoidev/schedule.h"

#include <QCoreApplication>
#include <QTimer>

#include <iterator>

namespace {
QString TypeText(CHOIDev::DevType eType)
{
    switch (eType) {
    case CHOIDev::E_DT_TX:
        return "TX";
    case CHOIDev::E_DT_RX:
        return "RX";
    default:
        return "?";
    }
}

QString YesNo(bool bFlag)
{
    return bFlag ? "yes" : "no";
}

QString StatusText(E_SceneStatus eStatus)
{
    switch (eStatus) {
    case E_SS_UPDATED:
        return "updated";
    case E_SS_APPLIED:
        return "applied";
    case E_SS_FAILED:
        return "failed";
    default:
        return "edit";
    }
}

QString ScheduleTypeText(int nType)
{
    static const char* const kTypes[] = {"never", "yearly", "weekly", "daily", "once"};
    return nType >= 0 && nType < int(std::size(kTypes)) ? kTypes[nType] : QString::number(nType);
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
} // namespace

CCliRunner::CCliRunner(CHOIDevMgr* pDevMgr, QObject* pParent)
    : QObject(pParent), m_pDevMgr(pDevMgr), m_out(stdout), m_err(stderr)
{
    connect(m_pDevMgr, &CHOIDevMgr::OnProgressLog, this, &CCliRunner::slotOnLog);
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CCliRunner::slotOnSearchStop);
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
    m_err << "hoi-cli: unknown command '" << (QStringList(strCommand) + args).join(' ') << "'." << Qt::endl;
    return false;
}

void CCliRunner::StartSearch(bool bRestore)
{
    if (!m_pDevMgr->StartSearch(bRestore)) {
        m_err << "hoi-cli: the search could not be started." << Qt::endl;
        Finish(2);
    }
}

void CCliRunner::StartList()
{
    m_out << "Devices: " << m_pDevMgr->DevCount() << Qt::endl;
    PrintRegistry();
    PrintScenes();
    PrintSchedules();
    Finish(0);
}

bool CCliRunner::StartApply(const QString& strScene)
{
    CHOIScene* pScene = m_pDevMgr->FindScene(strScene);
    if (!pScene) {
        m_err << "hoi-cli: the project has no scene '" << strScene << "'." << Qt::endl;
        return false;
    }
    connect(pScene, &CHOIScene::OnStatusChange, this, &CCliRunner::slotOnApplyStatus);
    // A scene that queues nothing reports its failed status from inside Apply, which the slot handles.
    QTimer::singleShot(0, pScene, [pScene] { pScene->Apply(1); });
    return true;
}

void CCliRunner::StartExport(const QString& strPath)
{
    if (m_pDevMgr->ExportDevInfoFile(strPath)) {
        Finish(0);
        return;
    }
    m_err << "hoi-cli: cannot write " << strPath << "." << Qt::endl;
    Finish(1);
}

void CCliRunner::slotOnLog(QString strLog)
{
    m_out << strLog << Qt::endl;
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

void CCliRunner::PrintRegistry()
{
    const QString strFormat = "%1  %2  %3  %4  %5  %6  %7";
    m_out << strFormat.arg("ALIAS", -32)
                 .arg("TYPE", -4)
                 .arg("HOST NAME", -28)
                 .arg("IP ADDRESS", -15)
                 .arg("MAC ADDRESS", -17)
                 .arg("ONLINE", -6)
                 .arg("VERIFIED")
          << Qt::endl;
    for (int i = 0; i < m_pDevMgr->DevCount(); ++i) {
        const CHOIDev* pDev = m_pDevMgr->DevAt(i);
        m_out << strFormat.arg(pDev->GetName(), -32)
                     .arg(TypeText(pDev->GetType()), -4)
                     .arg(pDev->GetHostName(), -28)
                     .arg(pDev->GetIpAddr(), -15)
                     .arg(pDev->GetEthAddr(), -17)
                     .arg(YesNo(pDev->IsOnline()), -6)
                     .arg(YesNo(pDev->IsVerified()))
              << Qt::endl;
    }
}

void CCliRunner::PrintScenes()
{
    m_out << "Scenes: " << m_pDevMgr->SceneCount() << Qt::endl;
    for (int i = 0; i < m_pDevMgr->SceneCount(); ++i)
        PrintScene(*m_pDevMgr->SceneAt(i));
}

void CCliRunner::PrintScene(const CHOIScene& scene)
{
    m_out << QString("Scene '%1': %2 x %3, status %4, applied automatically: %5")
                 .arg(scene.GetName())
                 .arg(scene.GetRowCount())
                 .arg(scene.GetColCount())
                 .arg(StatusText(scene.GetStatus()), YesNo(scene.IsAutoApply()))
          << Qt::endl;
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
            m_out << QString("  cell %1,%2: RX %3 <- TX %4%5")
                         .arg(r)
                         .arg(c)
                         .arg(cell.pRx ? cell.pRx->GetName() : "-")
                         .arg(cell.listTx.isEmpty() ? "-" : DevNames(cell.listTx))
                         .arg(cell.pVideoWall ? QString(" [wall '%1']").arg(cell.pVideoWall->m_strName) : "")
                  << Qt::endl;
        }
    }
}

void CCliRunner::PrintVideoWalls(const CHOIScene& scene)
{
    for (const CHOIVideoWall* pWall : scene.GetVideoWalls()) {
        m_out << QString(
                     "  video wall '%1': %2 at %3,%4, %5 x %6, monitor %7 x %8, viewable %9 x %10, OSD %11")
                     .arg(pWall->m_strName, pWall->IsMultiHost() ? "multi host" : "single host")
                     .arg(pWall->m_nRow)
                     .arg(pWall->m_nCol)
                     .arg(pWall->m_nRowCount)
                     .arg(pWall->m_nColCount)
                     .arg(pWall->m_nOw)
                     .arg(pWall->m_nOh)
                     .arg(pWall->m_nVw)
                     .arg(pWall->m_nVh)
                     .arg(YesNo(pWall->m_bShowOsd))
              << Qt::endl;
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
        m_out << QString("  setup of %1: hshift %2, vshift %3, hscale %4, vscale %5, delay kick %6")
                     .arg(pDev->GetName())
                     .arg(s.hshift)
                     .arg(s.vshift)
                     .arg(s.hscale)
                     .arg(s.vscale)
                     .arg(s.delay_kick)
              << Qt::endl;
    }
}

void CCliRunner::PrintSchedules()
{
    const QList<T_Schedule*>& listSchedules = m_pDevMgr->GetSchedules();
    m_out << "Schedules: " << listSchedules.size() << Qt::endl;
    for (const T_Schedule* pSchedule : listSchedules) {
        m_out << QString("  %1 at %2, from %3 to %4, weekdays %5, dates limited: %6, active: %7, scene %8")
                     .arg(ScheduleTypeText(pSchedule->nType), TimeText(pSchedule->execTime),
                          DateText(pSchedule->startDate), DateText(pSchedule->endDate))
                     .arg(pSchedule->nWeekdays)
                     .arg(YesNo(pSchedule->limit_date), YesNo(pSchedule->activited),
                          pSchedule->pScene ? "'" + pSchedule->pScene->GetName() + "'" : "-")
              << Qt::endl;
    }
}

void CCliRunner::Finish(int nExitCode)
{
    m_out.flush();
    QCoreApplication::exit(nExitCode);
}
