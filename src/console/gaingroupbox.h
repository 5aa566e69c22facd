#pragma once

#include "audiochannelbox.h"

#include <memory>

namespace Ui {
class CGainGroupBox;
}

// Input gain and phantom power of one audio channel. The gain moves in the product's steps.
class CGainGroupBox : public CAudioChannelBox
{
    Q_OBJECT

public:
    CGainGroupBox(const T_ProdIdInfo* pProd, CHOIDev* pDev, int kind, int index, QWidget* parent = nullptr);
    ~CGainGroupBox() override;

public slots:
    void slotApply() override;
    void slotGainChanged(int value);
    void slotPowerClicked();
    void slotGainEditingFinished();

private:
    std::unique_ptr<Ui::CGainGroupBox> m_pUi;
    int m_nStep = 1;
};
