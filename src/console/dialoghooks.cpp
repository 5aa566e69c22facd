#include "dialoghooks.h"

#include "dlgcecctrl.h"
#include "dlgirctrl.h"
#include "dlgschedule.h"
#include "dlgserialmsg.h"

namespace DialogHooks {
bool EditScene(CHOIScene* /*pScene*/)
{
    return false;
}

bool EditVideoWall(CHOIScene* /*pScene*/, CHOIVideoWall* /*pVw*/)
{
    return false;
}

void BrowseVideoWall(CHOIVideoWall* /*pVw*/, QWidget* /*pParent*/) {}

void EditDevice(CHOIDev* /*pDev*/, QWidget* /*pParent*/) {}

void EditVideoSettings(CHOIDev* /*pDev*/, QWidget* /*pParent*/) {}

void EditVolumeSettings(CHOIDev* /*pDev*/, QWidget* /*pParent*/) {}

void ShowIrCtrl(CHOIScene* pScene, CHOIDev* pDev)
{
    CDlgIrCtrl::ShowDlg(pScene, pDev);
}

void ShowSerialMsg(CHOIScene* pScene, CHOIDev* pDev)
{
    CDlgSerialMsg::ShowDlg(pScene, pDev);
}

void ShowCecCtrl(CHOIScene* pScene, CHOIDev* pDev)
{
    CDlgCECCtrl::ShowDlg(pScene, pDev);
}

void DestroySharedDialogs()
{
    CDlgIrCtrl::DestroyDlg();
    CDlgSerialMsg::DestroyDlg();
    CDlgCECCtrl::DestroyDlg();
}

void ShowSchedules(QWidget* pParent)
{
    CDlgSchedule(pParent).exec();
}
} // namespace DialogHooks
