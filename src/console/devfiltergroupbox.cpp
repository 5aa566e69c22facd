#include "devfiltergroupbox.h"

#include "devfiltercustomitem.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "itemref.h"
#include "ui_devfiltergroupbox.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace {
// The state an inner item shows: the common state of its children, or partially checked.
Qt::CheckState CombinedState(const QTreeWidgetItem* pItem)
{
    if (pItem->childCount() == 0)
        return pItem->checkState(0);
    const Qt::CheckState eFirst = CombinedState(pItem->child(0));
    for (int i = 1; i < pItem->childCount(); ++i) {
        if (CombinedState(pItem->child(i)) != eFirst)
            return Qt::PartiallyChecked;
    }
    return eFirst;
}
} // namespace

QDevFilterGroupBox::QDevFilterGroupBox(QWidget* pParent)
    : QGroupBox(pParent), m_pUi(new Ui::QDevFilterGroupBox)
{
    m_pUi->setupUi(this);
    connect(m_pUi->cmbScenes, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QDevFilterGroupBox::slotShowDevOfCurScene);
    connect(m_pUi->chkAllDevices, &QCheckBox::clicked, this, &QDevFilterGroupBox::slotShowDevices);
    connect(m_pUi->treeWidget, &QTreeWidget::itemChanged, this,
            &QDevFilterGroupBox::slotOnDevItemStateChanged);
    connect(m_pUi->treeWidget, &QTreeWidget::currentItemChanged, this,
            &QDevFilterGroupBox::slotCurrentItemChanged);
    if (g_pDevMgr)
        connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &QDevFilterGroupBox::slotOnDeviceNotify);
}

QDevFilterGroupBox::~QDevFilterGroupBox() = default;

void QDevFilterGroupBox::InitFilter(IDevFilterCustomItem* pCustom, CHOIScene* pScene, CHOIDev* pDev)
{
    m_pCustom = pCustom;
    {
        // The list is made once below, when the combo box and the check box say what it shows.
        const QSignalBlocker blocker(m_pUi->cmbScenes);
        m_pUi->cmbScenes->clear();
        for (int i = 0; i < g_pDevMgr->SceneCount(); ++i) {
            CHOIScene* pEach = g_pDevMgr->SceneAt(i);
            m_pUi->cmbScenes->addItem(pEach->GetName(), ItemRef::Of(pEach));
        }
        if (pScene)
            m_pUi->cmbScenes->setCurrentIndex(ItemRef::IndexIn(*m_pUi->cmbScenes, pScene));
    }
    m_listPreselected.clear();
    if (pDev)
        m_listPreselected << pDev;
    m_pUi->chkAllDevices->setChecked(!pScene);
    m_pUi->cmbScenes->setEnabled(!m_pUi->chkAllDevices->isChecked());
    const bool bScene = !m_pUi->chkAllDevices->isChecked() && m_pUi->cmbScenes->currentIndex() >= 0;
    ListSceneDevices(bScene ? CurrentScene() : nullptr);
}

CHOIScene* QDevFilterGroupBox::CurrentScene() const
{
    return ItemRef::To<CHOIScene>(m_pUi->cmbScenes->currentData());
}

void QDevFilterGroupBox::slotShowDevOfCurScene()
{
    ListSceneDevices(CurrentScene());
}

void QDevFilterGroupBox::slotShowDevices()
{
    const bool bAll = m_pUi->chkAllDevices->isChecked();
    m_pUi->cmbScenes->setEnabled(!bAll);
    ListSceneDevices(bAll ? nullptr : CurrentScene());
}

void QDevFilterGroupBox::ListSceneDevices(CHOIScene* pScene)
{
    QTreeWidget* pTree = m_pUi->treeWidget;
    pTree->clear();
    m_mapItems.clear();
    QStringList listLabels;
    if (!m_pCustom || !m_pCustom->GetHeaderLabels(listLabels))
        listLabels = QStringList{tr("Via TX/RX")};
    pTree->setHeaderLabels(listLabels);
    if (pScene) {
        // Row by row, each row left to right: the cell's sources, then its RX. A device shown in several
        // cells gets one item, so that it is sent to once.
        for (const T_SceneCell& cell : pScene->GetCells()) {
            for (CHOIDev* pTx : cell.listTx)
                AddDevItem(pTx);
            if (cell.pRx)
                AddDevItem(cell.pRx);
        }
    } else {
        for (int i = 0; i < g_pDevMgr->DevCount(); ++i)
            AddDevItem(g_pDevMgr->DevAt(i));
    }
    pTree->expandAll();
    // Names longer than the column's default width widen it.
    const int nDefaultWidth = pTree->header()->defaultSectionSize();
    pTree->resizeColumnToContents(0);
    pTree->setColumnWidth(0, qMax(pTree->columnWidth(0), nDefaultWidth));
    if (m_pCustom)
        m_pCustom->OnDevItemCheckChanged(nullptr);
}

void QDevFilterGroupBox::AddDevItem(CHOIDev* pDev)
{
    if (!pDev || m_mapItems.contains(pDev))
        return;
    QTreeWidgetItem* pItem = m_pCustom ? m_pCustom->CreateDevItem(pDev) : NewDevItem(pDev);
    if (!pItem)
        return;
    pItem->setForeground(0, pDev->GetType() == CHOIDev::E_DT_TX ? Qt::blue : Qt::black);
    pItem->setCheckState(0, m_listPreselected.contains(pDev) ? Qt::Checked : Qt::Unchecked);
    m_mapItems.insert(pDev, pItem);
    m_pUi->treeWidget->addTopLevelItem(pItem);
    if (m_pCustom)
        m_pCustom->SetupDevItem(m_pUi->treeWidget, pDev, pItem);
}

QTreeWidgetItem* QDevFilterGroupBox::NewDevItem(CHOIDev* pDev)
{
    auto* pItem = new QTreeWidgetItem(QStringList{pDev->GetName()});
    pItem->setData(0, Qt::UserRole, QVariant::fromValue(pDev));
    return pItem;
}

CHOIDev* QDevFilterGroupBox::DevOfItem(const QTreeWidgetItem* pItem)
{
    return pItem ? pItem->data(0, Qt::UserRole).value<CHOIDev*>() : nullptr;
}

void QDevFilterGroupBox::slotOnDevItemStateChanged(QTreeWidgetItem* item, int column)
{
    if (column != 0 || !item)
        return;
    {
        const QSignalBlocker blocker(m_pUi->treeWidget);
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
        for (QTreeWidgetItem* pParent = item->parent(); pParent; pParent = pParent->parent())
            pParent->setCheckState(0, CombinedState(pParent));
    }
    if (m_pCustom)
        m_pCustom->OnDevItemCheckChanged(item);
}

void QDevFilterGroupBox::slotCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/)
{
    if (m_pCustom)
        m_pCustom->OnCurrentDevItemChanged(current);
}

void QDevFilterGroupBox::GetCheckedDevices(QList<CHOIDev*>& list) const
{
    for (int i = 0; i < m_pUi->treeWidget->topLevelItemCount(); ++i)
        CollectChecked(m_pUi->treeWidget->topLevelItem(i), list);
}

void QDevFilterGroupBox::CollectChecked(const QTreeWidgetItem* pItem, QList<CHOIDev*>& list) const
{
    if (pItem->checkState(0) == Qt::Unchecked)
        return;
    if (pItem->childCount() == 0) {
        if (CHOIDev* pDev = DevOfItem(pItem))
            list << pDev;
        return;
    }
    for (int i = 0; i < pItem->childCount(); ++i)
        CollectChecked(pItem->child(i), list);
}

void QDevFilterGroupBox::SetDevItemColor(CHOIDev* pDev, const QColor& color)
{
    QTreeWidgetItem* pItem = m_mapItems.value(pDev);
    if (!pItem)
        return;
    // A colour is no check change.
    const QSignalBlocker blocker(m_pUi->treeWidget);
    for (int i = 0; i < m_pUi->treeWidget->columnCount(); ++i)
        pItem->setForeground(i, color);
}

void QDevFilterGroupBox::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    if (eNotify != E_DN_REMOVED)
        return;
    m_listPreselected.removeAll(pDev);
    QTreeWidgetItem* pItem = m_mapItems.take(pDev);
    if (!pItem)
        return;
    delete pItem;
    if (m_pCustom)
        m_pCustom->OnDevItemCheckChanged(nullptr);
}
