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
    void AddItem(T_Schedule* pSchedule);
    static void FillItem(QTreeWidgetItem* pItem, const T_Schedule& schedule);
    // The item's record while the manager holds it; a scene deleted meanwhile has taken its records along.
    static T_Schedule* RecordOf(const QTreeWidgetItem* pItem);

    std::unique_ptr<Ui::CDlgSchedule> m_pUi;
};
