#include "dlgschedule.h"

#include "dlgscheduleedit2.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "itemref.h"
#include "messagebox.h"
#include "ui_dlgschedule.h"

#include <algorithm>
#include <functional>

namespace {
// An item keeps the scene of its record. A deleted scene takes its records along and the others keep their
// order: the rows whose scene is gone stand for nothing, the others are the manager's records in order.
bool IsStale(const QTreeWidgetItem* pItem)
{
    const QVariant data = pItem->data(0, Qt::UserRole);
    return data.isValid() && !ItemRef::To<CHOIScene>(data);
}
} // namespace

CDlgSchedule::CDlgSchedule(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::CDlgSchedule)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->treeWidget->clear();
    for (const T_Schedule* pSchedule : g_pDevMgr->Schedules().GetSchedules())
        AddItem(*pSchedule);
    if (m_pUi->treeWidget->topLevelItemCount() == 0)
        on_treeWidget_itemSelectionChanged();
}

CDlgSchedule::~CDlgSchedule() = default;

void CDlgSchedule::AddItem(const T_Schedule& schedule)
{
    FillItem(new QTreeWidgetItem(m_pUi->treeWidget), schedule);
}

void CDlgSchedule::FillItem(QTreeWidgetItem* pItem, const T_Schedule& schedule)
{
    pItem->setData(0, Qt::UserRole, schedule.pScene ? ItemRef::Of(schedule.pScene) : QVariant());
    pItem->setText(0, schedule.pScene ? schedule.pScene->GetName() : QString());
    const T_Schedule::T_Date& date = schedule.startDate;
    pItem->setText(1, QString("%1-%2-%3").arg(date.nYear).arg(date.nMonth).arg(date.nDay));
    const T_Schedule::T_Time& time = schedule.execTime;
    pItem->setText(2,
                   QString("%1:%2").arg(time.nHour, 2, 10, QChar('0')).arg(time.nMinute, 2, 10, QChar('0')));
}

int CDlgSchedule::RecordIndex(QTreeWidgetItem* pItem) const
{
    if (!pItem || IsStale(pItem))
        return -1;
    const int nRow = m_pUi->treeWidget->indexOfTopLevelItem(pItem);
    int nIndex = nRow;
    for (int i = 0; i < nRow; ++i)
        nIndex -= IsStale(m_pUi->treeWidget->topLevelItem(i)) ? 1 : 0;
    return nIndex;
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
    const QDate today = g_pDevMgr->Schedules().ClockNow().date();
    schedule.startDate = {quint16(today.year()), quint16(today.month()), quint16(today.day())};
    int nIndex = -1;
    CDlgScheduleEdit2 dlg(&schedule, nullptr, [&nIndex](const T_Schedule& edited) {
        nIndex = g_pDevMgr->AddSchedule(edited);
        return nIndex >= 0;
    });
    if (dlg.exec() == QDialog::Accepted)
        AddItem(*g_pDevMgr->Schedules().GetSchedules().at(nIndex));
}

void CDlgSchedule::on_btnModify_clicked()
{
    QTreeWidgetItem* pItem = m_pUi->treeWidget->currentItem();
    const int nIndex = RecordIndex(pItem);
    if (nIndex < 0)
        return;
    T_Schedule edited = *g_pDevMgr->Schedules().GetSchedules().at(nIndex);
    CDlgScheduleEdit2 dlg(&edited, nullptr, [nIndex](const T_Schedule& schedule) {
        return g_pDevMgr->Schedules().ReplaceSchedule(nIndex, schedule);
    });
    if (dlg.exec() == QDialog::Accepted)
        FillItem(pItem, *g_pDevMgr->Schedules().GetSchedules().at(nIndex));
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
    QList<int> listIndices;
    for (QTreeWidgetItem* pItem : listItems) {
        if (const int nIndex = RecordIndex(pItem); nIndex >= 0)
            listIndices << nIndex;
    }
    qDeleteAll(listItems);
    // From the last record up, so that those still to go keep their indices.
    std::sort(listIndices.begin(), listIndices.end(), std::greater<int>());
    for (const int nIndex : qAsConst(listIndices))
        g_pDevMgr->Schedules().RemoveScheduleAt(nIndex);
}
