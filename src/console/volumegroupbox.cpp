#include "volumegroupbox.h"

#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"
#include "ui_volumegroupbox.h"

#include <QSignalBlocker>

namespace {
constexpr int kPercentPerStep = 10;

struct T_LevelPoint
{
    int nPercent;
    int nDb;
};

// The percentages the user sees and the device's levels in dB, in rising order.
constexpr T_LevelPoint kLevels[] = {{0, -100}, {10, -24}, {20, -12}, {30, -9}, {40, -6}, {50, -3},
                                    {60, 0},   {70, 3},   {80, 6},   {90, 9},  {100, 12}};

// The table point nearest to nValue on one scale, read on the other; the lower point when two are equally
// near, the end points beyond the ends.
int NearestLevel(int nValue, int T_LevelPoint::*pFrom, int T_LevelPoint::*pTo)
{
    const T_LevelPoint* pLower = &kLevels[0];
    if (nValue <= pLower->*pFrom)
        return pLower->*pTo;
    for (const T_LevelPoint& upper : kLevels) {
        if (nValue <= upper.*pFrom)
            return upper.*pFrom - nValue < nValue - pLower->*pFrom ? upper.*pTo : pLower->*pTo;
        pLower = &upper;
    }
    return pLower->*pTo;
}

int PercentToDb(int nPercent)
{
    return NearestLevel(nPercent, &T_LevelPoint::nPercent, &T_LevelPoint::nDb);
}

int DbToPercent(int nDb)
{
    return NearestLevel(nDb, &T_LevelPoint::nDb, &T_LevelPoint::nPercent);
}
} // namespace

CVolumeGroupBox::CVolumeGroupBox(const T_ProdIdInfo* pProd, CHOIDev* pDev, int kind, int index,
                                 QWidget* parent)
    : CAudioChannelBox(pProd, pDev, kind, index, parent), m_pUi(new Ui::CVolumeGroupBox)
{
    m_pUi->setupUi(this);
    setTitle(T_ProdIdInfo::VolChannelTitle(kind, index));
    m_pUi->sbVolume->setToolTip(
        QString("%1~%2").arg(m_pUi->sbVolume->minimum()).arg(m_pUi->sbVolume->maximum()));
    const T_VolParam stored = StoredParam();
    if (stored.nMask & T_VolParam::E_VM_LEVEL) {
        const int nPercent = DbToPercent(stored.nLevel);
        m_pUi->sbVolume->setValue(nPercent);
        m_pUi->hsVolume->setValue(nPercent / kPercentPerStep);
    }
    if (stored.nMask & T_VolParam::E_VM_MUTE)
        m_pUi->chkMute->setChecked(stored.bMute);
    connect(m_pUi->sbVolume, &QSpinBox::editingFinished, this, &CVolumeGroupBox::slotVolumeEditingFinished);
    connect(m_pUi->hsVolume, &QSlider::valueChanged, this, &CVolumeGroupBox::slotVolumeChanged);
    connect(m_pUi->chkMute, &QCheckBox::clicked, this, &CVolumeGroupBox::slotMuteClicked);
}

CVolumeGroupBox::~CVolumeGroupBox() = default;

void CVolumeGroupBox::slotVolumeChanged(int value)
{
    {
        const QSignalBlocker blocker(m_pUi->sbVolume);
        m_pUi->sbVolume->setValue(value * kPercentPerStep);
    }
    if (sender()) {
        RestartTimer();
        m_pUi->chkMute->setChecked(false);
    }
}

void CVolumeGroupBox::slotVolumeEditingFinished()
{
    m_pUi->hsVolume->setValue(qRound(m_pUi->sbVolume->value() / double(kPercentPerStep)));
    // The field shows the slider's step also when the slider stayed where it was.
    const QSignalBlocker blocker(m_pUi->sbVolume);
    m_pUi->sbVolume->setValue(m_pUi->hsVolume->value() * kPercentPerStep);
}

void CVolumeGroupBox::slotApply()
{
    T_VolParam value;
    value.nMask = T_VolParam::E_VM_LEVEL | T_VolParam::E_VM_MUTE;
    value.nLevel = PercentToDb(m_pUi->hsVolume->value() * kPercentPerStep);
    value.bMute = false;
    Send(value);
}

void CVolumeGroupBox::slotMuteClicked()
{
    // Muting overrides a level change still waiting to be sent.
    StopTimer();
    T_VolParam value;
    value.nMask = T_VolParam::E_VM_MUTE;
    value.bMute = m_pUi->chkMute->isChecked();
    Send(value);
}
