#include "dialoghooks.h"

#include "dlgdevedit.h"
#include "dlgvideoconfig.h"
#include "dlgvolumeconfig.h"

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

void ShowIrCtrl(CHOIScene* /*pScene*/, CHOIDev* /*pDev*/) {}

void ShowSerialMsg(CHOIScene* /*pScene*/, CHOIDev* /*pDev*/) {}

void ShowCecCtrl(CHOIScene* /*pScene*/, CHOIDev* /*pDev*/) {}

void DestroySharedDialogs() {}

void ShowSchedules(QWidget* /*pParent*/) {}
} // namespace DialogHooks
