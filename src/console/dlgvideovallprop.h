#pragma once

#include "hoidev/hoidevdefs.h"
#include "hoidev/hoiscene.h"
#include "hoidev/vwdevsetup.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class CHOIDev;
class CHOIVideoWall;
class QTreeWidgetItem;

namespace Ui {
class CDlgVideoVallProp;
}

// The properties of a video wall: name, host mode, bezel and gap compensation, and the fine adjustment
// (shift, scale, tearing delay) of each member that takes it.
//
// Creation mode edits a wall about to be made from cells of a scene; only its basic settings can be
// changed and nothing is sent. Browse mode lists every scene with its walls and edits and applies the
// one chosen. Walls and devices reach the devices only through the scene's apply operations, so names go
// out in the devices' encoding whatever the field holds. While an apply runs the dialog is disabled; a
// scene or wall that goes away while it is open closes the dialog (creation mode) or leaves the list
// (browse mode).
class CDlgVideoVallProp : public QDialog
{
    Q_OBJECT

public:
    // Creation mode, modal and without parent; true when accepted.
    static bool EditVideoWall(CHOIScene* pScene, CHOIVideoWall* pVw);
    // Browse mode with pVw chosen (or none); the caller runs it.
    CDlgVideoVallProp(CHOIVideoWall* pVw, QWidget* pParent);
    ~CDlgVideoVallProp() override;

public slots:
    void accept() override;
    void slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress);

private slots:
    void on_twVidwoWall_itemSelectionChanged();
    void on_btnApplyBasic_clicked();
    void on_btnSave_clicked();
    void on_btnClose_clicked();
    void on_cbDevList_currentIndexChanged(int index);
    void on_btnApplyHShift_clicked();
    void on_btnApplyVShift_clicked();
    void on_btnApplyHScale_clicked();
    void on_btnApplyVScale_clicked();
    void on_btnApplyTearingDelay_clicked();

private:
    CDlgVideoVallProp(CHOIScene* pScene, CHOIVideoWall* pVw);
    void SetUpForm();

    // The wall and scene edited: those of creation mode, else the tree's current item.
    CHOIVideoWall* CurrentWall() const;
    CHOIScene* CurrentScene() const;
    CHOIDev* CurrentDev() const;

    // Browse mode's tree, kept to the scenes and walls that exist.
    void FillTree(CHOIVideoWall* pChosen);
    QTreeWidgetItem* AddSceneItem(CHOIScene* pScene);
    void slotOnSceneChanged(CHOIScene* pScene);
    void slotOnSceneDestroyed();
    QTreeWidgetItem* SceneItem(const QObject* pScene) const;
    void RemoveItem(QTreeWidgetItem* pItem);

    void ShowVideoWall(CHOIVideoWall* pWall);
    void ShowAdvancedTab(bool bShow);
    void FillDevList(CHOIScene* pScene, const CHOIVideoWall& wall);
    void DropGoneDevs();
    void EnableAdvancedGroups(bool bEnable, bool bRx);
    bool SaveBasicSettings(CHOIVideoWall* pWall);
    T_VwDevSetup SetupFromForm() const;
    void ApplySetupItem(CHOIScene::E_VwSetupItem eItem, int T_VwDevSetup::*pField);

    std::unique_ptr<Ui::CDlgVideoVallProp> m_pUi;
    const bool m_bCreation;
    // Creation mode only: the scene the wall is made in, and the wall, not yet part of it.
    QPointer<CHOIScene> m_pScene;
    CHOIVideoWall* m_pVideoWall = nullptr;
};
