#pragma once

#include "hoidev/drift.h"

#include <QDialog>
#include <QList>

#include <memory>

namespace Ui {
class CDlgDrift;
}

// The result of a check: the devices that do not show what their scene says, with what the scene
// expects and what each reported, and the button that re-applies just those devices.
class CDlgDrift : public QDialog
{
    Q_OBJECT

public:
    // The drift of the check that ended, shown as it was found.
    CDlgDrift(const QList<T_Drift>& listDrift, QWidget* pParent = nullptr);
    ~CDlgDrift() override;

private slots:
    void slotReapply();

private:
    void FillTable();

    std::unique_ptr<Ui::CDlgDrift> m_pUi;
    const QList<T_Drift> m_listDrift;
};
