#include "schedulerunner.h"

#include "hoidev/hoiscene.h"
#include "hoidev/operationlog.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {
// The manager's texts: they keep their translation context.
const char* const kBusy =
    QT_TRANSLATE_NOOP("CHOIDevMgr", "Scene('%1') is applying, failed to execute by schedule.");
const char* const kExecute = QT_TRANSLATE_NOOP("CHOIDevMgr", "Scene('%1') execute by schedule...");

QString ManagerText(const char* pText, const CHOIScene& scene)
{
    return QCoreApplication::translate("CHOIDevMgr", pText).arg(scene.GetName());
}
} // namespace

CScheduleRunner::CScheduleRunner(COperationLog& log, std::function<bool(CHOIScene*)> fnIsListed,
                                 QObject* pParent)
    : QObject(pParent), m_log(log), m_fnIsListed(std::move(fnIsListed))
{
    connect(&m_timer, &QTimer::timeout, this, &CScheduleRunner::CheckSchedules);
    m_timer.start(kCheckMs);
}

CScheduleRunner::~CScheduleRunner()
{
    ClearSchedules();
}

bool CScheduleRunner::IsStorable(const T_Schedule& schedule)
{
    return schedule.nType >= E_SCHT_YEARLY && schedule.nType <= E_SCHT_ONCE && schedule.pScene;
}

int CScheduleRunner::AddSchedule(const T_Schedule& schedule)
{
    if (!IsStorable(schedule))
        return -1;
    m_listSchedules.append(new T_Schedule(schedule));
    return m_listSchedules.size() - 1;
}

bool CScheduleRunner::ReplaceSchedule(int nIndex, const T_Schedule& schedule)
{
    if (nIndex < 0 || nIndex >= m_listSchedules.size() || !IsStorable(schedule))
        return false;
    *m_listSchedules.at(nIndex) = schedule;
    return true;
}

void CScheduleRunner::RemoveScheduleAt(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_listSchedules.size())
        delete m_listSchedules.takeAt(nIndex);
}

void CScheduleRunner::ClearSchedules()
{
    while (!m_listSchedules.isEmpty())
        RemoveScheduleAt(m_listSchedules.size() - 1);
}

void CScheduleRunner::RemoveSchedulesOf(const QObject* pScene)
{
    for (int i = m_listSchedules.size() - 1; i >= 0; --i) {
        if (m_listSchedules.at(i)->pScene == pScene)
            RemoveScheduleAt(i);
    }
}

void CScheduleRunner::CheckSchedules()
{
    const QList<T_Schedule*> listSchedules = m_listSchedules;
    for (T_Schedule* pSchedule : listSchedules) {
        // Whoever hears of a started scene may delete schedules before the walk reaches them.
        if (m_listSchedules.contains(pSchedule))
            CheckSchedule(*pSchedule);
    }
}

void CScheduleRunner::CheckSchedule(T_Schedule& schedule)
{
    if (!schedule.activited || !schedule.pScene)
        return;
    if (!schedule.IsDue(m_fnClock())) {
        schedule.bExecuted = false;
        return;
    }
    CHOIScene* pScene = schedule.pScene;
    if (schedule.bExecuted || !m_fnIsListed(pScene))
        return;
    if (pScene->IsBusy()) {
        // Left unmarked, so that the next tick of the same window tries again.
        m_log.Write(ManagerText(kBusy, *pScene));
        return;
    }
    schedule.bExecuted = true;
    m_log.Write(ManagerText(kExecute, *pScene));
    const QPointer<CHOIScene> pAlive(pScene);
    emit OnScheduleExec(pScene);
    // The apply reports its outcome itself, through the scene's log lines and status.
    if (pAlive)
        pScene->Apply(E_ApplyMode::E_AM_BY_SCHEDULE);
}
