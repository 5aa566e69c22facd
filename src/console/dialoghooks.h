#pragma once

class CHOIDev;
class CHOIScene;
class CHOIVideoWall;
class QWidget;

// The dialogs the window and the device list open, one function each, so that their callers (and the
// screenshot driver and the tests) need not know how each dialog is made and run. The grid asks for its
// dialogs with signals, which the main window connects to these.
namespace DialogHooks {
// Scene edit, modal and without parent: creates a scene when pScene is null, else modifies it. True when
// accepted.
bool EditScene(CHOIScene* pScene);
// Video wall properties in creation mode on a wall template; true when accepted.
bool EditVideoWall(CHOIScene* pScene, CHOIVideoWall* pVw);
// Video wall properties in browse mode for a wall of the scene.
void BrowseVideoWall(CHOIVideoWall* pVw, QWidget* pParent);
// Device settings, video settings and volume settings of one device, modal.
void EditDevice(CHOIDev* pDev, QWidget* pParent);
void EditVideoSettings(CHOIDev* pDev, QWidget* pParent);
void EditVolumeSettings(CHOIDev* pDev, QWidget* pParent);
// The shared infrared, serial and CEC dialogs (one instance each), optionally preselecting a device.
void ShowIrCtrl(CHOIScene* pScene, CHOIDev* pDev);
void ShowSerialMsg(CHOIScene* pScene, CHOIDev* pDev);
void ShowCecCtrl(CHOIScene* pScene, CHOIDev* pDev);
void DestroySharedDialogs();
// The schedule list, modal.
void ShowSchedules(QWidget* pParent);
} // namespace DialogHooks
