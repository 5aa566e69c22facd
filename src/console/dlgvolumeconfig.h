#pragma once

#include "hoidev/hoidevdefs.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class CDlgSuppressor;
class CHOIDev;
class QAbstractButton;
class QGridLayout;
struct T_ProdIdInfo;

namespace Ui {
class CDlgVolumeConfig;
}

// The audio of one device: level and mute of each channel, gain and phantom power where the product has
// them, and the acoustic feedback suppressor. Every change is sent shortly after it is made; there is no
// OK button, and a change still waiting when the dialog closes is sent then.
class CDlgVolumeConfig : public QDialog
{
    Q_OBJECT

public:
    CDlgVolumeConfig(CHOIDev* pDev, QWidget* pParent = nullptr);
    ~CDlgVolumeConfig() override;

    void done(int nResult) override;

public slots:
    void slotSuppressorModeChanged();
    void on_btnSuppressorSettings_clicked();
    void on_btnReset_clicked();

private slots:
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);

private:
    void AddBoxes(const T_ProdIdInfo* pProd);
    bool Confirm(const QAbstractButton* pButton);
    // Sets a suppressor option; false, after telling the user, when the device cannot be reached.
    bool SetSuppressor(int nOption, bool bValue);

    std::unique_ptr<Ui::CDlgVolumeConfig> m_pUi;
    QPointer<CHOIDev> m_pDev;
    QPointer<CDlgSuppressor> m_pLearning;
};
