// The schedule runner on its own: a clock the test sets, a log and a scene list of the test's, no
// manager and no devices.
#include "hoidev/hoiscene.h"
#include "hoidev/operationlog.h"
#include "hoidev/schedulerunner.h"
#include "hoiprod/prodcatalogue.h"
#include "testmain.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// "yyyy-MM-dd hh:mm:ss - " before every log line.
const int kStampLen = 22;

// The scene pointer is passed on unchecked, which lets a test build a record with a null scene and
// see it refused.
T_Schedule DailyAt(CHOIScene* pScene, int nHour, int nMinute)
{
    T_Schedule schedule;
    schedule.nType = E_SCHT_DAILY;
    schedule.execTime = {quint8(nHour), quint8(nMinute), 0};
    schedule.pScene = pScene;
    return schedule;
}
} // namespace

class TestScheduleRunner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timerRunsTheCheckOnTheClockGiven();
    void sceneOutOfTheListWaitsUntilListedAgain();
    void removedSceneTakesItsSchedules();
    void refusedRecordsAreNotStored();

private:
    QStringList TakeLog();

    // Held by value and declared ahead of the pointers, so it exists before the log and the scene
    // are built from it and is destroyed after them.
    CProdCatalogue m_catalogue;
    std::unique_ptr<COperationLog> m_pLog;
    std::unique_ptr<QSignalSpy> m_pLogSpy;
    std::unique_ptr<CHOIScene> m_pScene;
    // The answer the runner gets when it asks whether a scene is in the list; changing it takes
    // effect at the next check.
    bool m_bListed = true;
    QDateTime m_now;
    std::unique_ptr<CScheduleRunner> m_pRunner;
};

void TestScheduleRunner::init()
{
    // The manager registers it in a program; the spy needs it here.
    qRegisterMetaType<CHOIScene*>("CHOIScene*");
    m_pLog = std::make_unique<COperationLog>(m_catalogue, [] { return true; });
    m_pLogSpy = std::make_unique<QSignalSpy>(m_pLog.get(), &COperationLog::OnLine);
    m_pScene = std::make_unique<CHOIScene>(nullptr, m_catalogue, "Lobby");
    m_bListed = true;
    // Exactly one minute before the 8:00 window opens, so a check made without moving the clock
    // starts nothing.
    m_now = QDateTime(QDate(2024, 3, 5), QTime(7, 59, 0));
    m_pRunner =
        std::make_unique<CScheduleRunner>(*m_pLog, [this](CHOIScene* pScene) { return m_bListed && pScene; });
    m_pRunner->SetClock([this] { return m_now; });
}

// The runner goes first, since it was given the log and its records point to the scene. The spy
// goes before the log it watches.
void TestScheduleRunner::cleanup()
{
    m_pRunner.reset();
    m_pScene.reset();
    m_pLogSpy.reset();
    m_pLog.reset();
}

QStringList TestScheduleRunner::TakeLog()
{
    QStringList listLines;
    for (const QList<QVariant>& args : qAsConst(*m_pLogSpy))
        listLines.append(args.at(0).toString().mid(kStampLen));
    m_pLogSpy->clear();
    return listLines;
}

// The runner's own timer starts the scene once its clock reaches the window, and once only.
void TestScheduleRunner::timerRunsTheCheckOnTheClockGiven()
{
    QSignalSpy spyExec(m_pRunner.get(), &CScheduleRunner::OnScheduleExec);
    QCOMPARE(m_pRunner->AddSchedule(DailyAt(m_pScene.get(), 8, 0)), 0);
    m_pRunner->CheckSchedules();
    QCOMPARE(spyExec.size(), 0);
    // 7:59:00 plus 60 seconds is 8:00:00, the first second of the window. The clock is moved
    // before the interval is shortened, so the first quick tick is already due.
    m_now = m_now.addSecs(60);
    m_pRunner->SetInterval(1);
    QVERIFY(spyExec.wait(HoiTest::kShortMs));
    QCOMPARE(spyExec.first().first().value<CHOIScene*>(), m_pScene.get());
    // The empty scene's apply fails at once; its lines are the scene's, not the runner's.
    QCOMPARE(TakeLog(), QStringList{"Scene('Lobby') execute by schedule..."});
    // The clock still shows 8:00:00, so only the executed mark keeps this check from starting the
    // scene again.
    m_pRunner->CheckSchedules();
    QCOMPARE(spyExec.size(), 1);
    QVERIFY(m_pRunner->GetSchedules().first()->bExecuted);
}

void TestScheduleRunner::sceneOutOfTheListWaitsUntilListedAgain()
{
    QSignalSpy spyExec(m_pRunner.get(), &CScheduleRunner::OnScheduleExec);
    m_pRunner->AddSchedule(DailyAt(m_pScene.get(), 8, 0));
    m_now = QDateTime(QDate(2024, 3, 5), QTime(8, 0, 10));
    m_bListed = false;
    m_pRunner->CheckSchedules();
    QCOMPARE(spyExec.size(), 0);
    QVERIFY(TakeLog().isEmpty());
    m_bListed = true;
    // The time is unchanged since the check that passed the scene over, which shows that the
    // earlier check left the record unmarked.
    m_pRunner->CheckSchedules();
    QCOMPARE(spyExec.size(), 1);
}

void TestScheduleRunner::removedSceneTakesItsSchedules()
{
    CHOIScene other(nullptr, m_catalogue, "Other");
    m_pRunner->AddSchedule(DailyAt(m_pScene.get(), 8, 0));
    m_pRunner->AddSchedule(DailyAt(&other, 9, 0));
    m_pRunner->AddSchedule(DailyAt(m_pScene.get(), 10, 0));
    // The two records to remove lie on either side of one that must stay, so the removal has to
    // cope with shifting positions.
    m_pRunner->RemoveSchedulesOf(m_pScene.get());
    QCOMPARE(m_pRunner->GetSchedules().size(), 1);
    QCOMPARE(m_pRunner->GetSchedules().first()->pScene, &other);
    // The other scene is local and ends with this function, while the runner lives until
    // cleanup(), so no record may point to it by then.
    m_pRunner->ClearSchedules();
}

void TestScheduleRunner::refusedRecordsAreNotStored()
{
    T_Schedule noScene = DailyAt(nullptr, 8, 0);
    T_Schedule noType = DailyAt(m_pScene.get(), 8, 0);
    noType.nType = E_SCHT_NONE;
    QCOMPARE(m_pRunner->AddSchedule(noScene), -1);
    QCOMPARE(m_pRunner->AddSchedule(noType), -1);
    // Index 0 shows that the two refused records took no place in the list.
    QCOMPARE(m_pRunner->AddSchedule(DailyAt(m_pScene.get(), 8, 0)), 0);
    QVERIFY(!m_pRunner->ReplaceSchedule(0, noType));
    QVERIFY(!m_pRunner->ReplaceSchedule(1, DailyAt(m_pScene.get(), 9, 0)));
    QVERIFY(m_pRunner->ReplaceSchedule(0, DailyAt(m_pScene.get(), 9, 0)));
    // The hour 9 can come only from the last replacement, since the two before it were refused.
    QCOMPARE(int(m_pRunner->GetSchedules().first()->execTime.nHour), 9);
}

HOI_TEST_GUILESS_MAIN(TestScheduleRunner)
#include "tst_schedulerunner.moc"
