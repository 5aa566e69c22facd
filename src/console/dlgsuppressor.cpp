#include "dlgsuppressor.h"

#include "ui_dlgsuppressor.h"

#include <QPushButton>

CDlgSuppressor::CDlgSuppressor(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::CDlgSuppressor)
{
    m_pUi->setupUi(this);
    // Neither help nor close: Lock is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Lock"));
}

CDlgSuppressor::~CDlgSuppressor() = default;
