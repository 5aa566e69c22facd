#pragma once

#include "hoidev/schedule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class CHOIScene;
class COperationLog;

// The schedules and their checker: once a second the checker applies the scene of every schedule that
// falls due, as started by a schedule. The runner owns the records, in the order they were added.
class CScheduleRunner : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckMs = 1000;

    // fnIsListed says whether a scene is still one of the manager's; a schedule of one that is not waits.
    CScheduleRunner(COperationLog& log, std::function<bool(CHOIScene*)> fnIsListed,
                    QObject* pParent = nullptr);
    ~CScheduleRunner() override;

    // Stores a copy and returns its index, or -1 for a record without a scene or with an unknown type.
    int AddSchedule(const T_Schedule& schedule);
    // Copies a record into the one at nIndex under the same rule; false when it refuses it or there is none.
    bool ReplaceSchedule(int nIndex, const T_Schedule& schedule);
    // A record read from a project file is taken as it is; the runner owns it from now on.
    void AddImportedSchedule(T_Schedule* pSchedule) { m_listSchedules.append(pSchedule); }
    const QList<T_Schedule*>& GetSchedules() const { return m_listSchedules; }
    void RemoveScheduleAt(int nIndex);
    void ClearSchedules();
    // A scene that goes takes its schedules with it.
    void RemoveSchedulesOf(const QObject* pScene);

    // Where the checker reads the local date and time, and how often it runs.
    void SetClock(std::function<QDateTime()> fnNow) { m_fnClock = std::move(fnNow); }
    // The local date and time on that clock, which is also what a schedule being edited is checked against.
    QDateTime ClockNow() const { return m_fnClock(); }
    void SetInterval(int nMs) { m_timer.setInterval(nMs); }
    // One check of every schedule, as the timer runs it.
    void CheckSchedules();

signals:
    // A schedule is about to apply the scene.
    void OnScheduleExec(CHOIScene* pScene);

private:
    static bool IsStorable(const T_Schedule& schedule);
    void CheckSchedule(T_Schedule& schedule);

    COperationLog& m_log;
    const std::function<bool(CHOIScene*)> m_fnIsListed;
    QList<T_Schedule*> m_listSchedules;
    QTimer m_timer;
    std::function<QDateTime()> m_fnClock = &QDateTime::currentDateTime;
};
