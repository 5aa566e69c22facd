#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidevdefs.h"

#include <QList>
#include <QObject>

#include <functional>

class CHOIDev;
class QDevFilterGroupBox;
class QWidget;

// The devices a remote control dialog waits for after sending them a command: each item turns black
// while its device is sent to, green or red with its result, and the dialog stays disabled until the
// last device has reported. The core ends every operation it queued through its time-outs, so the wait
// always ends; a device that leaves the registry meanwhile is not waited for.
class CPendingDevList : public QObject
{
    Q_OBJECT

public:
    // Results count only for the completions of eCtrlObj.
    CPendingDevList(QWidget* pDialog, QDevFilterGroupBox* pDevices, E_ControlObject eCtrlObj);

    // Sends to every checked device through fnSend, which tells whether the device queued the command.
    // With nothing checked the user is told so and nothing happens.
    void Send(const std::function<bool(CHOIDev*)>& fnSend);
    bool IsPending(CHOIDev* pDev) const { return m_listPending.contains(pDev); }

private slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);

private:
    void Drop(CHOIDev* pDev);

    QWidget* m_pDialog;
    QDevFilterGroupBox* m_pDevices;
    E_ControlObject m_eCtrlObj;
    QList<CHOIDev*> m_listPending;
};
