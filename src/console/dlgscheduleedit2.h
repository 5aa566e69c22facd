#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class CHOIScene;
struct T_Schedule;

namespace Ui {
class CDlgScheduleEdit2;
}

// Edits one schedule as a one-time schedule: a scene, a start date and a start time, which must not lie in
// the past on the manager's schedule clock.
class CDlgScheduleEdit2 : public QDialog
{
    Q_OBJECT

public:
    // Hands the edited record to the one who keeps it; false when it refuses the record.
    using StoreFn = std::function<bool(const T_Schedule&)>;

    // The record (the caller's) is written only on acceptance. With fnStore the edited record is stored
    // through it first, and a record it refuses keeps the dialog open.
    CDlgScheduleEdit2(T_Schedule* pSchedule, QWidget* pParent = nullptr, StoreFn fnStore = {});
    ~CDlgScheduleEdit2() override;

public slots:
    void accept() override;

protected:
    // A click into the time selects its hour, so that a time typed after it goes in as typed.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    // One item per scene of the manager; pCurrent's becomes current, none when it has none.
    void FillScenes(CHOIScene* pCurrent);
    // The scene of the current item, unless it was deleted meanwhile.
    CHOIScene* CurrentScene() const;
    // The record as the fields show it.
    T_Schedule Edited() const;

    std::unique_ptr<Ui::CDlgScheduleEdit2> m_pUi;
    T_Schedule* m_pSchedule;
    StoreFn m_fnStore;
};
