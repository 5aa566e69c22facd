#include "dlgselectirdev.h"

#include "ui_dlgselectirdev.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>

CDlgSelectIrDev::CDlgSelectIrDev(const QStringList* pListCtrlIds, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::CDlgSelectIrDev), m_pListCtrlIds(pListCtrlIds)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    {
        const QSignalBlocker blocker(m_pUi->cmbManfacturer);
        for (const QString& strType : *m_pListCtrlIds) {
            const int nEnd = strType.indexOf('_');
            if (nEnd > 0 && m_pUi->cmbManfacturer->findText(strType.left(nEnd)) < 0)
                m_pUi->cmbManfacturer->addItem(strType.left(nEnd));
        }
    }
    slotShowManfacturerIrDev();
    connect(m_pUi->cmbManfacturer, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { slotShowManfacturerIrDev(); });
    connect(m_pUi->chkAllmanufacturer, &QCheckBox::clicked, this, [this] { slotShowManfacturerIrDev(); });
    connect(m_pUi->edtIrDevFilter, &QLineEdit::textChanged, this, &CDlgSelectIrDev::slotShowManfacturerIrDev);
    connect(m_pUi->lwIrDev, &QListWidget::currentRowChanged, this, &CDlgSelectIrDev::slotSelectChanged);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CDlgSelectIrDev::~CDlgSelectIrDev() = default;

void CDlgSelectIrDev::slotShowManfacturerIrDev(QString strFilter)
{
    const bool bAll = m_pUi->chkAllmanufacturer->isChecked();
    m_pUi->cmbManfacturer->setEnabled(!bAll);
    const QString strPrefix = bAll ? QString() : m_pUi->cmbManfacturer->currentText() + "_";
    m_pUi->lwIrDev->clear();
    m_pUi->lwIrDev->addItem(tr("[null]"));
    for (const QString& strType : *m_pListCtrlIds) {
        if (strType.startsWith(strPrefix) &&
            (strFilter.isEmpty() || strType.contains(strFilter, Qt::CaseInsensitive)))
            m_pUi->lwIrDev->addItem(strType);
    }
    slotSelectChanged();
}

void CDlgSelectIrDev::slotSelectChanged()
{
    m_pUi->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_pUi->lwIrDev->currentItem());
}

void CDlgSelectIrDev::on_lwIrDev_doubleClicked(QModelIndex /*index*/)
{
    if (m_pUi->lwIrDev->currentItem())
        accept();
}

QString CDlgSelectIrDev::GetSelectedType() const
{
    const int nRow = m_pUi->lwIrDev->currentRow();
    return nRow > 0 ? m_pUi->lwIrDev->currentItem()->text() : QString();
}
