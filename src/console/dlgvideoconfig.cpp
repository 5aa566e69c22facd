#include "dlgvideoconfig.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/prodidinfo.h"
#include "messagebox.h"
#include "ui_dlgvideoconfig.h"

#include <QCoreApplication>
#include <QRadioButton>

namespace {
constexpr int kInputColumns = 4;
constexpr int kMaxQp = 51;
// The video input is sent as "input:placeholder:profile"; this stands for a part left as it is.
const char* const kUnchanged = "-";

struct T_InputLabel
{
    const char* szKey;
    const char* szLabel;
};

const T_InputLabel kInputLabels[] = {
    {"auto", QT_TRANSLATE_NOOP("CDlgVideoConfig", "AUTO")},
    {"hdmi", QT_TRANSLATE_NOOP("CDlgVideoConfig", "HDMI IN")},
    {"vga", QT_TRANSLATE_NOOP("CDlgVideoConfig", "VGA IN")},
    {"cvbs", QT_TRANSLATE_NOOP("CDlgVideoConfig", "CVBS IN")},
    {"linein", QT_TRANSLATE_NOOP("CDlgVideoConfig", "LINE IN")},
};

struct T_Profile
{
    const char* szText;
    const char* szCode;
};

const T_Profile kProfiles[] = {
    {QT_TRANSLATE_NOOP("CDlgVideoConfig", "H.264 High Profile"), "hp"},
    {QT_TRANSLATE_NOOP("CDlgVideoConfig", "H.264 Main Profile"), "mp"},
    {QT_TRANSLATE_NOOP("CDlgVideoConfig", "H.264 Baseline Profile"), "bp"},
};

// "hdmi2" shows as "HDMI IN2"; names of no known kind show as they are.
QString InputLabel(const QString& strInput)
{
    for (const T_InputLabel& label : kInputLabels) {
        const QString strKey = QString::fromLatin1(label.szKey);
        if (strInput.startsWith(strKey, Qt::CaseInsensitive))
            return QCoreApplication::translate("CDlgVideoConfig", label.szLabel) +
                   strInput.mid(strKey.size());
    }
    return strInput;
}

// "1920x1080_60" shows as "1920x1080 (60fps)".
QString ResolutionLabel(const QString& strEntry)
{
    const int nRate = strEntry.indexOf('_');
    if (nRate <= 0)
        return strEntry;
    return QString("%1 (%2fps)").arg(strEntry.left(nRate), strEntry.mid(nRate + 1));
}

int OptionId(const char* szName)
{
    return T_ProdIdInfo::OptionName2Id(QString::fromLatin1(szName));
}

QVariant OptionValue(const CHOIDev& dev, const char* szName)
{
    return dev.GetParams().value(T_ProdIdInfo::OptionKey(OptionId(szName)));
}

void SelectData(QComboBox* pCombo, const QVariant& data)
{
    const int nIndex = pCombo->findData(data);
    if (nIndex >= 0)
        pCombo->setCurrentIndex(nIndex);
}
} // namespace

CDlgVideoConfig::CDlgVideoConfig(CHOIDev* pDev, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::CDlgVideoConfig), m_pDev(pDev)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const T_ProdIdInfo& prod = *g_pDevMgr->GetDevProduct(pDev);
    FillInputs(prod);
    FillResolutions(prod);
    FillEncoder();
    m_pUi->gbAdvance->setChecked(false);
    m_pUi->tabWidget->setTabEnabled(m_pUi->tabWidget->indexOf(m_pUi->tabAdvanced),
                                    pDev->GetType() == CHOIDev::E_DT_TX);
    m_pUi->tabWidget->setCurrentWidget(m_pUi->tabBasic);
    adjustSize();
    connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CDlgVideoConfig::slotOnDeviceNotify);
}

CDlgVideoConfig::~CDlgVideoConfig() = default;

void CDlgVideoConfig::FillInputs(const T_ProdIdInfo& prod)
{
    // One group of inputs per interface of the encoder.
    const QString strGroup = prod.tx_video_input.split('|').value(m_pDev->GetIfIndex() - 1);
    const QStringList listInputs = strGroup.split(',', Qt::SkipEmptyParts);
    const QString strCurrent = m_pDev->GetVi().section(':', 0, 0);
    for (int i = 0; i < listInputs.size(); ++i) {
        const QString& strInput = listInputs.at(i);
        auto* pButton = new QRadioButton(InputLabel(strInput), m_pUi->gbVideoInput);
        pButton->setProperty("value", strInput);
        pButton->setChecked(strInput == strCurrent || listInputs.size() == 1);
        pButton->setEnabled(listInputs.size() > 1);
        m_pUi->gridLayoutVI->addWidget(pButton, i / kInputColumns, i % kInputColumns);
        m_listInputButtons.append(pButton);
    }
    m_pUi->gbVideoInput->setVisible(!listInputs.isEmpty());
}

void CDlgVideoConfig::FillResolutions(const T_ProdIdInfo& prod)
{
    const QStringList listEntries = prod.force_resolution.split(',', Qt::SkipEmptyParts);
    for (const QString& strEntry : listEntries)
        m_pUi->cbVoResulotion->addItem(ResolutionLabel(strEntry), strEntry);
    SelectData(m_pUi->cbVoResulotion, m_pDev->GetFvo());
    m_pUi->cbVoResulotion->setEnabled(m_pUi->cbVoResulotion->count() > 0);
}

void CDlgVideoConfig::FillEncoder()
{
    for (E_FPSMode eMode : {E_FPSM_VBR, E_FPSM_CBR, E_FPSM_FIXQP})
        m_pUi->cbEncMode->addItem(T_ProdIdInfo::FPSModeType2Name(eMode), static_cast<int>(eMode));
    const QVariant mode = OptionValue(*m_pDev, "enc-rc-mode");
    if (mode.isValid())
        SelectData(m_pUi->cbEncMode, static_cast<int>(mode.value<E_FPSMode>()));

    for (const T_Profile& profile : kProfiles)
        m_pUi->cbProfile->addItem(tr(profile.szText), QString::fromLatin1(profile.szCode));
    // The device keeps its selection as "input:placeholder:profile".
    const QString strVi = m_pDev->GetVi();
    if (strVi.contains(':'))
        SelectData(m_pUi->cbProfile, strVi.section(':', -1));

    for (E_TrasportType eType : {E_TT_RAW, E_TT_TS})
        m_pUi->cbTranType->addItem(T_ProdIdInfo::TrasportType2Name(eType), static_cast<int>(eType));
    const QVariant transport = OptionValue(*m_pDev, "transport-type");
    if (transport.isValid())
        SelectData(m_pUi->cbTranType, static_cast<int>(transport.value<E_TrasportType>()));

    // The minimum QP comes before the maximum, whose range it bounds.
    const QList<QPair<const char*, QSpinBox*>> listSpins = {{"vbr-max-bitrate", m_pUi->sbVBRMaxBitrate},
                                                            {"vbr-min-qp", m_pUi->sbVBRMinQP},
                                                            {"vbr-max-qp", m_pUi->sbVBRMaxQP},
                                                            {"cbr-avg-bitrate", m_pUi->sbCBRAvgBitrate},
                                                            {"fixqp-iqp", m_pUi->sbFixqpIQP},
                                                            {"fixqp-pqp", m_pUi->sbFixqpPQP},
                                                            {"enc-gop", m_pUi->sbEncGOP},
                                                            {"enc-fps", m_pUi->sbEncFPS}};
    for (const auto& spin : listSpins) {
        const QVariant value = OptionValue(*m_pDev, spin.first);
        if (value.isValid())
            spin.second->setValue(value.toInt());
    }
}

void CDlgVideoConfig::on_cbEncMode_currentIndexChanged(int index)
{
    switch (static_cast<E_FPSMode>(m_pUi->cbEncMode->itemData(index).toInt())) {
    case E_FPSM_VBR:
        m_pUi->stackedWidget->setCurrentWidget(m_pUi->pgVBR);
        break;
    case E_FPSM_CBR:
        m_pUi->stackedWidget->setCurrentWidget(m_pUi->pgCBR);
        break;
    case E_FPSM_FIXQP:
        m_pUi->stackedWidget->setCurrentWidget(m_pUi->pgFixqp);
        break;
    }
}

void CDlgVideoConfig::on_sbVBRMinQP_valueChanged(int arg1)
{
    // The maximum QP can never be set below the minimum.
    m_pUi->sbVBRMaxQP->setRange(arg1, kMaxQp);
    m_pUi->lbVBRMaxQPTip->setText(QString("%1~%2").arg(arg1).arg(kMaxQp));
}

void CDlgVideoConfig::accept()
{
    switch (Apply()) {
    case E_AR_REFUSED:
        m_bAccepted = false;
        break;
    case E_AR_SENT:
        // The dialog closes once the device has reported.
        m_bAccepted = true;
        break;
    case E_AR_NOTHING:
        QDialog::accept();
        break;
    }
}

bool CDlgVideoConfig::IsAdvancedSent() const
{
    return m_pUi->tabWidget->isTabEnabled(m_pUi->tabWidget->indexOf(m_pUi->tabAdvanced)) &&
           m_pUi->gbAdvance->isChecked();
}

CDlgVideoConfig::E_ApplyResult CDlgVideoConfig::Apply()
{
    if (!m_pDev)
        return E_AR_REFUSED;
    QString strInput;
    for (const QRadioButton* pButton : qAsConst(m_listInputButtons)) {
        if (pButton->isChecked())
            strInput = pButton->property("value").toString();
    }
    if (!m_listInputButtons.isEmpty() && strInput.isEmpty()) {
        ShowCritical(this, QString(), tr("Select an video input to apply!"));
        m_pUi->tabWidget->setCurrentWidget(m_pUi->tabBasic);
        return E_AR_REFUSED;
    }
    setEnabled(false);
    // The first command connects to the device; the others follow it in the same queue.
    bool bConnect = true;
    if (!m_listInputButtons.isEmpty()) {
        const QString strProfile =
            m_pUi->gbAdvance->isChecked() ? m_pUi->cbProfile->currentData().toString() : QString(kUnchanged);
        if (!m_pDev->SetVideoInput(strInput, kUnchanged, strProfile, bConnect))
            return Refuse(m_pUi->tabBasic);
        bConnect = false;
    }
    if (m_pUi->cbVoResulotion->currentIndex() >= 0) {
        const QString strEntry = m_pUi->cbVoResulotion->currentData().toString();
        m_pDev->SetFvo(strEntry);
        if (!m_pDev->SetParam("vfo", strEntry, bConnect))
            return Refuse(m_pUi->tabBasic);
        bConnect = false;
    }
    if (IsAdvancedSent() && !SendAdvanced(bConnect))
        return Refuse(m_pUi->tabAdvanced);
    if (bConnect) {
        setEnabled(true);
        return E_AR_NOTHING;
    }
    connect(m_pDev.data(), &CHOIDev::OnCmdCompleted, this, &CDlgVideoConfig::slotOnDevCmdCompleted,
            Qt::UniqueConnection);
    return E_AR_SENT;
}

bool CDlgVideoConfig::SendAdvanced(bool& bConnect)
{
    const auto eMode = static_cast<E_FPSMode>(m_pUi->cbEncMode->currentData().toInt());
    QList<QPair<const char*, QVariant>> listOptions = {{"enc-rc-mode", QVariant::fromValue(eMode)}};
    switch (eMode) {
    case E_FPSM_VBR:
        listOptions += {{"vbr-max-bitrate", m_pUi->sbVBRMaxBitrate->value()},
                        {"vbr-min-qp", m_pUi->sbVBRMinQP->value()},
                        {"vbr-max-qp", m_pUi->sbVBRMaxQP->value()}};
        break;
    case E_FPSM_CBR:
        listOptions += {{"cbr-avg-bitrate", m_pUi->sbCBRAvgBitrate->value()}};
        break;
    case E_FPSM_FIXQP:
        listOptions += {{"fixqp-iqp", m_pUi->sbFixqpIQP->value()}, {"fixqp-pqp", m_pUi->sbFixqpPQP->value()}};
        break;
    }
    const auto eTransport = static_cast<E_TrasportType>(m_pUi->cbTranType->currentData().toInt());
    listOptions += {{"enc-gop", m_pUi->sbEncGOP->value()},
                    {"enc-fps", m_pUi->sbEncFPS->value()},
                    {"transport-type", QVariant::fromValue(eTransport)}};
    for (const auto& option : qAsConst(listOptions)) {
        if (!m_pDev->SetVideoParam(OptionId(option.first), option.second, bConnect))
            return false;
        bConnect = false;
    }
    return true;
}

CDlgVideoConfig::E_ApplyResult CDlgVideoConfig::Refuse(QWidget* pTab)
{
    setEnabled(true);
    ShowCritical(this, QString(), tr("Failed to apply settings to devices."));
    m_pUi->tabWidget->setCurrentWidget(pTab);
    return E_AR_REFUSED;
}

void CDlgVideoConfig::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (pDev != m_pDev || emCtrlObj != E_CO_COMMAND)
        return;
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CDlgVideoConfig::slotOnDevCmdCompleted);
    // Enabled before any box: a disabled dialog would leave the box it owns unusable.
    setEnabled(true);
    if (eResult != E_CR_SUCCEED)
        ShowCritical(this, QString(), tr("apply to device failed."));
    if (m_bAccepted)
        QDialog::accept();
}

void CDlgVideoConfig::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    if (eNotify != E_DN_REMOVED || pDev != m_pDev)
        return;
    // Nothing is left to set: the device is deleted on the next turn of the event loop.
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CDlgVideoConfig::slotOnDevCmdCompleted);
    m_pDev = nullptr;
    reject();
}
