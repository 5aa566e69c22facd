#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QAbstractButton;

namespace Ui {
class CDlgDevEdit;
}

// Device settings: the alias and the IP settings of one device, any registered device to choose from.
// Applying writes them to the device and waits for its report; OK closes the dialog once that came.
class CDlgDevEdit : public QDialog
{
    Q_OBJECT

public:
    CDlgDevEdit(CHOIDev* pDev, QWidget* pParent = nullptr);
    ~CDlgDevEdit() override;

signals:
    // After every apply attempt, with the device that was applied.
    void onDevChanged(CHOIDev* pCurDev);

public slots:
    void slotDevComboboxChanged();
    void slotRefreshData();
    void slotUpdateIPAddrEnable();
    void slotButtonClicked(QAbstractButton* pButton);
    void accept() override;

private slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);

private:
    // Starts writing the form to the current device; false when it could not start.
    bool Apply();
    CHOIDev::IPMode CheckedMode() const;
    void StopWaiting();

    std::unique_ptr<Ui::CDlgDevEdit> m_pUi;
    QPointer<CHOIDev> m_pCurDev;
    // The device whose report an apply waits for; null while none does.
    QPointer<CHOIDev> m_pApplyingDev;
    bool m_bCloseAfterApply = false;
};
