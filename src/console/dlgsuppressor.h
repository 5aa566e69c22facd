#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CDlgSuppressor;
}

// Shown while the acoustic feedback suppressor learns; Lock ends the learning.
class CDlgSuppressor : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgSuppressor(QWidget* pParent = nullptr);
    ~CDlgSuppressor() override;

private:
    std::unique_ptr<Ui::CDlgSuppressor> m_pUi;
};
