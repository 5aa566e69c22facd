#pragma once

#include "audiochannelbox.h"

#include <memory>

namespace Ui {
class CVolumeGroupBox;
}

// Level and mute of one audio channel. The level shows as a percentage in steps of 10 on a slider and a
// number field; the device keeps it in dB.
class CVolumeGroupBox : public CAudioChannelBox
{
    Q_OBJECT

public:
    CVolumeGroupBox(const T_ProdIdInfo* pProd, CHOIDev* pDev, int kind, int index, QWidget* parent = nullptr);
    ~CVolumeGroupBox() override;

public slots:
    void slotApply() override;
    void slotVolumeChanged(int value);
    void slotMuteClicked();
    void slotVolumeEditingFinished();

private:
    std::unique_ptr<Ui::CVolumeGroupBox> m_pUi;
};
