// Schedules: the date test of every type, the one-minute window, and the checker with its executed mark,
// busy retry and signal.
#include "hoidev/hoiscene.h"
#include "scenefixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

namespace {
// Keeps the schedule timer from ticking on its own while a test drives the ticks.
const int kNeverMs = std::numeric_limits<int>::max();
// "yyyy-MM-dd hh:mm:ss - " in front of every log line.
const int kStampLen = 22;

// A missing or non-numeric part becomes 0, since value() gives an empty string past the end of the
// list and toUInt() gives 0 on failure. Nothing is checked against the calendar, so "2023-2-29"
// and "2024-13-1" reach the record as written, which the rows with impossible dates need. "0-0-0"
// is the form for no date.
T_Schedule::T_Date ToDate(const QString& strDate)
{
    const QStringList listParts = strDate.split('-');
    return T_Schedule::T_Date{quint16(listParts.value(0).toUInt()), quint16(listParts.value(1).toUInt()),
                              quint16(listParts.value(2).toUInt())};
}

// Works like ToDate(), with no range check up to the limit of quint8: "24:0:0" and "8:75:0" keep
// their odd hour and minute, and the window rows depend on that.
T_Schedule::T_Time ToTime(const QString& strTime)
{
    const QStringList listParts = strTime.split(':');
    return T_Schedule::T_Time{quint8(listParts.value(0).toUInt()), quint8(listParts.value(1).toUInt()),
                              quint8(listParts.value(2).toUInt())};
}
} // namespace

// A manager whose schedule check runs only when Tick() is called, at the time Tick() is given.
class CScheduleRun
{
public:
    CScheduleRun()
        : m_spyExec(&m_fx.Mgr(), &CHOIDevMgr::OnScheduleExec),
          m_spyLog(&m_fx.Mgr(), &CHOIDevMgr::OnProgressLog)
    {
        m_fx.Mgr().Schedules().SetInterval(kNeverMs);
        // The clock reads m_now afresh on each call, so Tick() only has to assign m_now before it
        // starts the check.
        m_fx.Mgr().Schedules().SetClock([this] { return m_now; });
        m_pScene = m_fx.Mgr().AddScene("Lobby");
    }

    CSceneFixture& Fx() { return m_fx; }
    CHOIDevMgr& Mgr() { return m_fx.Mgr(); }
    CHOIScene* Scene() { return m_pScene; }
    QSignalSpy& ExecSpy() { return m_spyExec; }

    // Runs one check at "yyyy-MM-dd hh:mm:ss" and returns how many scenes it started.
    int Tick(const QString& strNow)
    {
        // Unlike the dates given to ToDate(), the fields here must be zero padded, as in
        // "2024-03-05 08:00:00". Text that does not fit the format gives an invalid time and no
        // error.
        m_now = QDateTime::fromString(strNow, "yyyy-MM-dd hh:mm:ss");
        const int nBefore = m_spyExec.size();
        // The slot is looked up by name at run time and called directly, as both sides live in one
        // thread, so its signals are already in the spy when the size is read. If the slot cannot
        // be called, -1 comes back, which no test expects, instead of a 0 that would look like a
        // check with nothing to start.
        return QMetaObject::invokeMethod(&m_fx.Mgr(), "slotOnCheckSchedule") ? m_spyExec.size() - nBefore
                                                                             : -1;
    }

    // Adds a daily schedule at "h:m:s" for the scene, by default the run's own.
    int AddDaily(const QString& strExec, CHOIScene* pScene = nullptr)
    {
        // Dates and weekdays keep their defaults, because a daily schedule looks at neither. The
        // return value is that of AddSchedule(): the index of the stored record, or -1 when it is
        // refused.
        T_Schedule schedule;
        schedule.nType = E_SCHT_DAILY;
        schedule.execTime = ToTime(strExec);
        schedule.pScene = pScene ? pScene : m_pScene;
        return m_fx.Mgr().AddSchedule(schedule);
    }

    // The log lines so far without their time stamp, and forgets them.
    QStringList TakeLog()
    {
        QStringList listLines;
        for (const QList<QVariant>& args : qAsConst(m_spyLog))
            listLines.append(args.at(0).toString().mid(kStampLen));
        // Without the clear, a test that compares the log tick by tick would see the lines of
        // earlier ticks again.
        m_spyLog.clear();
        return listLines;
    }

private:
    // Must stay ahead of the spies: members are built in this order, and the spies attach to this
    // fixture's manager. It is also destroyed after them.
    CSceneFixture m_fx;
    QDateTime m_now;
    QSignalSpy m_spyExec;
    QSignalSpy m_spyLog;
    // Belongs to the manager. After the manager removes the scene this pointer dangles, and
    // AddDaily() without a scene must not be used any more.
    CHOIScene* m_pScene = nullptr;
};

// The tests climb in layers. The first two call T_Schedule alone, the add and replace tests use a
// bare CHOIDevMgr, and the checker tests drive the whole path from clock to signal through
// CScheduleRun. Qt Test pairs a slot with the one of the same name ending in _data and runs it
// once per row, with the columns read back by QFETCH under the same names and types.
class TestSchedule : public QObject
{
    Q_OBJECT

private slots:
    void matchesDay_data();
    void matchesDay();
    void inWindow_data();
    void inWindow();
    void addSchedule_data();
    void addSchedule();
    void addScheduleStoresACopy();
    void replaceScheduleInPlace();
    void checker_data();
    void checker();
    void startsSceneAndLogs();
    void busySceneIsRetriedWithinTheWindow();
    void busyThroughTheWholeWindowLosesTheRun();
    void sceneOutsideTheListIsLeftAlone();
    void listenerMayDeleteScenesDuringTheCheck();
    void timerRunsTheCheck();
    void clearSchedules();
};

// The weekdays column is a bit mask from bit 0 for Monday to bit 6 for Sunday, so 1 means Mondays
// only and 255 includes every day. The fixed day, 4 March 2024, is a Monday.
void TestSchedule::matchesDay_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("weekdays");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("expected");

    const QDate monday(2024, 3, 4);
    QTest::newRow("once on its date") << int(E_SCHT_ONCE) << "2024-3-5"
                                      << "0-0-0" << 255 << QDate(2024, 3, 5) << true;
    QTest::newRow("once on the next day") << int(E_SCHT_ONCE) << "2024-3-5"
                                          << "0-0-0" << 255 << QDate(2024, 3, 6) << false;
    QTest::newRow("once without a date") << int(E_SCHT_ONCE) << "0-0-0"
                                         << "0-0-0" << 255 << monday << false;
    // Matches although the start lies in 2030 and no weekday is set, so neither field counts for
    // this type.
    QTest::newRow("daily ignores the dates") << int(E_SCHT_DAILY) << "2030-1-1"
                                             << "0-0-0" << 0 << monday << true;

    QTest::newRow("weekly on its weekday") << int(E_SCHT_WEEKLY) << "2024-1-1"
                                           << "2024-12-31" << 1 << monday << true;
    QTest::newRow("weekly on another weekday") << int(E_SCHT_WEEKLY) << "2024-1-1"
                                               << "2024-12-31" << 1 << monday.addDays(1) << false;
    // Six days after the Monday is Sunday, 10 March; 0x40 is bit 6 alone.
    QTest::newRow("weekly on Sunday, bit 6") << int(E_SCHT_WEEKLY) << "2024-1-1"
                                             << "2024-12-31" << 0x40 << monday.addDays(6) << true;
    QTest::newRow("weekly without weekdays") << int(E_SCHT_WEEKLY) << "2024-1-1"
                                             << "2024-12-31" << 0 << monday << false;
    QTest::newRow("weekly on its first day") << int(E_SCHT_WEEKLY) << "2024-3-4"
                                             << "2024-3-31" << 1 << monday << true;
    // The mask of 255 admits any weekday, so only the date range can be the reason for the
    // refusal. The row after the last day does the same.
    QTest::newRow("weekly before its first day") << int(E_SCHT_WEEKLY) << "2024-3-5"
                                                 << "2024-3-31" << 255 << monday << false;
    QTest::newRow("weekly on its last day") << int(E_SCHT_WEEKLY) << "2024-3-1"
                                            << "2024-3-4" << 1 << monday << true;
    QTest::newRow("weekly after its last day") << int(E_SCHT_WEEKLY) << "2024-3-1"
                                               << "2024-3-3" << 255 << monday << false;
    // The two ends are not treated alike: without an end no day matches, while without a start the
    // range is open at the front, as the next row shows.
    QTest::newRow("weekly without an end") << int(E_SCHT_WEEKLY) << "2024-1-1"
                                           << "0-0-0" << 255 << monday << false;
    QTest::newRow("weekly without a start") << int(E_SCHT_WEEKLY) << "0-0-0"
                                            << "2024-3-4" << 1 << monday << true;
    // 2023 had no 29 February, so this start counts like a missing one and leaves the range open.
    QTest::newRow("weekly with no calendar start") << int(E_SCHT_WEEKLY) << "2023-2-29"
                                                   << "2024-12-31" << 1 << monday << true;

    // Only month and day count. The range is stored with 1999 and still matches in 2024 and 2030,
    // and an empty weekday mask does not matter.
    QTest::newRow("yearly first day") << int(E_SCHT_YEARLY) << "1999-3-1"
                                      << "1999-3-31" << 0 << QDate(2024, 3, 1) << true;
    QTest::newRow("yearly last day") << int(E_SCHT_YEARLY) << "1999-3-1"
                                     << "1999-3-31" << 0 << QDate(2030, 3, 31) << true;
    QTest::newRow("yearly day before") << int(E_SCHT_YEARLY) << "1999-3-1"
                                       << "1999-3-31" << 0 << QDate(2024, 2, 29) << false;
    QTest::newRow("yearly day after") << int(E_SCHT_YEARLY) << "1999-3-1"
                                      << "1999-3-31" << 0 << QDate(2024, 4, 1) << false;
    // With the years left out, the start of 1 December lies after the end of 31 January, so the
    // range holds no day. Neither the December nor the January half matches.
    QTest::newRow("yearly across new year, December") << int(E_SCHT_YEARLY) << "2024-12-1"
                                                      << "2025-1-31" << 0 << QDate(2024, 12, 15) << false;
    QTest::newRow("yearly across new year, January") << int(E_SCHT_YEARLY) << "2024-12-1"
                                                     << "2025-1-31" << 0 << QDate(2025, 1, 15) << false;
    // The start must exist in the year of the tested day. 10 March lies inside the range in 2028,
    // but 2027 has no 29 February, so the whole range fails that year. A weekly schedule, by
    // contrast, treats such a start as open.
    QTest::newRow("yearly from 29 February, leap year") << int(E_SCHT_YEARLY) << "2024-2-29"
                                                        << "2024-3-31" << 0 << QDate(2028, 3, 10) << true;
    QTest::newRow("yearly from 29 February, other year") << int(E_SCHT_YEARLY) << "2024-2-29"
                                                         << "2024-3-31" << 0 << QDate(2027, 3, 10) << false;
    QTest::newRow("yearly with month 13") << int(E_SCHT_YEARLY) << "2024-1-1"
                                          << "2024-13-1" << 0 << QDate(2024, 5, 1) << false;

    QTest::newRow("type none") << int(E_SCHT_NONE) << "2024-3-4"
                               << "2024-3-4" << 255 << monday << false;
    // Dates and weekday would all fit here, so the type alone decides.
    QTest::newRow("unknown type") << 5 << "2024-3-4"
                                  << "2024-3-4" << 255 << monday << false;
}

void TestSchedule::matchesDay()
{
    QFETCH(int, type);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, weekdays);
    QFETCH(QDate, today);
    QFETCH(bool, expected);
    T_Schedule schedule;
    schedule.nType = type;
    schedule.startDate = ToDate(start);
    schedule.endDate = ToDate(end);
    schedule.nWeekdays = weekdays;
    QCOMPARE(schedule.MatchesDay(today), expected);
}

// The window takes in the execution time itself and ends before the same second one minute later:
// "8:0:0" covers 8:00:00 to 8:00:59.
void TestSchedule::inWindow_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("expected");
    QTest::newRow("at the time") << "8:0:0" << QTime(8, 0, 0) << true;
    QTest::newRow("last second of the minute") << "8:0:0" << QTime(8, 0, 59) << true;
    QTest::newRow("a minute late") << "8:0:0" << QTime(8, 1, 0) << false;
    QTest::newRow("a second early") << "8:0:0" << QTime(7, 59, 59) << false;
    QTest::newRow("an hour late") << "8:0:0" << QTime(9, 0, 30) << false;
    QTest::newRow("late evening, up to midnight") << "23:59:30" << QTime(23, 59, 59) << true;
    // A full minute from 23:59:30 would last until 0:00:30, but the window does not wrap into the
    // next day, so 0:00:10 is outside.
    QTest::newRow("late evening, not after midnight") << "23:59:30" << QTime(0, 0, 10) << false;
    QTest::newRow("midnight") << "0:0:0" << QTime(0, 0, 0) << true;
    // 24:00:00 is second 86400 of the day, and the last one a clock can show is 86399, so the
    // window is never reached.
    QTest::newRow("from 24:00 on never") << "24:0:0" << QTime(23, 59, 59) << false;
    // 8 hours and 75 minutes add up to 9:15:00, which puts 9:15:20 twenty seconds into the window.
    QTest::newRow("minutes counted as given") << "8:75:0" << QTime(9, 15, 20) << true;
}

void TestSchedule::inWindow()
{
    QFETCH(QString, exec);
    QFETCH(QTime, now);
    QFETCH(bool, expected);
    T_Schedule schedule;
    schedule.execTime = ToTime(exec);
    QCOMPARE(schedule.InWindow(now), expected);
}

// The expected value is the index AddSchedule() returns: 0 for the first record in an empty
// manager, -1 for a refused one.
void TestSchedule::addSchedule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withScene");
    QTest::addColumn<int>("expected");
    QTest::newRow("yearly") << int(E_SCHT_YEARLY) << true << 0;
    QTest::newRow("once") << int(E_SCHT_ONCE) << true << 0;
    QTest::newRow("none") << int(E_SCHT_NONE) << true << -1;
    QTest::newRow("past the last type") << 5 << true << -1;
    QTest::newRow("negative type") << -1 << true << -1;
    QTest::newRow("without scene") << int(E_SCHT_DAILY) << false << -1;
}

void TestSchedule::addSchedule()
{
    QFETCH(int, type);
    QFETCH(bool, withScene);
    QFETCH(int, expected);
    CHOIDevMgr mgr;
    T_Schedule schedule;
    schedule.nType = type;
    schedule.pScene = withScene ? mgr.AddScene("Lobby") : nullptr;
    QCOMPARE(mgr.AddSchedule(schedule), expected);
    QCOMPARE(mgr.Schedules().GetSchedules().size(), expected < 0 ? 0 : 1);
    // A stored record is replaced under the same rule; a refused record leaves it as it was.
    T_Schedule daily;
    daily.nType = E_SCHT_DAILY;
    daily.pScene = mgr.AddScene("Night");
    // The index is 1 when the record above was stored and 0 when it was refused. Using the
    // returned value lets the same lines serve both cases.
    const int nIndex = mgr.AddSchedule(daily);
    QCOMPARE(mgr.Schedules().ReplaceSchedule(nIndex, schedule), expected >= 0);
    // After a refused replacement the record must still be the daily one, not a half-copied mix.
    QCOMPARE(mgr.Schedules().GetSchedules().at(nIndex)->nType, expected >= 0 ? type : int(E_SCHT_DAILY));
}

void TestSchedule::replaceScheduleInPlace()
{
    CHOIDevMgr mgr;
    T_Schedule schedule;
    schedule.nType = E_SCHT_DAILY;
    schedule.pScene = mgr.AddScene("Lobby");
    QCOMPARE(mgr.AddSchedule(schedule), 0);
    T_Schedule* pStored = mgr.Schedules().GetSchedules().first();
    schedule.nType = E_SCHT_ONCE;
    schedule.execTime.nMinute = 30;
    QVERIFY(mgr.Schedules().ReplaceSchedule(0, schedule));
    // Compares addresses, not contents: the new values are written into the existing record, so a
    // pointer taken before the replacement stays valid.
    QCOMPARE(mgr.Schedules().GetSchedules(), QList<T_Schedule*>{pStored});
    QCOMPARE(pStored->nType, int(E_SCHT_ONCE));
    QCOMPARE(pStored->execTime.nMinute, quint8(30));
    // Index 1 is just past the single record. An index out of range is refused and does not
    // append.
    QVERIFY(!mgr.Schedules().ReplaceSchedule(1, schedule));
    QVERIFY(!mgr.Schedules().ReplaceSchedule(-1, schedule));
    QCOMPARE(mgr.Schedules().GetSchedules().size(), 1);
}

void TestSchedule::addScheduleStoresACopy()
{
    CHOIDevMgr mgr;
    T_Schedule schedule;
    // A fresh record is active, unmarked and open to all weekdays, so a caller sets only what its
    // type needs.
    QVERIFY(schedule.activited && !schedule.limit_date && !schedule.bExecuted);
    QCOMPARE(schedule.nWeekdays, 255);
    schedule.nType = E_SCHT_DAILY;
    schedule.pScene = mgr.AddScene("Lobby");
    QCOMPARE(mgr.AddSchedule(schedule), 0);
    schedule.execTime.nHour = 9;
    QCOMPARE(mgr.AddSchedule(schedule), 1);
    // The list must not point to the caller's local record. The hour changed to 9 between the two
    // calls shows up in the second record only, and the first keeps 0.
    QVERIFY(mgr.Schedules().GetSchedules().at(0) != &schedule);
    QCOMPARE(mgr.Schedules().GetSchedules().at(0)->execTime.nHour, quint8(0));
    QCOMPARE(mgr.Schedules().GetSchedules().at(1)->execTime.nHour, quint8(9));
}

// Each row is one schedule and a series of ticks against the same manager, so the executed mark
// carries over from tick to tick. The runs column has one digit for each tick.
void TestSchedule::checker_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("weekdays");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QString>("runs"); // per tick: 1 when the scene was started

    const int nOnce = E_SCHT_ONCE;
    // The first tick is a second early, the second starts the scene, the next two fall in the
    // window but find the mark set, and the last is past it: 01000.
    QTest::newRow("once, runs at the first tick of its minute")
        << nOnce << "2024-3-5"
        << "0-0-0" << 255 << "8:0:0" << true
        << QStringList{"2024-03-05 07:59:59", "2024-03-05 08:00:00", "2024-03-05 08:00:01",
                       "2024-03-05 08:00:59", "2024-03-05 08:01:00"}
        << "01000";
    QTest::newRow("once, program started within the minute")
        << nOnce << "2024-3-5"
        << "0-0-0" << 255 << "8:0:0" << true << QStringList{"2024-03-05 08:00:40", "2024-03-05 08:00:41"}
        << "10";
    // A missed minute is not made up for later, even on the right day.
    QTest::newRow("once, program started after the minute")
        << nOnce << "2024-3-5"
        << "0-0-0" << 255 << "8:0:0" << true << QStringList{"2024-03-05 08:01:00"} << "0";
    QTest::newRow("once, another day")
        << nOnce << "2024-3-5"
        << "0-0-0" << 255 << "8:0:0" << true << QStringList{"2024-03-06 08:00:00"} << "0";
    // The tick at 08:01:00 lies outside the window and clears the mark, which lets the next day's
    // first tick start the scene again.
    QTest::newRow("daily, once a day")
        << int(E_SCHT_DAILY) << "0-0-0"
        << "0-0-0" << 255 << "8:0:0" << true
        << QStringList{"2024-03-05 08:00:00", "2024-03-05 08:00:30", "2024-03-05 08:01:00",
                       "2024-03-06 08:00:10", "2024-03-06 08:00:20"}
        << "10010";
    // The mark goes when the window is over, so a clock set back runs the schedule again.
    QTest::newRow("daily, mark cleared at the end of the minute")
        << int(E_SCHT_DAILY) << "0-0-0"
        << "0-0-0" << 255 << "8:0:0" << true
        << QStringList{"2024-03-05 08:00:00", "2024-03-05 08:00:59", "2024-03-05 08:01:00",
                       "2024-03-05 08:00:30"}
        << "1001";
    QTest::newRow("daily, late window reaches midnight")
        << int(E_SCHT_DAILY) << "0-0-0"
        << "0-0-0" << 255 << "23:59:30" << true << QStringList{"2024-03-05 23:59:29", "2024-03-05 23:59:59"}
        << "01";
    QTest::newRow("daily, late window cut at midnight")
        << int(E_SCHT_DAILY) << "0-0-0"
        << "0-0-0" << 255 << "23:59:30" << true << QStringList{"2024-03-06 00:00:00", "2024-03-06 00:00:29"}
        << "00";
    // 4 and 11 March are Mondays and run. The Tuesday tick has the right time but the wrong day,
    // and it still clears the mark; otherwise 11 March would find it set. 1 April is a Monday too,
    // but past the end of the range.
    QTest::newRow("weekly on Mondays within its range")
        << int(E_SCHT_WEEKLY) << "2024-3-1"
        << "2024-3-31" << 1 << "8:0:0" << true
        << QStringList{"2024-03-04 08:00:00", "2024-03-05 08:00:00", "2024-03-11 08:00:00",
                       "2024-04-01 08:00:00"}
        << "1010";
    QTest::newRow("weekly without weekdays")
        << int(E_SCHT_WEEKLY) << "2024-3-1"
        << "2024-3-31" << 0 << "8:0:0" << true << QStringList{"2024-03-04 08:00:00"} << "0";
    QTest::newRow("weekly ending 0-0-0")
        << int(E_SCHT_WEEKLY) << "2024-3-1"
        << "0-0-0" << 255 << "8:0:0" << true << QStringList{"2024-03-04 08:00:00"} << "0";
    QTest::newRow("yearly across new year never")
        << int(E_SCHT_YEARLY) << "2024-12-1"
        << "2024-1-31" << 255 << "8:0:0" << true << QStringList{"2024-12-15 08:00:00", "2025-01-15 08:00:00"}
        << "00";
    // The tick at 08:01:00 is needed: it clears the mark of 2024, so that the last day of the
    // range in 2025 can run.
    QTest::newRow("yearly in March") << int(E_SCHT_YEARLY) << "2000-3-1"
                                     << "2000-3-31" << 255 << "8:0:0" << true
                                     << QStringList{"2024-03-01 08:00:00", "2024-03-01 08:01:00",
                                                    "2025-03-31 08:00:00", "2025-04-01 08:00:00"}
                                     << "1010";
    QTest::newRow("not active") << int(E_SCHT_DAILY) << "0-0-0"
                                << "0-0-0" << 255 << "8:0:0" << false << QStringList{"2024-03-05 08:00:00"}
                                << "0";
}

void TestSchedule::checker()
{
    QFETCH(int, type);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, weekdays);
    QFETCH(QString, exec);
    QFETCH(bool, active);
    QFETCH(QStringList, ticks);
    QFETCH(QString, runs);
    CScheduleRun run;
    T_Schedule schedule;
    schedule.nType = type;
    schedule.startDate = ToDate(start);
    schedule.endDate = ToDate(end);
    schedule.nWeekdays = weekdays;
    schedule.execTime = ToTime(exec);
    schedule.activited = active;
    schedule.pScene = run.Scene();
    // Rows that never run are stored as well: adding checks the type and the scene, not whether
    // the dates can ever match.
    QCOMPARE(run.Mgr().AddSchedule(schedule), 0);
    QString strRuns;
    // Each tick adds its count as text, so two starts in one tick or a failed call (-1) would
    // spoil the string as surely as a wrong digit.
    for (const QString& strTick : qAsConst(ticks))
        strRuns += QString::number(run.Tick(strTick));
    QCOMPARE(strRuns, runs);
}

void TestSchedule::startsSceneAndLogs()
{
    CScheduleRun run;
    run.AddDaily("8:0:0");
    QCOMPARE(run.Tick("2024-03-05 08:00:05"), 1);
    QCOMPARE(run.ExecSpy().first().first().value<CHOIScene*>(), run.Scene());
    // The scene has no devices, so the apply it starts fails at once.
    const QStringList run1{"Scene('Lobby') execute by schedule...", "Apply scene ...",
                           "Scene('Lobby') fails to be applied."};
    QCOMPARE(run.TakeLog(), run1);
    // The mark records that the scene was started, not that the apply succeeded, so a failed apply
    // is not repeated in the same minute.
    QVERIFY(run.Mgr().Schedules().GetSchedules().first()->bExecuted);
}

void TestSchedule::busySceneIsRetriedWithinTheWindow()
{
    CScheduleRun run;
    run.AddDaily("8:0:0");
    // A second schedule of the same scene and time waits like the first.
    run.AddDaily("8:0:0");
    CHOIDev* pRx = run.Fx().Dev("RA-1");
    // A scene with a device still to be waited for counts as applying, which holds off the
    // schedule without any real operation.
    run.Scene()->AddPendingDev(pRx);

    const QString strBusy = "Scene('Lobby') is applying, failed to execute by schedule.";
    QCOMPARE(run.Tick("2024-03-05 08:00:00"), 0);
    QCOMPARE(run.TakeLog(), QStringList({strBusy, strBusy}));
    QCOMPARE(run.Tick("2024-03-05 08:00:01"), 0);
    QCOMPARE(run.TakeLog(), QStringList({strBusy, strBusy}));
    // A busy scene leaves the mark unset, and that is what makes the next tick try again.
    QVERIFY(!run.Mgr().Schedules().GetSchedules().first()->bExecuted);

    // The running operation ends: its last device is no longer waited for.
    run.Scene()->RemoveDev(pRx);
    // Both schedules start in one tick, because the apply started by the first fails at once and
    // the scene is free again when the walk reaches the second.
    QCOMPARE(run.Tick("2024-03-05 08:00:02"), 2);
    const QStringList run1{"Scene('Lobby') execute by schedule...", "Apply scene ...",
                           "Scene('Lobby') fails to be applied."};
    QCOMPARE(run.TakeLog(), run1 + run1);
    // Still within the minute, but both records are marked by now, so there is neither a start nor
    // a log line.
    QCOMPARE(run.Tick("2024-03-05 08:00:03"), 0);
    QVERIFY(run.TakeLog().isEmpty());
}

void TestSchedule::busyThroughTheWholeWindowLosesTheRun()
{
    CScheduleRun run;
    run.AddDaily("8:0:0");
    CHOIDev* pRx = run.Fx().Dev("RA-1");
    run.Scene()->AddPendingDev(pRx);
    // The last second of the window is the only try this schedule gets, and the scene is busy.
    QCOMPARE(run.Tick("2024-03-05 08:00:59"), 0);
    run.Scene()->RemoveDev(pRx);
    // The scene is free now, but the window is over: no late start and no further log line. The
    // run is lost for this day only, as the tick on the next day shows.
    QCOMPARE(run.Tick("2024-03-05 08:01:00"), 0);
    QCOMPARE(run.TakeLog(), QStringList{"Scene('Lobby') is applying, failed to execute by schedule."});
    QCOMPARE(run.Tick("2024-03-06 08:00:00"), 1);
}

void TestSchedule::sceneOutsideTheListIsLeftAlone()
{
    CScheduleRun run;
    // Knows the manager but was not made by AddScene(), so it is not in the manager's scene list.
    CHOIScene loose(&run.Mgr(), run.Mgr().Catalogue(), "Loose");
    run.AddDaily("0:0:0", &loose);
    // The check passes over a scene that is not listed without logging it and without setting the
    // mark.
    QCOMPARE(run.Tick("2024-03-05 00:00:00"), 0);
    QVERIFY(run.TakeLog().isEmpty());
    QVERIFY(!run.Mgr().Schedules().GetSchedules().first()->bExecuted);
    // The loose scene goes before the manager; no schedule may point to it then.
    run.Mgr().ClearSchedules();
}

void TestSchedule::listenerMayDeleteScenesDuringTheCheck()
{
    CScheduleRun run;
    run.AddDaily("0:0:0");
    run.AddDaily("0:0:0", run.Mgr().AddScene("Hall"));
    // The listener runs inside the emit, in the middle of the walk over the schedules, and
    // removing a scene also removes the schedules that point to it. The pointer returned by
    // Scene() dangles from then on.
    QObject::connect(&run.Mgr(), &CHOIDevMgr::OnScheduleExec, &run.Mgr(), [&run] {
        while (run.Mgr().SceneCount() > 0)
            run.Mgr().RemoveSceneAt(0);
    });
    // The first start deletes both scenes and so both schedules; the walk must not touch them again.
    QCOMPARE(run.Tick("2024-03-05 00:00:00"), 1);
    QVERIFY(run.Mgr().Schedules().GetSchedules().isEmpty());
}

void TestSchedule::timerRunsTheCheck()
{
    CHOIDevMgr mgr;
    // The clock stands still inside the window, so whichever timer tick comes first finds the
    // schedule due.
    mgr.Schedules().SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 0, 10)); });
    mgr.Schedules().SetInterval(1);
    T_Schedule schedule;
    schedule.nType = E_SCHT_ONCE;
    schedule.startDate = ToDate("2024-3-5");
    schedule.execTime = ToTime("8:0:0");
    schedule.pScene = mgr.AddScene("Lobby");
    mgr.AddSchedule(schedule);
    // Attaching the spy after the schedule was added loses nothing: the timer can fire only once
    // wait() runs the event loop.
    QSignalSpy spyExec(&mgr, &CHOIDevMgr::OnScheduleExec);
    QVERIFY(spyExec.wait(HoiTest::kShortMs));
    QCOMPARE(spyExec.size(), 1);
}

void TestSchedule::clearSchedules()
{
    CScheduleRun run;
    for (const char* szExec : {"0:0:0", "1:0:0", "2:0:0"})
        run.AddDaily(szExec);
    // Takes out the middle one of three. Index 5 does not exist and is ignored without harm to the
    // rest.
    run.Mgr().Schedules().RemoveScheduleAt(1);
    run.Mgr().Schedules().RemoveScheduleAt(5);
    QCOMPARE(run.Mgr().Schedules().GetSchedules().size(), 2);
    // The record for hour 2 has moved from index 2 to index 1, so an index kept from AddSchedule()
    // is not valid after a removal.
    QCOMPARE(run.Mgr().Schedules().GetSchedules().at(1)->execTime.nHour, quint8(2));
    run.Mgr().ClearSchedules();
    QVERIFY(run.Mgr().Schedules().GetSchedules().isEmpty());
    // The schedule for 0:0:0 would have been due at this tick.
    QCOMPARE(run.Tick("2024-03-05 00:00:00"), 0);
}

// The test class with its Q_OBJECT is declared in this source file, so the moc output has to be
// included after it, or its meta object would be missing at link time.
HOI_TEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
