#include "dialoghooks.h"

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

void ShowIrCtrl(CHOIScene* /*pScene*/, CHOIDev* /*pDev*/) {}

void ShowSerialMsg(CHOIScene* /*pScene*/, CHOIDev* /*pDev*/) {}

void ShowCecCtrl(CHOIScene* /*pScene*/, CHOIDev* /*pDev*/) {}

void DestroySharedDialogs() {}

void ShowSchedules(QWidget* /*pParent*/) {}
} // namespace DialogHooks
