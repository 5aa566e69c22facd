#include "dlgvolumeconfig.h"

#include "dlgsuppressor.h"
#include "gaingroupbox.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/prodidinfo.h"
#include "messagebox.h"
#include "ui_dlgvolumeconfig.h"
#include "volumegroupbox.h"

CDlgVolumeConfig::CDlgVolumeConfig(CHOIDev* pDev, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::CDlgVolumeConfig), m_pDev(pDev)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    AddBoxes(g_pDevMgr->GetDevProduct(pDev));
    const QVariant bypass =
        pDev->GetParams().value(T_ProdIdInfo::OptionKey(T_ProdIdInfo::E_OPT_SUPPRESSOR_BYPASS));
    if (bypass.isValid())
        (bypass.toBool() ? m_pUi->rbSuppressorDisable : m_pUi->rbSuppressorEnable)->setChecked(true);
    m_pUi->widget->setEnabled(m_pUi->rbSuppressorEnable->isChecked());
    connect(m_pUi->rbSuppressorDisable, &QRadioButton::clicked, this,
            &CDlgVolumeConfig::slotSuppressorModeChanged);
    connect(m_pUi->rbSuppressorEnable, &QRadioButton::clicked, this,
            &CDlgVolumeConfig::slotSuppressorModeChanged);
    connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CDlgVolumeConfig::slotOnDeviceNotify);
}

CDlgVolumeConfig::~CDlgVolumeConfig() = default;

void CDlgVolumeConfig::AddBoxes(const T_ProdIdInfo* pProd)
{
    // One row per kind of line channel, and gain boxes for every kind that has a gain.
    int nLineRows = 0;
    int nLineColumns = 0;
    int nGainRows = 0;
    for (int nKind = T_ProdIdInfo::FirstVolType(); nKind != T_ProdIdInfo::E_VOL_NONE;
         nKind = T_ProdIdInfo::NextVolType(nKind)) {
        const int nCount = pProd->nPortCount[nKind];
        if (nKind != T_ProdIdInfo::E_VOL_MIC && nCount > 0) {
            for (int i = 0; i < nCount; ++i)
                m_pUi->gridLayoutBasic->addWidget(new CVolumeGroupBox(pProd, m_pDev, nKind, i, this),
                                                  nLineRows, i);
            ++nLineRows;
            nLineColumns = qMax(nLineColumns, nCount);
        }
        if (pProd->bGainEnable[nKind] && nCount > 0) {
            for (int i = 0; i < nCount; ++i)
                m_pUi->gridLayoutAdvanced->addWidget(new CGainGroupBox(pProd, m_pDev, nKind, i, this),
                                                     nGainRows, i);
            ++nGainRows;
        }
    }
    // The microphones have one level for all of them, whatever their number: beside the line channels.
    m_pUi->gridLayoutBasic->addWidget(new CVolumeGroupBox(pProd, m_pDev, T_ProdIdInfo::E_VOL_MIC, -1, this),
                                      0, nLineColumns, qMax(1, nLineRows), 1);
}

void CDlgVolumeConfig::done(int nResult)
{
    // A number still being typed counts once its field loses the focus; then every change that waits for
    // its quiet time is sent: the user saw it set.
    if (QWidget* pFocus = focusWidget())
        pFocus->clearFocus();
    for (CAudioChannelBox* pBox : findChildren<CAudioChannelBox*>())
        pBox->SendPending();
    QDialog::done(nResult);
}

bool CDlgVolumeConfig::SetSuppressor(int nOption, bool bValue)
{
    if (!m_pDev)
        return false;
    if (m_pDev->SetVideoParam(nOption, bValue, true))
        return true;
    ShowCritical(this, QString(), tr("Fails to connect device."));
    return false;
}

bool CDlgVolumeConfig::Confirm(const QAbstractButton* pButton)
{
    return ShowWarning(this, QString(), tr("Sure to %1 ?").arg(pButton->toolTip()),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CDlgVolumeConfig::slotSuppressorModeChanged()
{
    m_pUi->widget->setEnabled(m_pUi->rbSuppressorEnable->isChecked());
    SetSuppressor(T_ProdIdInfo::E_OPT_SUPPRESSOR_BYPASS, m_pUi->rbSuppressorDisable->isChecked());
}

void CDlgVolumeConfig::on_btnSuppressorSettings_clicked()
{
    if (!Confirm(m_pUi->btnSuppressorSettings) || !SetSuppressor(T_ProdIdInfo::E_OPT_SUPPRESSOR_FIX, false))
        return;
    {
        // The suppressor learns while the prompt is shown.
        CDlgSuppressor learning(this);
        m_pLearning = &learning;
        learning.exec();
    }
    SetSuppressor(T_ProdIdInfo::E_OPT_SUPPRESSOR_FIX, true);
}

void CDlgVolumeConfig::on_btnReset_clicked()
{
    if (Confirm(m_pUi->btnReset))
        SetSuppressor(T_ProdIdInfo::E_OPT_SUPPRESSOR_RESET, true);
}

void CDlgVolumeConfig::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    if (eNotify != E_DN_REMOVED || pDev != m_pDev)
        return;
    // The device is deleted on the next turn of the event loop: nothing more reaches it.
    m_pDev = nullptr;
    for (CAudioChannelBox* pBox : findChildren<CAudioChannelBox*>())
        pBox->DetachDevice();
    if (m_pLearning)
        m_pLearning->reject();
    reject();
}
