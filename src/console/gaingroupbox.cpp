/*
 * Keeps two controls on one gain: the spin box holds the gain itself, the slider counts it in
 * product steps. Stored values fill both before any signal is connected, so opening the box sends
 * nothing. A slider move updates the spin box and restarts the inherited timer; slotApply sends
 * what the spin box then holds, while a click on phantom power is sent at once.
 */
#include "gaingroupbox.h"

#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"
#include "ui_gaingroupbox.h"

CGainGroupBox::CGainGroupBox(const T_ProdIdInfo* pProd, CHOIDev* pDev, int kind, int index, QWidget* parent)
    : CAudioChannelBox(pProd, pDev, kind, index, parent), m_pUi(new Ui::CGainGroupBox),
      m_nStep(qMax(1, pProd->gain_step))
{
    m_pUi->setupUi(this);
    setTitle(T_ProdIdInfo::VolChannelTitle(kind, index));
    m_pUi->sbGain->setRange(pProd->min_gain, pProd->max_gain);
    m_pUi->sbGain->setSingleStep(m_nStep);
    m_pUi->sbGain->setToolTip(QString("%1~%2").arg(pProd->min_gain).arg(pProd->max_gain));
    // Slider positions are whole steps, and m_nStep is at least 1, so the divisions are defined.
    // With step 3, a gain of 6 is position 2.
    m_pUi->hsGain->setRange(pProd->min_gain / m_nStep, pProd->max_gain / m_nStep);
    m_pUi->hsGain->setEnabled(pProd->bGainEnable[kind]);
    m_pUi->chkPower->setEnabled(pProd->bPhantomPowerEnable[kind]);
    const T_VolParam stored = StoredParam();
    if (stored.nMask & T_VolParam::E_VM_GAIN) {
        m_pUi->sbGain->setValue(stored.nGain);
        m_pUi->hsGain->setValue(stored.nGain / m_nStep);
    }
    if (stored.nMask & T_VolParam::E_VM_PHANTOM_POWER)
        m_pUi->chkPower->setChecked(stored.bPhantomPower);
    connect(m_pUi->sbGain, &QSpinBox::editingFinished, this, &CGainGroupBox::slotGainEditingFinished);
    connect(m_pUi->hsGain, &QSlider::valueChanged, this, &CGainGroupBox::slotGainChanged);
    connect(m_pUi->chkPower, &QCheckBox::clicked, this, &CGainGroupBox::slotPowerClicked);
}

CGainGroupBox::~CGainGroupBox() = default;

void CGainGroupBox::slotGainChanged(int value)
{
    m_pUi->sbGain->setValue(m_nStep * value);
    // sender() is null on a direct call, which then only updates the spin box.
    if (sender())
        RestartTimer();
}

void CGainGroupBox::slotGainEditingFinished()
{
    // A typed gain snaps down to the product's step. Only a gain that moves the slider is sent, by the
    // slider's change handler: leaving the field unchanged sends nothing.
    m_pUi->hsGain->setValue(m_pUi->sbGain->value() / m_nStep);
    // Needed when the slider stays put: with step 3 and the slider at 2, a typed 7 gives 2 again,
    // and this line puts 6 back.
    m_pUi->sbGain->setValue(m_nStep * m_pUi->hsGain->value());
}

void CGainGroupBox::slotApply()
{
    T_VolParam value;
    value.nMask = T_VolParam::E_VM_GAIN;
    value.nGain = m_pUi->sbGain->value();
    Send(value);
}

void CGainGroupBox::slotPowerClicked()
{
    T_VolParam value;
    value.nMask = T_VolParam::E_VM_PHANTOM_POWER;
    value.bPhantomPower = m_pUi->chkPower->isChecked();
    Send(value);
}
