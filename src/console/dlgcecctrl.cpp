#include "dlgcecctrl.h"

#include "devfiltergroupbox.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "pendingdevlist.h"
#include "shareddialog.h"
#include "ui_dlgcecctrl.h"

CDlgCECCtrl::CDlgCECCtrl(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::CDlgCECCtrl)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pPending = new CPendingDevList(this, m_pUi->gbDevices, E_CO_COMMAND);
    connect(m_pUi->btnOpenMsg, &QPushButton::clicked, this, &CDlgCECCtrl::slotOpenMsg);
    connect(m_pUi->btnCloseMsg, &QPushButton::clicked, this, &CDlgCECCtrl::slotCloseMsg);
}

CDlgCECCtrl::~CDlgCECCtrl() = default;

void CDlgCECCtrl::ShowDlg(CHOIScene* pScene, CHOIDev* pDev)
{
    PrepareDlg(pScene, pDev)->exec();
}

CDlgCECCtrl* CDlgCECCtrl::PrepareDlg(CHOIScene* pScene, CHOIDev* pDev)
{
    CDlgCECCtrl* pDlg = CSharedDialog<CDlgCECCtrl>::Get();
    pDlg->m_pUi->gbDevices->InitFilter(pDlg, pScene, pDev);
    return pDlg;
}

void CDlgCECCtrl::DestroyDlg()
{
    CSharedDialog<CDlgCECCtrl>::Destroy();
}

bool CDlgCECCtrl::GetHeaderLabels(QStringList& listLabels)
{
    listLabels << tr("RX");
    return true;
}

QTreeWidgetItem* CDlgCECCtrl::CreateDevItem(CHOIDev* pDev)
{
    return g_pDevMgr->DevCaps().IsCecEnable(pDev) ? QDevFilterGroupBox::NewDevItem(pDev) : nullptr;
}

void CDlgCECCtrl::slotOpenMsg()
{
    m_pPending->Send([](CHOIDev* pDev) { return pDev->SendCec(true); });
}

void CDlgCECCtrl::slotCloseMsg()
{
    m_pPending->Send([](CHOIDev* pDev) { return pDev->SendCec(false); });
}
