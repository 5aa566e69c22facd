#include "dlgscheduleedit2.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "itemref.h"
#include "messagebox.h"
#include "ui_dlgscheduleedit2.h"

#include <QEvent>
#include <QLineEdit>

CDlgScheduleEdit2::CDlgScheduleEdit2(T_Schedule* pSchedule, QWidget* pParent, StoreFn fnStore)
    : QDialog(pParent), m_pUi(new Ui::CDlgScheduleEdit2), m_pSchedule(pSchedule),
      m_fnStore(std::move(fnStore))
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const T_Schedule::T_Date& date = m_pSchedule->startDate;
    const T_Schedule::T_Time& time = m_pSchedule->execTime;
    m_pUi->dateEditStart->setDate(QDate(date.nYear, date.nMonth, date.nDay));
    m_pUi->timeEdit->setTime(QTime(time.nHour, time.nMinute, time.nSecond));
    m_pUi->timeEdit->findChild<QLineEdit*>()->installEventFilter(this);
    FillScenes(m_pSchedule->pScene);
}

// Without it the click leaves the cursor in whichever section it hit, and "05:52" typed into the
// minutes gives 00:52.
bool CDlgScheduleEdit2::eventFilter(QObject* pObject, QEvent* pEvent)
{
    auto* pText = qobject_cast<QLineEdit*>(pObject);
    if (pText && pEvent->type() == QEvent::MouseButtonRelease && !pText->hasSelectedText())
        m_pUi->timeEdit->setSelectedSection(QDateTimeEdit::HourSection);
    return QDialog::eventFilter(pObject, pEvent);
}

CDlgScheduleEdit2::~CDlgScheduleEdit2() = default;

void CDlgScheduleEdit2::FillScenes(CHOIScene* pCurrent)
{
    m_pUi->cmbScenes->clear();
    for (int i = 0; i < g_pDevMgr->SceneCount(); ++i) {
        CHOIScene* pScene = g_pDevMgr->SceneAt(i);
        m_pUi->cmbScenes->addItem(pScene->GetName(), ItemRef::Of(pScene));
    }
    m_pUi->cmbScenes->setCurrentIndex(ItemRef::IndexIn(*m_pUi->cmbScenes, pCurrent));
}

CHOIScene* CDlgScheduleEdit2::CurrentScene() const
{
    return ItemRef::To<CHOIScene>(m_pUi->cmbScenes->currentData());
}

T_Schedule CDlgScheduleEdit2::Edited() const
{
    T_Schedule edited = *m_pSchedule;
    edited.nType = E_SCHT_ONCE;
    edited.nWeekdays = 255;
    edited.limit_date = true;
    edited.pScene = CurrentScene();
    const QDate date = m_pUi->dateEditStart->date();
    edited.startDate = {quint16(date.year()), quint16(date.month()), quint16(date.day())};
    edited.endDate = edited.startDate;
    const QTime time = m_pUi->timeEdit->time();
    edited.execTime = {quint8(time.hour()), quint8(time.minute()), quint8(time.second())};
    return edited;
}

void CDlgScheduleEdit2::accept()
{
    if (m_pUi->cmbScenes->currentIndex() < 0) {
        ShowCritical(this, QString(), tr("Select a scene to execute!"));
        m_pUi->cmbScenes->setFocus();
        return;
    }
    if (QDateTime(m_pUi->dateEditStart->date(), m_pUi->timeEdit->time()) <
        g_pDevMgr->Schedules().ClockNow()) {
        ShowCritical(this, QString(), tr("Start datetime can not be earlier than the current datetime!"));
        m_pUi->dateEditStart->setFocus();
        return;
    }
    const T_Schedule edited = Edited();
    if (m_fnStore && !m_fnStore(edited)) {
        // The only record the manager refuses from here is one whose scene was deleted meanwhile.
        ShowCritical(this, QString(), tr("The schedule could not be saved: its scene no longer exists."));
        FillScenes(nullptr);
        m_pUi->cmbScenes->setFocus();
        return;
    }
    *m_pSchedule = edited;
    QDialog::accept();
}
