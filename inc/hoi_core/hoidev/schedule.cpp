#include "schedule.h"

#include <QDateTime>

namespace {
const int kWindowSecs = 60;

QDate ToQDate(const T_Schedule::T_Date& date)
{
    return QDate(date.nYear, date.nMonth, date.nDay);
}

bool MatchesYearly(const T_Schedule& schedule, const QDate& today)
{
    // A range that would cross the new year never matches, and 29 February exists only in leap years.
    const QDate first(today.year(), schedule.startDate.nMonth, schedule.startDate.nDay);
    const QDate last(today.year(), schedule.endDate.nMonth, schedule.endDate.nDay);
    return first.isValid() && last.isValid() && first <= today && today <= last;
}

bool MatchesWeekly(const T_Schedule& schedule, const QDate& today)
{
    // A date that is no calendar date counts as earlier than every other: as the start it sets no lower
    // bound, as the end it leaves no day at all.
    const QDate first = ToQDate(schedule.startDate);
    const QDate last = ToQDate(schedule.endDate);
    if ((first.isValid() && today < first) || !last.isValid() || today > last)
        return false;
    return schedule.nWeekdays & (1 << (today.dayOfWeek() - 1));
}
} // namespace

bool T_Schedule::MatchesDay(const QDate& today) const
{
    switch (nType) {
    case E_SCHT_YEARLY:
        return MatchesYearly(*this, today);
    case E_SCHT_WEEKLY:
        return MatchesWeekly(*this, today);
    case E_SCHT_DAILY:
        return true;
    case E_SCHT_ONCE:
        return today == ToQDate(startDate);
    default:
        return false;
    }
}

bool T_Schedule::InWindow(const QTime& now) const
{
    // Counted as given, so a hand-edited 8:75:0 means 9:15:0 and a time from 24:00:00 on never comes.
    const int nExecSecs = execTime.nHour * 3600 + execTime.nMinute * 60 + execTime.nSecond;
    const int nLate = now.msecsSinceStartOfDay() / 1000 - nExecSecs;
    return nLate >= 0 && nLate < kWindowSecs;
}

bool T_Schedule::IsDue(const QDateTime& now) const
{
    return MatchesDay(now.date()) && InWindow(now.time());
}
