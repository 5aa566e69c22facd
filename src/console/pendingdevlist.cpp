#include "pendingdevlist.h"

#include "devfiltergroupbox.h"
#include "hoidev/hoidevmgr.h"
#include "messagebox.h"

CPendingDevList::CPendingDevList(QWidget* pDialog, QDevFilterGroupBox* pDevices, E_ControlObject eCtrlObj)
    : QObject(pDialog), m_pDialog(pDialog), m_pDevices(pDevices), m_eCtrlObj(eCtrlObj)
{
    connect(g_pDevMgr, &CHOIDevMgr::OnDevCmdCompleted, this, &CPendingDevList::slotOnDevCmdCompleted);
    connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CPendingDevList::slotOnDeviceNotify);
}

void CPendingDevList::Send(const std::function<bool(CHOIDev*)>& fnSend)
{
    m_listPending.clear();
    m_pDevices->GetCheckedDevices(m_listPending);
    if (m_listPending.isEmpty()) {
        ShowCritical(m_pDialog, QString(), tr("No controlled device was selected."));
        return;
    }
    const QList<CHOIDev*> listDevs = m_listPending;
    for (CHOIDev* pDev : listDevs) {
        // Coloured before the send, so that a result reported at once is not painted over.
        m_pDevices->SetDevItemColor(pDev, Qt::black);
        if (!fnSend(pDev)) {
            m_pDevices->SetDevItemColor(pDev, Qt::red);
            m_listPending.removeAll(pDev);
        }
    }
    m_pDialog->setEnabled(m_listPending.isEmpty());
}

void CPendingDevList::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != m_eCtrlObj || !m_listPending.contains(pDev))
        return;
    m_pDevices->SetDevItemColor(pDev, eResult == E_CR_SUCCEED ? Qt::darkGreen : Qt::red);
    Drop(pDev);
}

void CPendingDevList::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    if (eNotify == E_DN_REMOVED && m_listPending.contains(pDev))
        Drop(pDev);
}

void CPendingDevList::Drop(CHOIDev* pDev)
{
    m_listPending.removeAll(pDev);
    if (m_listPending.isEmpty())
        m_pDialog->setEnabled(true);
}
