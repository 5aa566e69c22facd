#pragma once

#include <QtGlobal>

class CHOIScene;
class QDate;
class QDateTime;
class QTime;

// When a schedule applies its scene.
enum E_ScheduleType
{
    E_SCHT_NONE = 0,   // never
    E_SCHT_YEARLY = 1, // between the start and end day (month and day) of every year
    E_SCHT_WEEKLY = 2, // on the weekdays of nWeekdays between the start and end date
    E_SCHT_DAILY = 3,  // every day
    E_SCHT_ONCE = 4,   // on the start date
};

// One schedule: apply a scene at a time of day on the days its type selects. Copied by value.
struct T_Schedule
{
    struct T_Date
    {
        quint16 nYear = 0;
        quint16 nMonth = 0;
        quint16 nDay = 0;
    };
    struct T_Time
    {
        quint8 nHour = 0;
        quint8 nMinute = 0;
        quint8 nSecond = 0;
    };

    int nType = E_SCHT_NONE;
    T_Date startDate; // yearly schedules use only month and day
    T_Date endDate;
    T_Time execTime;
    bool activited = true; // only active schedules are checked
    bool limit_date = false;
    // Set when the schedule has started its scene in the current window; lives only in memory.
    bool bExecuted = false;
    int nWeekdays = 255; // bit d - 1 selects weekday d, Monday being 1
    CHOIScene* pScene = nullptr;

    // Whether the schedule runs at all on that day.
    bool MatchesDay(const QDate& today) const;
    // Whether the time lies in the minute that begins at the execution time; the window does not reach
    // past midnight.
    bool InWindow(const QTime& now) const;
    bool IsDue(const QDateTime& now) const;
};
