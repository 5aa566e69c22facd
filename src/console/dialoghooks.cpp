#include "dialoghooks.h"

#include "dlgcecctrl.h"
#include "dlgdevedit.h"
#include "dlgirctrl.h"
#include "dlgsceneedit.h"
#include "dlgschedule.h"
#include "dlgserialmsg.h"
#include "dlgvideoconfig.h"
#include "dlgvideovallprop.h"
#include "dlgvolumeconfig.h"

namespace DialogHooks {
bool EditScene(CHOIScene* pScene)
{
    return CDlgSceneEdit(pScene).exec() == QDialog::Accepted;
}

bool EditVideoWall(CHOIScene* pScene, CHOIVideoWall* pVw)
{
    return CDlgVideoVallProp::EditVideoWall(pScene, pVw);
}

void BrowseVideoWall(CHOIVideoWall* pVw, QWidget* pParent)
{
    CDlgVideoVallProp(pVw, pParent).exec();
}

void EditDevice(CHOIDev* pDev, QWidget* pParent)
{
    CDlgDevEdit(pDev, pParent).exec();
}

void EditVideoSettings(CHOIDev* pDev, QWidget* pParent)
{
    CDlgVideoConfig(pDev, pParent).exec();
}

void EditVolumeSettings(CHOIDev* pDev, QWidget* pParent)
{
    CDlgVolumeConfig(pDev, pParent).exec();
}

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
