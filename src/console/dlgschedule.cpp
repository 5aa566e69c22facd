#include "dlgschedule.h"

#include "dlgscheduleedit2.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "messagebox.h"
#include "ui_dlgschedule.h"

CDlgSchedule::CDlgSchedule(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::CDlgSchedule)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->treeWidget->clear();
    for (T_Schedule* pSchedule : g_pDevMgr->GetSchedules())
        AddItem(pSchedule);
    if (m_pUi->treeWidget->topLevelItemCount() == 0)
        on_treeWidget_itemSelectionChanged();
}

CDlgSchedule::~CDlgSchedule() = default;

void CDlgSchedule::AddItem(T_Schedule* pSchedule)
{
    auto* pItem = new QTreeWidgetItem(m_pUi->treeWidget);
    pItem->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(pSchedule)));
    FillItem(pItem, *pSchedule);
}

void CDlgSchedule::FillItem(QTreeWidgetItem* pItem, const T_Schedule& schedule)
{
    pItem->setText(0, schedule.pScene ? schedule.pScene->GetName() : QString());
    const T_Schedule::T_Date& date = schedule.startDate;
    pItem->setText(1, QString("%1-%2-%3").arg(date.nYear).arg(date.nMonth).arg(date.nDay));
    const T_Schedule::T_Time& time = schedule.execTime;
    pItem->setText(2,
                   QString("%1:%2").arg(time.nHour, 2, 10, QChar('0')).arg(time.nMinute, 2, 10, QChar('0')));
}

T_Schedule* CDlgSchedule::RecordOf(const QTreeWidgetItem* pItem)
{
    if (!pItem)
        return nullptr;
    auto* pSchedule = reinterpret_cast<T_Schedule*>(pItem->data(0, Qt::UserRole).value<quintptr>());
    return g_pDevMgr->GetSchedules().contains(pSchedule) ? pSchedule : nullptr;
}

void CDlgSchedule::on_treeWidget_itemSelectionChanged()
{
    const int nSelected = m_pUi->treeWidget->selectedItems().size();
    m_pUi->btnModify->setEnabled(nSelected == 1);
    m_pUi->btnRemove->setEnabled(nSelected > 0);
}

void CDlgSchedule::on_btnAdd_clicked()
{
    T_Schedule schedule;
    const QDate today = g_pDevMgr->ScheduleClockNow().date();
    schedule.startDate = {quint16(today.year()), quint16(today.month()), quint16(today.day())};
    int nIndex = -1;
    CDlgScheduleEdit2 dlg(&schedule, nullptr, [&nIndex](const T_Schedule& edited) {
        nIndex = g_pDevMgr->AddSchedule(edited);
        return nIndex >= 0;
    });
    if (dlg.exec() == QDialog::Accepted)
        AddItem(g_pDevMgr->GetSchedules().at(nIndex));
}

void CDlgSchedule::on_btnModify_clicked()
{
    QTreeWidgetItem* pItem = m_pUi->treeWidget->currentItem();
    T_Schedule* pRecord = RecordOf(pItem);
    if (!pRecord)
        return;
    T_Schedule edited = *pRecord;
    CDlgScheduleEdit2 dlg(&edited, nullptr, [pRecord](const T_Schedule& schedule) {
        return g_pDevMgr->ReplaceSchedule(g_pDevMgr->GetSchedules().indexOf(pRecord), schedule);
    });
    if (dlg.exec() == QDialog::Accepted)
        FillItem(pItem, *pRecord);
}

void CDlgSchedule::on_treeWidget_doubleClicked(QModelIndex /*index*/)
{
    on_btnModify_clicked();
}

void CDlgSchedule::on_btnRemove_clicked()
{
    const QList<QTreeWidgetItem*> listItems = m_pUi->treeWidget->selectedItems();
    if (listItems.isEmpty() ||
        ShowQuestion(this, QString(), tr("Sure to delete selected schedule?")) != QMessageBox::Yes)
        return;
    for (QTreeWidgetItem* pItem : listItems) {
        if (T_Schedule* pRecord = RecordOf(pItem))
            g_pDevMgr->RemoveScheduleAt(g_pDevMgr->GetSchedules().indexOf(pRecord));
        delete pItem;
    }
}
