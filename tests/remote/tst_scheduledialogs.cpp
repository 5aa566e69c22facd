// The schedule list and its edit dialog with the real manager and its schedule clock: the columns, the
// buttons, the checks of the edit dialog at the edges of the start minute, editing a schedule from a
// project file, removing several at once, and schedules whose scene is gone.
#include "consolefixture.h"
#include "dialoghooks.h"
#include "dlgschedule.h"
#include "dlgscheduleedit2.h"
#include "hoidev/hoiscene.h"
#include "modalwatcher.h"
#include "testmain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace HoiTest;

namespace {
// What the edit dialog showed when it opened and how it answered OK.
struct T_EditSeen
{
    QDate date;
    QTime time;
    QStringList listScenes;
    QString strScene; // the current scene, empty when there is none
    bool bStayedOpen = false;
    QString strFocus; // the field the focus went to when it stayed open
};

// Answers the edit dialog: notes what it shows, lets fnFill change the fields, presses OK and, when the
// dialog stays open, notes where the focus went and then, unless fnAgain acts, cancels it.
CModalWatcher::Answer Edit(T_EditSeen* pSeen, const std::function<void(QWidget*)>& fnFill,
                           const std::function<void(QWidget*)>& fnAgain = {})
{
    return [pSeen, fnFill, fnAgain](QWidget* pWidget) {
        auto* pScenes = pWidget->findChild<QComboBox*>("cmbScenes");
        pSeen->date = pWidget->findChild<QDateEdit*>("dateEditStart")->date();
        pSeen->time = pWidget->findChild<QTimeEdit*>("timeEdit")->time();
        for (int i = 0; i < pScenes->count(); ++i)
            pSeen->listScenes << pScenes->itemText(i);
        pSeen->strScene = pScenes->currentText();
        if (fnFill)
            fnFill(pWidget);
        QPushButton* pOk = pWidget->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        pOk->click();
        pSeen->bStayedOpen = pWidget->isVisible();
        if (!pSeen->bStayedOpen)
            return;
        pSeen->strFocus = pWidget->focusWidget() ? pWidget->focusWidget()->objectName() : QString();
        if (fnAgain) {
            fnAgain(pWidget);
            pOk->click();
        }
        if (pWidget->isVisible())
            CModalWatcher::Dismiss()(pWidget);
    };
}

std::function<void(QWidget*)> Fill(const QDate& date, const QTime& time, const QString& strScene)
{
    return [date, time, strScene](QWidget* pWidget) {
        if (date.isValid())
            pWidget->findChild<QDateEdit*>("dateEditStart")->setDate(date);
        if (time.isValid())
            pWidget->findChild<QTimeEdit*>("timeEdit")->setTime(time);
        if (!strScene.isEmpty())
            pWidget->findChild<QComboBox*>("cmbScenes")->setCurrentText(strScene);
    };
}

T_Schedule Record(int nType, const QDate& start, const QDate& end, const QTime& time, CHOIScene* pScene)
{
    T_Schedule schedule;
    schedule.nType = nType;
    schedule.startDate = {quint16(start.year()), quint16(start.month()), quint16(start.day())};
    schedule.endDate = {quint16(end.year()), quint16(end.month()), quint16(end.day())};
    schedule.execTime = {quint8(time.hour()), quint8(time.minute()), quint8(time.second())};
    schedule.pScene = pScene;
    return schedule;
}

QString Texts(const QTreeWidgetItem* pItem)
{
    return pItem->text(0) + "|" + pItem->text(1) + "|" + pItem->text(2);
}
} // namespace

class TestScheduleDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listColumnsAndButtons();
    void validationAtTheMinuteEdges_data();
    void validationAtTheMinuteEdges();
    void editingAWeeklyScheduleMakesItOneTime();
    void removingSeveralAsksOnce();
    void scheduleWithoutScene();
    void sceneDeletedWhileTheEditDialogIsOpen();
    void sceneDeletedWhileTheListIsOpen();
    void timeTypedAfterAClick_data();
    void timeTypedAfterAClick();

private:
    void SetClock(const QDateTime& now);
    // The list dialog, shown; its watcher exists from then on.
    void OpenList();
    QPushButton* Button(const QString& strName) const { return m_pList->findChild<QPushButton*>(strName); }
    QTreeWidget* Tree() const { return m_pList->findChild<QTreeWidget*>("treeWidget"); }
    const QList<T_Schedule*>& Schedules() { return m_pFixture->Mgr().Schedules().GetSchedules(); }

    std::unique_ptr<CConsoleFixture> m_pFixture;
    std::unique_ptr<CDlgSchedule> m_pList;
    std::unique_ptr<CModalWatcher> m_pWatcher;
    CHOIScene* m_pLobby = nullptr;
    CHOIScene* m_pNight = nullptr;
};

void TestScheduleDialogs::init()
{
    m_pFixture = std::make_unique<CConsoleFixture>();
    QVERIFY(m_pFixture->IsValid());
    // The checker stays out of the way: these tests only edit the records.
    m_pFixture->Mgr().Schedules().SetInterval(24 * 3600 * 1000);
    SetClock(QDateTime(QDate(2024, 6, 3), QTime(10, 15, 0)));
    m_pLobby = m_pFixture->AddScene("Lobby");
    m_pNight = m_pFixture->AddScene("Night");
}

void TestScheduleDialogs::cleanup()
{
    m_pWatcher.reset();
    m_pList.reset();
    m_pFixture.reset();
}

void TestScheduleDialogs::SetClock(const QDateTime& now)
{
    m_pFixture->Mgr().Schedules().SetClock([now] { return now; });
}

void TestScheduleDialogs::OpenList()
{
    m_pList = std::make_unique<CDlgSchedule>();
    m_pList->show();
    m_pWatcher = std::make_unique<CModalWatcher>();
}

void TestScheduleDialogs::listColumnsAndButtons()
{
    {
        // Empty: nothing to modify or remove. The hook runs the list modally over its parent.
        OpenList();
        QVERIFY(!Button("btnModify")->isEnabled() && !Button("btnRemove")->isEnabled());
        QWidget parent;
        DialogHooks::ShowSchedules(&parent);
        QCOMPARE(m_pWatcher->Shown().size(), 1);
        QCOMPARE(m_pWatcher->Shown().first().strClass + " " + m_pWatcher->Shown().first().strTitle,
                 QString("CDlgSchedule Schedule"));
        QVERIFY(m_pWatcher->Shown().first().bHasParent);
    }
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    QCOMPARE(
        mgr.AddSchedule(Record(E_SCHT_ONCE, QDate(2015, 3, 7), QDate(2015, 3, 7), QTime(8, 5, 30), m_pLobby)),
        0);
    QCOMPARE(mgr.AddSchedule(Record(E_SCHT_DAILY, QDate(2024, 12, 24), QDate(), QTime(23, 0), m_pNight)), 1);
    OpenList();
    QCOMPARE(Tree()->headerItem()->text(0) + Tree()->headerItem()->text(1) + Tree()->headerItem()->text(2),
             QString("SceneDateTime"));
    QCOMPARE(Tree()->topLevelItemCount(), 2);
    QCOMPARE(Texts(Tree()->topLevelItem(0)), QString("Lobby|2015-3-7|08:05"));
    QCOMPARE(Texts(Tree()->topLevelItem(1)), QString("Night|2024-12-24|23:00"));
    Tree()->topLevelItem(0)->setSelected(true);
    QVERIFY(Button("btnModify")->isEnabled() && Button("btnRemove")->isEnabled());
    Tree()->topLevelItem(1)->setSelected(true);
    QVERIFY(!Button("btnModify")->isEnabled() && Button("btnRemove")->isEnabled());
    Tree()->clearSelection();
    QVERIFY(!Button("btnModify")->isEnabled() && !Button("btnRemove")->isEnabled());
}

void TestScheduleDialogs::validationAtTheMinuteEdges_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("date"); // invalid: left as the dialog opens
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("focus");

    const QDate today(2024, 6, 3);
    const QString kEarlier = "Start datetime can not be earlier than the current datetime!";
    QTest::newRow("no scene") << QDateTime(today, QTime(10, 15)) << QDate() << QTime(11, 0) << QString()
                              << "Select a scene to execute!"
                              << "cmbScenes";
    QTest::newRow("as it opens: 00:00 today")
        << QDateTime(today, QTime(10, 15)) << QDate() << QTime() << "Lobby" << kEarlier << "dateEditStart";
    QTest::newRow("the second before the minute") << QDateTime(today, QTime(10, 14, 59, 999)) << QDate()
                                                  << QTime(10, 15) << "Lobby" << QString() << QString();
    QTest::newRow("the minute's first moment")
        << QDateTime(today, QTime(10, 15)) << QDate() << QTime(10, 15) << "Night" << QString() << QString();
    QTest::newRow("a millisecond into the minute") << QDateTime(today, QTime(10, 15, 0, 1)) << QDate()
                                                   << QTime(10, 15) << "Lobby" << kEarlier << "dateEditStart";
    QTest::newRow("the minute's last second") << QDateTime(today, QTime(10, 15, 59)) << QDate()
                                              << QTime(10, 15) << "Lobby" << kEarlier << "dateEditStart";
    QTest::newRow("the next minute") << QDateTime(today, QTime(10, 15, 59)) << QDate() << QTime(10, 16)
                                     << "Lobby" << QString() << QString();
    QTest::newRow("just past midnight tomorrow") << QDateTime(today, QTime(23, 59, 59)) << today.addDays(1)
                                                 << QTime(0, 0) << "Lobby" << QString() << QString();
    QTest::newRow("late yesterday") << QDateTime(today, QTime(0, 0, 30)) << today.addDays(-1) << QTime(23, 59)
                                    << "Lobby" << kEarlier << "dateEditStart";
}

void TestScheduleDialogs::validationAtTheMinuteEdges()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, scene);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    SetClock(now);
    OpenList();
    T_EditSeen seen;
    m_pWatcher->Then(Edit(&seen, Fill(date, time, scene)));
    Button("btnAdd")->click();
    // A new schedule starts at 00:00 on the clock's day, with no scene.
    QCOMPARE(seen.date, now.date());
    QCOMPARE(seen.time, QTime(0, 0));
    QCOMPARE(seen.listScenes, QStringList({"Lobby", "Night"}));
    QCOMPARE(seen.strScene, QString());
    QCOMPARE(m_pWatcher->Shown().first().strTitle, QString("Edit Schedule"));
    QVERIFY(!m_pWatcher->Shown().first().bHasParent);
    if (!refusal.isEmpty()) {
        QCOMPARE(m_pWatcher->BoxTexts(), QStringList{refusal});
        QVERIFY(seen.bStayedOpen);
        QCOMPARE(seen.strFocus, focus);
        QCOMPARE(Schedules().size(), 0);
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        return;
    }
    QCOMPARE(m_pWatcher->BoxTexts(), QStringList());
    QVERIFY(!seen.bStayedOpen);
    QCOMPARE(Schedules().size(), 1);
    const T_Schedule& stored = *Schedules().first();
    const QDate start = date.isValid() ? date : now.date();
    QCOMPARE(stored.nType, int(E_SCHT_ONCE));
    QCOMPARE(stored.pScene, m_pFixture->Mgr().FindScene(scene));
    QCOMPARE(QDate(stored.startDate.nYear, stored.startDate.nMonth, stored.startDate.nDay), start);
    QCOMPARE(QDate(stored.endDate.nYear, stored.endDate.nMonth, stored.endDate.nDay), start);
    QCOMPARE(QTime(stored.execTime.nHour, stored.execTime.nMinute, stored.execTime.nSecond), time);
    QCOMPARE(stored.nWeekdays, 255);
    QVERIFY(stored.limit_date && stored.activited && !stored.bExecuted);
    QCOMPARE(Tree()->topLevelItemCount(), 1);
    QCOMPARE(Texts(Tree()->topLevelItem(0)),
             QString("%1|%2|%3").arg(scene, start.toString("yyyy-M-d"), time.toString("hh:mm")));
}

void TestScheduleDialogs::editingAWeeklyScheduleMakesItOneTime()
{
    // A weekly schedule from a project file: Mondays of 2024 at 07:30:15, switched off.
    auto* pWeekly = new T_Schedule(
        Record(E_SCHT_WEEKLY, QDate(2024, 1, 1), QDate(2024, 12, 31), QTime(7, 30, 15), m_pNight));
    pWeekly->nWeekdays = 1;
    pWeekly->activited = false;
    m_pFixture->Mgr().Schedules().AddImportedSchedule(pWeekly);
    OpenList();
    QTreeWidgetItem* pItem = Tree()->topLevelItem(0);
    QCOMPARE(Texts(pItem), QString("Night|2024-1-1|07:30"));
    Tree()->setCurrentItem(pItem);

    // Cancelled: the record stays as it was.
    T_EditSeen cancelled;
    m_pWatcher->Then([&cancelled](QWidget* pWidget) {
        cancelled.strScene = pWidget->findChild<QComboBox*>("cmbScenes")->currentText();
        pWidget->findChild<QDateEdit*>("dateEditStart")->setDate(QDate(2024, 7, 1));
        CModalWatcher::Dismiss()(pWidget);
    });
    Button("btnModify")->click();
    QCOMPARE(cancelled.strScene, QString("Night"));
    QCOMPARE(pWeekly->nType, int(E_SCHT_WEEKLY));
    QCOMPARE(pWeekly->startDate.nMonth, quint16(1));

    // Its start has passed: only a later date is taken. The time keeps its seconds.
    T_EditSeen seen;
    m_pWatcher->Then(Edit(&seen, {}, Fill(QDate(2024, 6, 10), QTime(), QString())));
    // A double click on any item edits the current one.
    emit Tree()->doubleClicked(Tree()->model()->index(0, 2));
    QCOMPARE(seen.date, QDate(2024, 1, 1));
    QCOMPARE(seen.time, QTime(7, 30, 15));
    QCOMPARE(seen.strScene, QString("Night"));
    QCOMPARE(m_pWatcher->BoxTexts(),
             QStringList{"Start datetime can not be earlier than the current datetime!"});
    QCOMPARE(Schedules(), QList<T_Schedule*>{pWeekly});
    QCOMPARE(pWeekly->nType, int(E_SCHT_ONCE));
    QCOMPARE(pWeekly->nWeekdays, 255);
    QVERIFY(pWeekly->limit_date);
    QVERIFY(!pWeekly->activited);
    QCOMPARE(QDate(pWeekly->startDate.nYear, pWeekly->startDate.nMonth, pWeekly->startDate.nDay),
             QDate(2024, 6, 10));
    QCOMPARE(QDate(pWeekly->endDate.nYear, pWeekly->endDate.nMonth, pWeekly->endDate.nDay),
             QDate(2024, 6, 10));
    QCOMPARE(QTime(pWeekly->execTime.nHour, pWeekly->execTime.nMinute, pWeekly->execTime.nSecond),
             QTime(7, 30, 15));
    QCOMPARE(Texts(pItem), QString("Night|2024-6-10|07:30"));
}

void TestScheduleDialogs::removingSeveralAsksOnce()
{
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    for (int nHour : {8, 9, 10})
        mgr.AddSchedule(Record(E_SCHT_DAILY, QDate(2024, 1, 1), QDate(), QTime(nHour, 0), m_pLobby));
    T_Schedule* pKept = Schedules().at(1);
    OpenList();
    Tree()->topLevelItem(0)->setSelected(true);
    Tree()->topLevelItem(2)->setSelected(true);
    m_pWatcher->Then(CModalWatcher::Press(QMessageBox::No));
    Button("btnRemove")->click();
    QCOMPARE(Schedules().size(), 3);
    QCOMPARE(Tree()->topLevelItemCount(), 3);
    m_pWatcher->Then(CModalWatcher::Press(QMessageBox::Yes));
    Button("btnRemove")->click();
    QCOMPARE(m_pWatcher->BoxTexts(),
             QStringList({"Sure to delete selected schedule?", "Sure to delete selected schedule?"}));
    QCOMPARE(Schedules(), QList<T_Schedule*>{pKept});
    QCOMPARE(Tree()->topLevelItemCount(), 1);
    QCOMPARE(Texts(Tree()->topLevelItem(0)), QString("Lobby|2024-1-1|09:00"));
    // Nothing selected: nothing is asked.
    Tree()->clearSelection();
    Button("btnRemove")->setEnabled(true);
    Button("btnRemove")->click();
    QCOMPARE(m_pWatcher->BoxTexts().size(), 2);
}

// A project file can name a scene that it does not hold: its schedule comes without a scene.
void TestScheduleDialogs::scheduleWithoutScene()
{
    m_pFixture->Mgr().Schedules().AddImportedSchedule(
        new T_Schedule(Record(E_SCHT_ONCE, QDate(2024, 7, 1), QDate(2024, 7, 1), QTime(9, 0), nullptr)));
    OpenList();
    QCOMPARE(Texts(Tree()->topLevelItem(0)), QString("|2024-7-1|09:00"));
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    T_EditSeen seen;
    m_pWatcher->Then(Edit(&seen, {}));
    Button("btnModify")->click();
    QCOMPARE(seen.strScene, QString());
    QCOMPARE(seen.listScenes, QStringList({"Lobby", "Night"}));
    QCOMPARE(m_pWatcher->BoxTexts(), QStringList{"Select a scene to execute!"});
    QCOMPARE(seen.strFocus, QString("cmbScenes"));
    QCOMPARE(Schedules().first()->pScene, nullptr);
}

// The manager refuses a schedule whose scene was deleted meanwhile; the dialog says so and stays open.
void TestScheduleDialogs::sceneDeletedWhileTheEditDialogIsOpen()
{
    OpenList();
    T_EditSeen seen;
    QStringList listScenesAfter;
    m_pWatcher->Then(Edit(
        &seen,
        [this](QWidget* pWidget) {
            Fill(QDate(2024, 6, 4), QTime(8, 0), "Night")(pWidget);
            m_pFixture->Mgr().RemoveSceneAt(m_pFixture->Mgr().IndexOfScene(m_pNight));
        },
        [&listScenesAfter](QWidget* pWidget) {
            auto* pScenes = pWidget->findChild<QComboBox*>("cmbScenes");
            for (int i = 0; i < pScenes->count(); ++i)
                listScenesAfter << pScenes->itemText(i);
            pScenes->setCurrentText("Lobby");
        }));
    Button("btnAdd")->click();
    QCOMPARE(m_pWatcher->BoxTexts(),
             QStringList{"The schedule could not be saved: its scene no longer exists."});
    QCOMPARE(seen.strFocus, QString("cmbScenes"));
    QCOMPARE(listScenesAfter, QStringList{"Lobby"});
    QCOMPARE(Schedules().size(), 1);
    QCOMPARE(Schedules().first()->pScene, m_pLobby);
    QCOMPARE(Texts(Tree()->topLevelItem(0)), QString("Lobby|2024-6-4|08:00"));
}

// A deleted scene takes its schedules along; their items in an open list stand for nothing any more.
void TestScheduleDialogs::sceneDeletedWhileTheListIsOpen()
{
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    mgr.AddSchedule(Record(E_SCHT_DAILY, QDate(2024, 1, 1), QDate(), QTime(8, 0), m_pNight));
    mgr.AddSchedule(Record(E_SCHT_DAILY, QDate(2024, 1, 1), QDate(), QTime(9, 0), m_pLobby));
    OpenList();
    mgr.RemoveSceneAt(mgr.IndexOfScene(m_pNight));
    QCOMPARE(Schedules().size(), 1);
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    Button("btnModify")->click();
    QCOMPARE(m_pWatcher->Shown().size(), 0);
    Tree()->topLevelItem(0)->setSelected(true);
    Tree()->topLevelItem(1)->setSelected(true);
    m_pWatcher->Then(CModalWatcher::Press(QMessageBox::Yes));
    Button("btnRemove")->click();
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    QCOMPARE(Schedules().size(), 0);
}

void TestScheduleDialogs::timeTypedAfterAClick_data()
{
    QTest::addColumn<double>("clickedAt");
    QTest::newRow("on the hour") << 0.1;
    QTest::newRow("on the minutes") << 0.6;
    QTest::newRow("past the text") << 0.95;
}

void TestScheduleDialogs::timeTypedAfterAClick()
{
    QFETCH(double, clickedAt);
    T_Schedule schedule;
    schedule.pScene = m_pLobby;
    CDlgScheduleEdit2 dlg(&schedule);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* pTime = dlg.findChild<QTimeEdit*>("timeEdit");
    auto* pText = pTime->findChild<QLineEdit*>();
    QTest::mouseClick(pText, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(pText->width() * clickedAt), pText->height() / 2));
    QTest::keyClicks(pTime, "05:52");
    QCOMPARE(pTime->time().toString("HH:mm"), QString("05:52"));
}

HOI_TEST_MAIN(TestScheduleDialogs)
#include "tst_scheduledialogs.moc"
