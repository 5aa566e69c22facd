#include "dlgdevedit.h"

#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"
#include "itemref.h"
#include "messagebox.h"
#include "ui_dlgdevedit.h"

#include <QRegExpValidator>
#include <QSignalBlocker>

namespace {
// A netmask of all zeros means none: the device is sent an empty one.
const char* const kNoNetmask = "0.0.0.0";
} // namespace

CDlgDevEdit::CDlgDevEdit(CHOIDev* pDev, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::CDlgDevEdit), m_pCurDev(pDev)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (int i = 0; i < g_pDevMgr->DevCount(); ++i) {
        CHOIDev* pItemDev = g_pDevMgr->DevAt(i);
        m_pUi->cbDevices->addItem(pItemDev->GetName(), ItemRef::Of(pItemDev));
    }
    m_pUi->cbDevices->setCurrentIndex(ItemRef::IndexIn(*m_pUi->cbDevices, pDev));
    m_pUi->edtName->setValidator(new QRegExpValidator(GetNameRegExp(), m_pUi->edtName));
    slotRefreshData();
    connect(m_pUi->cbDevices, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgDevEdit::slotDevComboboxChanged);
    for (QRadioButton* pButton : {m_pUi->rbAutoIP, m_pUi->rbDHCP, m_pUi->rbStaticIP})
        connect(pButton, &QRadioButton::clicked, this, &CDlgDevEdit::slotUpdateIPAddrEnable);
    connect(m_pUi->buttonBox, &QDialogButtonBox::clicked, this, &CDlgDevEdit::slotButtonClicked);
    connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CDlgDevEdit::slotOnDeviceNotify);
}

CDlgDevEdit::~CDlgDevEdit() = default;

void CDlgDevEdit::slotDevComboboxChanged()
{
    m_pCurDev = ItemRef::To<CHOIDev>(m_pUi->cbDevices->currentData());
    slotRefreshData();
}

void CDlgDevEdit::slotRefreshData()
{
    CHOIDev* pDev = m_pCurDev;
    m_pUi->edtName->setEnabled(pDev);
    m_pUi->gbIPAddr->setEnabled(pDev);
    if (!pDev) {
        m_pUi->edtName->clear();
        m_pUi->edtHostnameID->clear();
        return;
    }
    m_pUi->edtName->setText(pDev->GetName());
    m_pUi->edtHostnameID->setText(pDev->GetHostNameId());
    switch (pDev->GetIpMode()) {
    case CHOIDev::E_IM_AUTOIP:
        m_pUi->rbAutoIP->setChecked(true);
        break;
    case CHOIDev::E_IM_DHCP:
        m_pUi->rbDHCP->setChecked(true);
        break;
    case CHOIDev::E_IM_STATIC:
        m_pUi->rbStaticIP->setChecked(true);
        break;
    }
    slotUpdateIPAddrEnable();
    m_pUi->edtIPAddr->SetText(pDev->GetIpAddr());
    m_pUi->edtNetmask->SetText(pDev->GetNetmask());
}

void CDlgDevEdit::slotUpdateIPAddrEnable()
{
    const bool bStatic = m_pUi->rbStaticIP->isChecked();
    m_pUi->edtIPAddr->setEnabled(bStatic);
    m_pUi->edtNetmask->setEnabled(bStatic);
}

void CDlgDevEdit::slotButtonClicked(QAbstractButton* pButton)
{
    if (m_pUi->buttonBox->buttonRole(pButton) != QDialogButtonBox::ApplyRole)
        return;
    m_bCloseAfterApply = false;
    Apply();
}

void CDlgDevEdit::accept()
{
    // The dialog closes once the device has reported.
    m_bCloseAfterApply = Apply();
}

CHOIDev::IPMode CDlgDevEdit::CheckedMode() const
{
    if (m_pUi->rbDHCP->isChecked())
        return CHOIDev::E_IM_DHCP;
    if (m_pUi->rbStaticIP->isChecked())
        return CHOIDev::E_IM_STATIC;
    return CHOIDev::E_IM_AUTOIP;
}

bool CDlgDevEdit::Apply()
{
    CHOIDev* pDev = m_pCurDev;
    if (!pDev)
        return false;
    // The device writes the alias percent-encoded: the validator only helps typing, it guards nothing.
    pDev->SetAlias(m_pUi->edtName->text());
    const CHOIDev::IPMode eMode = CheckedMode();
    const int nCurrent = m_pUi->cbDevices->currentIndex();
    if (ItemRef::To<CHOIDev>(m_pUi->cbDevices->itemData(nCurrent)) == pDev) {
        m_pUi->cbDevices->setItemText(nCurrent, pDev->GetName());
        m_pUi->edtHostnameID->setText(pDev->GetHostNameId());
    }
    setEnabled(false);
    QString strNetmask = m_pUi->edtNetmask->GetText();
    if (strNetmask == kNoNetmask)
        strNetmask.clear();
    const bool bStarted = pDev->ApplyToDev(eMode, m_pUi->edtIPAddr->GetText(), strNetmask);
    emit onDevChanged(pDev);
    if (!bStarted) {
        setEnabled(true);
        ShowCritical(this, QString(), tr("Failed to apply settings to devices."));
        return false;
    }
    m_pApplyingDev = pDev;
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CDlgDevEdit::slotOnDevCmdCompleted, Qt::UniqueConnection);
    return true;
}

void CDlgDevEdit::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (pDev != m_pApplyingDev || emCtrlObj != E_CO_COMMAND)
        return;
    StopWaiting();
    if (eResult != E_CR_SUCCEED)
        ShowCritical(this, QString(), tr("apply to device failed."));
    if (m_bCloseAfterApply)
        QDialog::accept();
}

void CDlgDevEdit::StopWaiting()
{
    disconnect(m_pApplyingDev.data(), &CHOIDev::OnCmdCompleted, this, &CDlgDevEdit::slotOnDevCmdCompleted);
    m_pApplyingDev = nullptr;
    // Before any box: a disabled dialog would leave the box it owns unusable.
    setEnabled(true);
}

void CDlgDevEdit::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    if (eNotify != E_DN_REMOVED)
        return;
    // The device leaves the dialog at once; it is deleted on the next turn of the event loop, and its
    // report will never come.
    if (pDev == m_pApplyingDev) {
        StopWaiting();
        if (m_bCloseAfterApply)
            QDialog::accept();
    }
    const bool bCurrent = pDev == m_pCurDev;
    {
        // No other device takes its place unasked: the fields stay empty until the user picks one.
        const QSignalBlocker blocker(m_pUi->cbDevices);
        m_pUi->cbDevices->removeItem(ItemRef::IndexIn(*m_pUi->cbDevices, pDev));
        if (bCurrent)
            m_pUi->cbDevices->setCurrentIndex(-1);
    }
    if (bCurrent) {
        m_pCurDev = nullptr;
        slotRefreshData();
    }
}
