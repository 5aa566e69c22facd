#include "framedevlist.h"

#include "dialoghooks.h"
#include "hoidev/hoidevmgr.h"
#include "messagebox.h"
#include "ui_framedevlist.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidgetItem>

namespace {
const QColor kTxColor = Qt::blue;
const QColor kOtherColor = Qt::black;
const QColor kDetailColor(100, 100, 100);
constexpr int kTypeColumnWidth = 40;
constexpr int kHostColumnWidth = 120;

enum E_Column
{
    E_COL_ALIAS = 0,
    E_COL_TYPE = 1,
    E_COL_HOST = 2,
};

const QIcon& OnlineIcon(bool bOnline)
{
    static const QIcon online(":/images/online.png");
    static const QIcon offline(":/images/offline.png");
    return bOnline ? online : offline;
}
} // namespace

CFrameDevList::CFrameDevList(QWidget* pParent) : QWidget(pParent), m_pUi(new Ui::CFrameDevList)
{
    m_pUi->setupUi(this);
    setStyleSheet("font: 9pt 'Courier New';");
    // The form's minimum width, or more where the font leaves the button row too little room.
    ensurePolished();
    setMinimumWidth(qMax(minimumWidth(), layout()->minimumSize().width()));
    m_pUi->btnSearchDevices->setShortcut(Qt::Key_F5);
    connect(m_pUi->btnSearchDevices, &QPushButton::clicked, this, &CFrameDevList::slotSerachDeives);
    connect(m_pUi->btnDelete, &QPushButton::clicked, this, &CFrameDevList::slotDeleteDevices);
    // Delete removes the selected devices only while the list has the focus, not in the filter field.
    auto* pDeleteKey = new QAction(this);
    pDeleteKey->setShortcut(QKeySequence::Delete);
    pDeleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(pDeleteKey, &QAction::triggered, this, &CFrameDevList::slotDeleteDevices);
    m_pUi->twDevices->addAction(pDeleteKey);
    if (g_pDevMgr) {
        ConnectDeviceNotify();
        connect(g_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CFrameDevList::slotOnSearchStop);
        connect(g_pDevMgr, &CHOIDevMgr::OnDevCmdCompleted, this, &CFrameDevList::slotOnDevCmdCompleted);
    }
    connect(m_pUi->twDevices, &QTreeWidget::itemDoubleClicked, this, &CFrameDevList::slotItemDoubleClicked);
    m_pUi->twDevices->setColumnWidth(E_COL_TYPE, kTypeColumnWidth);
    m_pUi->twDevices->setColumnWidth(E_COL_HOST, kHostColumnWidth);
    m_pUi->twDevices->sortByColumn(E_COL_ALIAS, Qt::AscendingOrder);
}

CFrameDevList::~CFrameDevList() = default;

CHOIDev* CFrameDevList::DevOfItem(const QTreeWidgetItem* pItem)
{
    if (!pItem)
        return nullptr;
    return reinterpret_cast<CHOIDev*>(pItem->data(E_COL_ALIAS, Qt::UserRole).value<quintptr>());
}

// ---- listing ------------------------------------------------------------------------------------

void CFrameDevList::slotRefreshDeives()
{
    m_mapItems.clear();
    m_pUi->twDevices->clear();
    for (int i = 0; i < g_pDevMgr->DevCount(); ++i) {
        CHOIDev* pDev = g_pDevMgr->DevAt(i);
        if (PassesTypeFilter(pDev))
            AddItem(pDev);
    }
}

bool CFrameDevList::PassesTypeFilter(const CHOIDev* pDev) const
{
    return m_eTypeFilter == CHOIDev::E_DT_ALL || pDev->GetType() == m_eTypeFilter;
}

bool CFrameDevList::MatchesFilterText(const CHOIDev* pDev) const
{
    const QString strText = m_pUi->leFilter->text().trimmed();
    if (strText.isEmpty())
        return true;
    const QString fields[] = {pDev->GetName(), pDev->GetHostName(), pDev->GetDisplayHostName(),
                              pDev->GetIpAddr(), pDev->GetEthAddr()};
    for (const QString& strField : fields) {
        if (strField.contains(strText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QTreeWidgetItem* CFrameDevList::ItemOf(const CHOIDev* pDev) const
{
    return m_mapItems.value(pDev);
}

void CFrameDevList::AddItem(CHOIDev* pDev)
{
    auto* pItem = new QTreeWidgetItem;
    pItem->setData(E_COL_ALIAS, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(pDev)));
    FillItem(pItem, pDev);
    m_mapItems.insert(pDev, pItem);
    // A device deleted without a removal notice (an import clears the registry) takes its item along.
    connect(pDev, &QObject::destroyed, this, &CFrameDevList::slotOnDevDestroyed, Qt::UniqueConnection);
    m_pUi->twDevices->addTopLevelItem(pItem);
    ShowIfMatching(pItem, pDev);
}

void CFrameDevList::FillItem(QTreeWidgetItem* pItem, const CHOIDev* pDev)
{
    const bool bTx = pDev->GetType() == CHOIDev::E_DT_TX;
    pItem->setText(E_COL_ALIAS, pDev->GetName());
    pItem->setIcon(E_COL_ALIAS, OnlineIcon(pDev->IsOnline()));
    pItem->setForeground(E_COL_ALIAS, bTx ? kTxColor : kOtherColor);
    pItem->setToolTip(E_COL_ALIAS,
                      tr("Host Name: %1\nIP Address: %2").arg(pDev->GetDisplayHostName(), pDev->GetIpAddr()));
    QString strType = tr("Unknown");
    if (bTx)
        strType = tr("TX");
    else if (pDev->GetType() == CHOIDev::E_DT_RX)
        strType = tr("RX");
    pItem->setText(E_COL_TYPE, strType);
    pItem->setForeground(E_COL_TYPE, kDetailColor);
    pItem->setText(E_COL_HOST, pDev->GetDisplayHostName());
    pItem->setForeground(E_COL_HOST, kDetailColor);
}

void CFrameDevList::ShowIfMatching(QTreeWidgetItem* pItem, const CHOIDev* pDev)
{
    const bool bHide = !MatchesFilterText(pDev);
    // Whatever the filter hides is out of reach of the menu and the Delete button.
    if (bHide)
        pItem->setSelected(false);
    pItem->setHidden(bHide);
}

void CFrameDevList::DeleteItem(QTreeWidgetItem* pItem)
{
    m_mapItems.remove(DevOfItem(pItem));
    delete pItem;
}

void CFrameDevList::on_leFilter_textChanged(const QString& /*strText*/)
{
    for (auto it = m_mapItems.cbegin(); it != m_mapItems.cend(); ++it)
        ShowIfMatching(it.value(), DevOfItem(it.value()));
}

// ---- keeping current ----------------------------------------------------------------------------

void CFrameDevList::ConnectDeviceNotify()
{
    connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CFrameDevList::slotOnDeviceNotify,
            Qt::UniqueConnection);
}

void CFrameDevList::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    switch (eNotify) {
    case E_DN_ADDED:
        if (PassesTypeFilter(pDev) && !ItemOf(pDev))
            AddItem(pDev);
        break;
    case E_DN_REMOVED:
        if (QTreeWidgetItem* pItem = ItemOf(pDev))
            DeleteItem(pItem);
        break;
    case E_DN_ONLINE_CHANGED:
        if (PassesTypeFilter(pDev))
            slotDevChanged(pDev);
        break;
    }
}

void CFrameDevList::slotDevChanged(CHOIDev* pCurDev)
{
    if (QTreeWidgetItem* pItem = ItemOf(pCurDev)) {
        FillItem(pItem, pCurDev);
        ShowIfMatching(pItem, pCurDev);
    }
}

void CFrameDevList::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult /*eResult*/)
{
    if (emCtrlObj == E_CO_COMMAND)
        slotDevChanged(pDev);
}

void CFrameDevList::slotOnDevDestroyed(QObject* pDev)
{
    // Only the address is used: the object is no longer a device.
    if (QTreeWidgetItem* pItem = m_mapItems.take(pDev))
        delete pItem;
}

void CFrameDevList::on_twDevices_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/)
{
    if (!current)
        return;
    m_pCurDev = DevOfItem(current);
    emit onItemChange(m_pCurDev);
}

// ---- searching and enabling ---------------------------------------------------------------------

void CFrameDevList::slotSerachDeives()
{
    g_pDevMgr->StartSearch(m_pUi->ckbRestoreScene->isChecked());
}

void CFrameDevList::slotOnSearchStop(int nDevFound, bool /*bRestoreSceneAfterSearch*/)
{
    ShowInformation(window(), QString(), tr("The search is complete. %1 devices found.").arg(nDevFound));
}

void CFrameDevList::slotSetDisabled()
{
    setEnabled(false);
}

void CFrameDevList::slotSetEnabled()
{
    setEnabled(true);
}

// ---- selection ----------------------------------------------------------------------------------

QList<QTreeWidgetItem*> CFrameDevList::SelectedItems() const
{
    QList<QTreeWidgetItem*> listItems;
    const QList<QTreeWidgetItem*> listSelected = m_pUi->twDevices->selectedItems();
    for (QTreeWidgetItem* pItem : listSelected) {
        if (!pItem->isHidden() && DevOfItem(pItem))
            listItems.append(pItem);
    }
    return listItems;
}

QList<CHOIDev*> CFrameDevList::SelectedDevs() const
{
    QList<CHOIDev*> listDevs;
    const QList<QTreeWidgetItem*> listItems = SelectedItems();
    for (const QTreeWidgetItem* pItem : listItems)
        listDevs.append(DevOfItem(pItem));
    return listDevs;
}

CHOIDev* CFrameDevList::SingleSelectedDev() const
{
    const QList<CHOIDev*> listDevs = SelectedDevs();
    return listDevs.size() == 1 ? listDevs.first() : nullptr;
}

bool CFrameDevList::Confirm(const QString& strQuestion)
{
    // Boxes belong to the window, not to the panel, whose style sheet they would take over.
    return ShowQuestion(window(), QString(), strQuestion) == QMessageBox::Yes;
}

// ---- context menu -------------------------------------------------------------------------------

void CFrameDevList::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QTreeWidget* pTree = m_pUi->twDevices;
    if (!pTree->itemAt(pTree->viewport()->mapFromGlobal(pEvent->globalPos())))
        return;
    const QList<CHOIDev*> listDevs = SelectedDevs();
    bool bAnyTx = false;
    bool bAnyOsd = false;
    for (const CHOIDev* pDev : listDevs) {
        if (pDev->GetType() == CHOIDev::E_DT_UNKNOWN)
            return;
        bAnyTx = bAnyTx || pDev->GetType() == CHOIDev::E_DT_TX;
        bAnyOsd = bAnyOsd || g_pDevMgr->IsOsdEnable(pDev);
    }
    const bool bOne = listDevs.size() == 1;
    const CHOIDev* pFirst = listDevs.value(0);

    QMenu menu(this);
    menu.addAction(tr("Config"), this, &CFrameDevList::slotConfigDevice)->setEnabled(bOne);
    menu.addAction(tr("Video Settings"), this, &CFrameDevList::slotVideoSettings)
        ->setEnabled(bOne && g_pDevMgr->IsVideoSettingEnable(pFirst));
    menu.addAction(tr("Volume Settings"), this, &CFrameDevList::slotVolumeSettings)
        ->setEnabled(bOne && bAnyTx && g_pDevMgr->IsAudioSettingEnable(pFirst));
    menu.addAction(tr("Update"), this, &CFrameDevList::slotUpdateDevices);
    menu.addAction(tr("Delete"), this, &CFrameDevList::slotDeleteDevices);
    menu.addSeparator();
    menu.addAction(tr("Turn On OSD"), this, &CFrameDevList::slotTurnOnOSD)->setEnabled(bAnyOsd);
    menu.addAction(tr("Turn Off OSD"), this, &CFrameDevList::slotTurnOffOSD)->setEnabled(bAnyOsd);
    menu.addSeparator();
    menu.addAction(tr("Reset"), this, &CFrameDevList::slotResetDevDefault);
    menu.addAction(tr("Reset EDID"), this, &CFrameDevList::slotResetDevEdid)
        ->setEnabled(bOne && bAnyTx && g_pDevMgr->IsTxEdidResetEnable(pFirst));
    menu.addAction(tr("Restart"), this, &CFrameDevList::slotRebootDev);
    menu.exec(pEvent->globalPos());
}

// ---- menu actions -------------------------------------------------------------------------------
// Questions and dialogs run event loops of their own, during which devices may leave the registry:
// the selection is read after them, and a device is used after a dialog only while it still exists.

void CFrameDevList::slotItemDoubleClicked(QTreeWidgetItem* item, int /*column*/)
{
    const QPointer<CHOIDev> pDev = DevOfItem(item);
    if (!pDev)
        return;
    DialogHooks::EditDevice(pDev, this);
    if (pDev)
        slotDevChanged(pDev);
}

void CFrameDevList::slotConfigDevice()
{
    QTreeWidgetItem* pItem = m_pUi->twDevices->currentItem();
    slotItemDoubleClicked(pItem && !pItem->isHidden() ? pItem : nullptr, 0);
}

void CFrameDevList::slotVideoSettings()
{
    if (CHOIDev* pDev = SingleSelectedDev())
        DialogHooks::EditVideoSettings(pDev, this);
}

void CFrameDevList::slotVolumeSettings()
{
    if (CHOIDev* pDev = SingleSelectedDev())
        DialogHooks::EditVolumeSettings(pDev, this);
}

void CFrameDevList::slotUpdateDevices()
{
    for (CHOIDev* pDev : SelectedDevs())
        pDev->UpdateFromDev();
}

void CFrameDevList::slotTurnOnOSD()
{
    for (CHOIDev* pDev : SelectedDevs()) {
        if (g_pDevMgr->IsOsdEnable(pDev))
            pDev->SetOsd(true);
    }
}

void CFrameDevList::slotTurnOffOSD()
{
    for (CHOIDev* pDev : SelectedDevs()) {
        if (g_pDevMgr->IsOsdEnable(pDev))
            pDev->SetOsd(false);
    }
}

void CFrameDevList::slotResetDevDefault()
{
    if (!Confirm(tr("Are you sure you want to restore default settings?")))
        return;
    for (CHOIDev* pDev : SelectedDevs())
        pDev->ResetDefault();
}

void CFrameDevList::slotResetDevEdid()
{
    if (!Confirm(tr("Are you sure you want to restore default EDID for TX devices?")))
        return;
    for (CHOIDev* pDev : SelectedDevs()) {
        if (pDev->GetType() == CHOIDev::E_DT_TX)
            pDev->ResetEdid();
    }
}

void CFrameDevList::slotRebootDev()
{
    for (CHOIDev* pDev : SelectedDevs())
        pDev->Reboot();
}

void CFrameDevList::slotDeleteDevices()
{
    if (SelectedItems().isEmpty() || !Confirm(tr("Are you sure you want to delete the selected devices?")))
        return;
    // The panel takes out the items itself; the removal notices would remove them a second time.
    disconnect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CFrameDevList::slotOnDeviceNotify);
    const QList<QTreeWidgetItem*> listItems = SelectedItems();
    for (int i = listItems.size() - 1; i >= 0; --i) {
        if (g_pDevMgr->RemoveDevice(DevOfItem(listItems.at(i))))
            DeleteItem(listItems.at(i));
    }
    ConnectDeviceNotify();
}
