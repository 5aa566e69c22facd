#include "dlgvideovallprop.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoivideowall.h"
#include "hoiprod/hoiglobal.h"
#include "itemref.h"
#include "messagebox.h"
#include "ui_dlgvideovallprop.h"

#include <QRegExpValidator>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <climits>
#include <cstdlib>

namespace {
constexpr int kRefRole = Qt::UserRole;

// A scene's item keeps its scene, a wall's item the wall's place in the scene of its parent.
CHOIScene* SceneOfItem(const QTreeWidgetItem* pSceneItem)
{
    return ItemRef::To<CHOIScene>(pSceneItem->data(0, kRefRole));
}

CHOIVideoWall* WallOfItem(const QTreeWidgetItem* pWallItem)
{
    return ItemRef::WallIn(SceneOfItem(pWallItem->parent()), pWallItem->data(0, kRefRole));
}

QString WallItemText(const CHOIVideoWall& wall)
{
    return QString("Video Wall [%1]").arg(wall.m_strName);
}

void AddWallItem(QTreeWidgetItem* pSceneItem, CHOIVideoWall* pWall)
{
    auto* pWallItem = new QTreeWidgetItem(pSceneItem, {WallItemText(*pWall)});
    pWallItem->setData(0, kRefRole, ItemRef::OfWall(*pWall));
}

// Setups come from files as well, where any int may stand.
int Magnitude(int nValue)
{
    return nValue == INT_MIN ? INT_MAX : std::abs(nValue);
}
} // namespace

bool CDlgVideoVallProp::EditVideoWall(CHOIScene* pScene, CHOIVideoWall* pVw)
{
    CDlgVideoVallProp dialog(pScene, pVw);
    return dialog.exec() == QDialog::Accepted;
}

CDlgVideoVallProp::CDlgVideoVallProp(CHOIScene* pScene, CHOIVideoWall* pVw)
    : QDialog(nullptr), m_pUi(new Ui::CDlgVideoVallProp), m_bCreation(true), m_pScene(pScene),
      m_pVideoWall(pVw)
{
    SetUpForm();
    m_pUi->btnApplyBasic->hide();
    m_pUi->twVidwoWall->hide();
    m_pUi->btnSave->hide();
    // The wall does not exist yet: its members get their adjustments once it does.
    m_pUi->tabWidget->setCurrentWidget(m_pUi->tabBasic);
    m_pUi->tabWidget->setTabEnabled(m_pUi->tabWidget->indexOf(m_pUi->tabAdvanced), false);
    if (pScene) {
        connect(pScene, &QObject::destroyed, this, &QDialog::reject);
        connect(pScene, &CHOIScene::OnChanged, this, &CDlgVideoVallProp::DropGoneDevs);
    }
    ShowVideoWall(CurrentWall());
}

CDlgVideoVallProp::CDlgVideoVallProp(CHOIVideoWall* pVw, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::CDlgVideoVallProp), m_bCreation(false)
{
    SetUpForm();
    FillTree(pVw);
    m_pUi->twVidwoWall->expandAll();
    m_pUi->tabWidget->setCurrentWidget(m_pUi->tabBasic);
    if (!CurrentWall())
        ShowVideoWall(nullptr);
}

CDlgVideoVallProp::~CDlgVideoVallProp() = default;

void CDlgVideoVallProp::SetUpForm()
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->edtName->setValidator(new QRegExpValidator(GetNameRegExp(), this));
    m_pUi->chkShowOSD->hide();
    connect(g_pDevMgr, &CHOIDevMgr::OnProgressNotify, this, &CDlgVideoVallProp::slotOnProgressNotify);
}

// ---- current wall, scene and device ---------------------------------------------------------------

CHOIScene* CDlgVideoVallProp::CurrentScene() const
{
    if (m_bCreation)
        return m_pScene;
    const QTreeWidgetItem* pItem = m_pUi->twVidwoWall->currentItem();
    if (!pItem)
        return nullptr;
    if (pItem->parent())
        pItem = pItem->parent();
    return SceneOfItem(pItem);
}

CHOIVideoWall* CDlgVideoVallProp::CurrentWall() const
{
    if (m_bCreation)
        return m_pScene ? m_pVideoWall : nullptr;
    const QTreeWidgetItem* pItem = m_pUi->twVidwoWall->currentItem();
    return pItem && pItem->parent() ? WallOfItem(pItem) : nullptr;
}

CHOIDev* CDlgVideoVallProp::CurrentDev() const
{
    const CHOIScene* pScene = CurrentScene();
    const CHOIVideoWall* pWall = CurrentWall();
    auto* pDev = ItemRef::To<CHOIDev>(m_pUi->cbDevList->currentData());
    return pDev && pScene && pWall && pScene->GetWallDevs(*pWall).contains(pDev) ? pDev : nullptr;
}

// ---- the tree of browse mode ----------------------------------------------------------------------

void CDlgVideoVallProp::FillTree(CHOIVideoWall* pChosen)
{
    for (int i = 0; i < g_pDevMgr->SceneCount(); ++i) {
        CHOIScene* pScene = g_pDevMgr->SceneAt(i);
        const QTreeWidgetItem* pSceneItem = AddSceneItem(pScene);
        for (int j = 0; j < pSceneItem->childCount(); ++j) {
            QTreeWidgetItem* pChild = pSceneItem->child(j);
            if (WallOfItem(pChild) == pChosen)
                m_pUi->twVidwoWall->setCurrentItem(pChild);
        }
    }
}

QTreeWidgetItem* CDlgVideoVallProp::AddSceneItem(CHOIScene* pScene)
{
    auto* pSceneItem = new QTreeWidgetItem(m_pUi->twVidwoWall, {pScene->GetName()});
    pSceneItem->setData(0, kRefRole, ItemRef::Of(pScene));
    pSceneItem->setFlags(pSceneItem->flags() & ~Qt::ItemIsSelectable);
    for (CHOIVideoWall* pWall : pScene->GetVideoWalls()) {
        AddWallItem(pSceneItem, pWall);
    }
    connect(pScene, &QObject::destroyed, this, &CDlgVideoVallProp::slotOnSceneDestroyed);
    connect(pScene, &CHOIScene::OnChanged, this, &CDlgVideoVallProp::slotOnSceneChanged);
    return pSceneItem;
}

QTreeWidgetItem* CDlgVideoVallProp::SceneItem(const QObject* pScene) const
{
    for (int i = 0; i < m_pUi->twVidwoWall->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = m_pUi->twVidwoWall->topLevelItem(i);
        if (SceneOfItem(pItem) == pScene)
            return pItem;
    }
    return nullptr;
}

// The walls a scene lost leave the tree, the walls it gained join it.
void CDlgVideoVallProp::slotOnSceneChanged(CHOIScene* pScene)
{
    QTreeWidgetItem* pSceneItem = SceneItem(pScene);
    if (!pSceneItem)
        return;
    const QList<CHOIVideoWall*>& listWalls = pScene->GetVideoWalls();
    QList<CHOIVideoWall*> listShown;
    for (int j = pSceneItem->childCount() - 1; j >= 0; --j) {
        QTreeWidgetItem* pChild = pSceneItem->child(j);
        CHOIVideoWall* pWall = WallOfItem(pChild);
        if (!pWall) {
            RemoveItem(pChild);
            continue;
        }
        // Another wall may have taken the place of the one the item was made for.
        pChild->setText(0, WallItemText(*pWall));
        listShown << pWall;
    }
    for (CHOIVideoWall* pWall : listWalls) {
        if (!listShown.contains(pWall)) {
            AddWallItem(pSceneItem, pWall);
        }
    }
    if (pScene == CurrentScene())
        DropGoneDevs();
}

// What the scene's item kept of it reads null by now.
void CDlgVideoVallProp::slotOnSceneDestroyed()
{
    for (int i = m_pUi->twVidwoWall->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* pItem = m_pUi->twVidwoWall->topLevelItem(i);
        if (!SceneOfItem(pItem))
            RemoveItem(pItem);
    }
}

// An item whose wall is shown takes the form with it: nothing else is shown in its place.
void CDlgVideoVallProp::RemoveItem(QTreeWidgetItem* pItem)
{
    QTreeWidget* pTree = m_pUi->twVidwoWall;
    const QTreeWidgetItem* pCurrent = pTree->currentItem();
    const bool bShown = pCurrent && (pCurrent == pItem || pCurrent->parent() == pItem);
    {
        const QSignalBlocker blocker(pTree);
        delete pItem;
        if (bShown) {
            pTree->setCurrentItem(nullptr);
            pTree->clearSelection();
        }
    }
    if (bShown)
        ShowVideoWall(nullptr);
}

void CDlgVideoVallProp::on_twVidwoWall_itemSelectionChanged()
{
    ShowVideoWall(CurrentWall());
}

// ---- showing a wall -------------------------------------------------------------------------------

void CDlgVideoVallProp::ShowVideoWall(CHOIVideoWall* pWall)
{
    CHOIScene* pScene = CurrentScene();
    if (!pWall || !pScene) {
        m_pUi->tabWidget->setEnabled(false);
        // The members listed may be gone with the wall.
        const QSignalBlocker blocker(m_pUi->cbDevList);
        m_pUi->cbDevList->clear();
        EnableAdvancedGroups(false, false);
        return;
    }
    m_pUi->tabWidget->setEnabled(true);
    m_pUi->sbOW->setValue(pWall->m_nOw);
    m_pUi->sbOH->setValue(pWall->m_nOh);
    m_pUi->sbVW->setValue(pWall->m_nVw);
    m_pUi->sbVH->setValue(pWall->m_nVh);
    m_pUi->chkShowOSD->setChecked(pWall->m_bShowOsd);
    m_pUi->edtName->setText(pWall->m_strName);

    const bool bMultiHost = pScene->IsMultiHostEnable(*pWall);
    m_pUi->rbSingleHost->setVisible(bMultiHost);
    m_pUi->rbMutliHost->setVisible(bMultiHost);
    if (bMultiHost && pWall->IsMultiHost())
        m_pUi->rbMutliHost->setChecked(true);
    else
        m_pUi->rbSingleHost->setChecked(true);

    ShowAdvancedTab(pScene->HasVwAdvanceDev(*pWall));
    FillDevList(pScene, *pWall);
}

void CDlgVideoVallProp::ShowAdvancedTab(bool bShow)
{
    QTabWidget* pTabs = m_pUi->tabWidget;
    const int nIndex = pTabs->indexOf(m_pUi->tabAdvanced);
    if (!bShow && nIndex >= 0) {
        pTabs->removeTab(nIndex);
    } else if (bShow && nIndex < 0) {
        const int nAdded = pTabs->addTab(m_pUi->tabAdvanced, tr("Advanced Settings"));
        pTabs->setTabEnabled(nAdded, !m_bCreation);
    }
}

// The members that take adjustments, each once, in the order of the wall's cells.
void CDlgVideoVallProp::FillDevList(CHOIScene* pScene, const CHOIVideoWall& wall)
{
    QComboBox* pBox = m_pUi->cbDevList;
    const QSignalBlocker blocker(pBox);
    pBox->clear();
    for (CHOIDev* pDev : pScene->GetWallDevs(wall)) {
        if (!g_pDevMgr->DevCaps().IsVwAdvanceEnable(pDev))
            continue;
        const QString strText = pDev->GetType() == CHOIDev::E_DT_TX ? "[TX] %1" : "[RX] %1";
        pBox->addItem(strText.arg(pDev->GetName()), ItemRef::Of(pDev));
    }
    m_pUi->tabAdvanced->setEnabled(pBox->count() > 0);
    pBox->setCurrentIndex(-1);
    EnableAdvancedGroups(false, false);
}

// Devices that left the wall (removed from the registry, moved by a restore) leave the list.
void CDlgVideoVallProp::DropGoneDevs()
{
    const CHOIScene* pScene = CurrentScene();
    const CHOIVideoWall* pWall = CurrentWall();
    const QList<CHOIDev*> listDevs = pScene && pWall ? pScene->GetWallDevs(*pWall) : QList<CHOIDev*>();
    QComboBox* pBox = m_pUi->cbDevList;
    for (int i = pBox->count() - 1; i >= 0; --i) {
        if (listDevs.contains(ItemRef::To<CHOIDev>(pBox->itemData(i))))
            continue;
        const bool bCurrent = i == pBox->currentIndex();
        const QSignalBlocker blocker(pBox);
        pBox->removeItem(i);
        if (bCurrent) {
            pBox->setCurrentIndex(-1);
            EnableAdvancedGroups(false, false);
        }
    }
    m_pUi->tabAdvanced->setEnabled(pBox->count() > 0);
}

void CDlgVideoVallProp::EnableAdvancedGroups(bool bEnable, bool bRx)
{
    m_pUi->gbVShift->setEnabled(bEnable);
    m_pUi->gbHShift->setEnabled(bEnable && bRx);
    m_pUi->gbHScale->setEnabled(bEnable && bRx);
    m_pUi->gbVScale->setEnabled(bEnable && bRx);
    m_pUi->gbTearingDelay->setEnabled(bEnable && bRx);
}

void CDlgVideoVallProp::on_cbDevList_currentIndexChanged(int /*index*/)
{
    CHOIDev* pDev = CurrentDev();
    const CHOIScene* pScene = CurrentScene();
    if (!pDev || !pScene) {
        EnableAdvancedGroups(false, false);
        return;
    }
    const T_VwDevSetup setup = pScene->GetDevSetup(pDev);
    m_pUi->sbHShift->setValue(Magnitude(setup.hshift));
    (setup.hshift < 0 ? m_pUi->rbHShiftleft : m_pUi->rbHShiftRight)->setChecked(true);
    m_pUi->sbVShift->setValue(Magnitude(setup.vshift));
    (setup.vshift < 0 ? m_pUi->rbVShiftUp : m_pUi->rbVShiftDown)->setChecked(true);
    m_pUi->sbHScale->setValue(Magnitude(setup.hscale));
    m_pUi->sbVScale->setValue(Magnitude(setup.vscale));
    m_pUi->sbTearingDelay->setValue(Magnitude(setup.delay_kick));
    EnableAdvancedGroups(true, pDev->GetType() == CHOIDev::E_DT_RX);
}

// ---- storing and applying -------------------------------------------------------------------------

bool CDlgVideoVallProp::SaveBasicSettings(CHOIVideoWall* pWall)
{
    const QString strName = m_pUi->edtName->text();
    if (strName.isEmpty()) {
        ShowCritical(this, QString(), tr("Enter a video wall name."));
        m_pUi->edtName->setFocus();
        return false;
    }
    CHOIScene* pScene = CurrentScene();
    if (pScene && pScene->FindVideoWallByName(strName, pWall)) {
        ShowCritical(this, QString(), tr("Name '%1' exists. Use another name.").arg(strName));
        m_pUi->edtName->setFocus();
        m_pUi->edtName->selectAll();
        return false;
    }
    const auto eMode =
        m_pUi->rbMutliHost->isChecked() ? CHOIVideoWall::E_VWM_MULTI_HOST : CHOIVideoWall::E_VWM_SINGLE_HOST;
    // A wall of the scene changes mode through the scene, which gives its cells their sources.
    if (pScene && pScene->GetVideoWalls().contains(pWall))
        pScene->SetVideoWallMode(pWall, eMode);
    else
        pWall->m_nMode = eMode;
    pWall->m_nOw = m_pUi->sbOW->value();
    pWall->m_nOh = m_pUi->sbOH->value();
    pWall->m_nVw = m_pUi->sbVW->value();
    pWall->m_nVh = m_pUi->sbVH->value();
    pWall->m_bShowOsd = m_pUi->chkShowOSD->isChecked();
    pWall->m_strName = strName;
    QTreeWidgetItem* pItem = m_pUi->twVidwoWall->currentItem();
    if (pItem && pItem->parent() && WallOfItem(pItem) == pWall)
        pItem->setText(0, WallItemText(*pWall));
    return true;
}

T_VwDevSetup CDlgVideoVallProp::SetupFromForm() const
{
    T_VwDevSetup setup;
    setup.hshift = m_pUi->rbHShiftleft->isChecked() ? -m_pUi->sbHShift->value() : m_pUi->sbHShift->value();
    setup.vshift = m_pUi->rbVShiftUp->isChecked() ? -m_pUi->sbVShift->value() : m_pUi->sbVShift->value();
    setup.hscale = m_pUi->sbHScale->value();
    setup.vscale = m_pUi->sbVScale->value();
    setup.delay_kick = m_pUi->sbTearingDelay->value();
    return setup;
}

// Only the value of the button's group changes; the others stay as stored.
void CDlgVideoVallProp::ApplySetupItem(CHOIScene::E_VwSetupItem eItem, int T_VwDevSetup::*pField)
{
    CHOIScene* pScene = CurrentScene();
    CHOIDev* pDev = CurrentDev();
    if (!pScene || !pDev)
        return;
    T_VwDevSetup setup = pScene->GetDevSetup(pDev);
    setup.*pField = SetupFromForm().*pField;
    pScene->SetDevSetup(pDev, setup);
    pScene->ApplyVideoWallDevSetup(pDev, eItem);
}

void CDlgVideoVallProp::on_btnApplyBasic_clicked()
{
    CHOIVideoWall* pWall = CurrentWall();
    if (!pWall || !SaveBasicSettings(pWall))
        return;
    // The box of a refused name runs an event loop: the wall is looked up again.
    CHOIScene* pScene = CurrentScene();
    if (pScene && CurrentWall() == pWall)
        pScene->UpdateCellLink(pWall->m_nRow, pWall->m_nCol);
}

void CDlgVideoVallProp::on_btnSave_clicked()
{
    CHOIVideoWall* pWall = CurrentWall();
    if (!pWall)
        return;
    SaveBasicSettings(pWall);
    CHOIScene* pScene = CurrentScene();
    if (CHOIDev* pDev = CurrentDev())
        pScene->SetDevSetup(pDev, SetupFromForm());
}

void CDlgVideoVallProp::accept()
{
    CHOIVideoWall* pWall = CurrentWall();
    if (!pWall || !SaveBasicSettings(pWall))
        return;
    if (CHOIDev* pDev = CurrentDev())
        CurrentScene()->SetDevSetup(pDev, SetupFromForm());
    QDialog::accept();
}

void CDlgVideoVallProp::on_btnClose_clicked()
{
    reject();
}

void CDlgVideoVallProp::on_btnApplyHShift_clicked()
{
    ApplySetupItem(CHOIScene::E_VWS_HSHIFT, &T_VwDevSetup::hshift);
}

void CDlgVideoVallProp::on_btnApplyVShift_clicked()
{
    ApplySetupItem(CHOIScene::E_VWS_VSHIFT, &T_VwDevSetup::vshift);
}

void CDlgVideoVallProp::on_btnApplyHScale_clicked()
{
    ApplySetupItem(CHOIScene::E_VWS_HSCALE, &T_VwDevSetup::hscale);
}

void CDlgVideoVallProp::on_btnApplyVScale_clicked()
{
    ApplySetupItem(CHOIScene::E_VWS_VSCALE, &T_VwDevSetup::vscale);
}

void CDlgVideoVallProp::on_btnApplyTearingDelay_clicked()
{
    ApplySetupItem(CHOIScene::E_VWS_DELAY_KICK, &T_VwDevSetup::delay_kick);
}

// While an apply runs, nothing may be changed or sent.
void CDlgVideoVallProp::slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress)
{
    setEnabled(eNotify == E_PN_IDLE || nProgress == 100);
}
