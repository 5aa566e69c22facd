#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidevdefs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <memory>

class CHOIDev;
class QRadioButton;
struct T_ProdIdInfo;

namespace Ui {
class CDlgVideoConfig;
}

// Video settings of one device: the encoder's video input, the forced output resolution and, for an
// encoder, the H.264 parameters. OK sends them and closes the dialog once the device has reported.
class CDlgVideoConfig : public QDialog
{
    Q_OBJECT

public:
    CDlgVideoConfig(CHOIDev* pDev, QWidget* pParent = nullptr);
    ~CDlgVideoConfig() override;

    void accept() override;

private slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void on_cbEncMode_currentIndexChanged(int index);
    void on_sbVBRMinQP_valueChanged(int arg1);
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);

private:
    enum E_ApplyResult
    {
        E_AR_REFUSED, // nothing sent; the dialog says why
        E_AR_SENT,    // the device's report follows
        E_AR_NOTHING, // the device has nothing to set
    };

    void FillInputs(const T_ProdIdInfo& prod);
    void FillResolutions(const T_ProdIdInfo& prod);
    void FillEncoder();
    bool IsAdvancedSent() const;
    E_ApplyResult Apply();
    bool SendAdvanced(bool& bConnect);
    E_ApplyResult Refuse(QWidget* pTab);

    std::unique_ptr<Ui::CDlgVideoConfig> m_pUi;
    QPointer<CHOIDev> m_pDev;
    QList<QRadioButton*> m_listInputButtons;
    bool m_bAccepted = false;
};
