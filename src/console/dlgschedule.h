#pragma once

#include <QDialog>
#include <QModelIndex>

#include <memory>

class QTreeWidgetItem;
struct T_Schedule;

namespace Ui {
class CDlgSchedule;
}

// The manager's schedules, one item each with the scene, date and time: added, modified and removed here,
// each change reaching the manager at once.
class CDlgSchedule : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSchedule(QWidget* pParent = nullptr);
    ~CDlgSchedule() override;

private slots:
    void on_btnAdd_clicked();
    void on_btnModify_clicked();
    void on_btnRemove_clicked();
    void on_treeWidget_itemSelectionChanged();
    void on_treeWidget_doubleClicked(QModelIndex index);

private:
    void AddItem(const T_Schedule& schedule);
    static void FillItem(QTreeWidgetItem* pItem, const T_Schedule& schedule);
    // The index of the item's record in the manager's list, or -1 when a deleted scene took it along.
    int RecordIndex(QTreeWidgetItem* pItem) const;

    std::unique_ptr<Ui::CDlgSchedule> m_pUi;
};
