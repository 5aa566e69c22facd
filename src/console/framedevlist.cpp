#include "framedevlist.h"

#include "dialoghooks.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "itemref.h"
#include "messagebox.h"
#include "ui_framedevlist.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeWidgetItem>

#include <utility>

namespace {
constexpr int kTypeColumnWidth = 40;
constexpr int kHostColumnWidth = 120;
// Columns fit their texts up to these widths (the tool tips have the whole texts), measured on at most
// this many rows, so that fitting stays cheap for thousands of devices.
constexpr int kMaxAliasWidthPx = 150;
constexpr int kMaxHostWidthPx = 220;
constexpr int kFitSampleRows = 300;
// Changes are gathered for this long: a search changes thousands of items, and every batch that adds an
// item or changes what the list sorts by sorts the whole list again and repaints it. Short enough to
// look immediate.
constexpr int kBatchMs = 50;
// and each batch takes at most about a quarter of a frame.
constexpr qint64 kBatchBudgetNs = 4000000;
// An alias, a type and a host name as an installation has them: what the panel's width is made for.
const char* const kTypicalAlias = "Lobby multiview";
const char* const kTypicalType = "RX";
const char* const kTypicalHost = "Zorvik RX-200-0a1b2c000011";

enum E_Column
{
    E_COL_ALIAS = 0,
    E_COL_TYPE = 1,
    E_COL_HOST = 2,
};

// The list sorts in natural order ("Dev 2" before "Dev 10"), by a key made once whenever a column's text
// is set: runs of digits padded to one width, letters case-folded. Comparing two keys is a plain string
// comparison, so that sorting thousands of devices stays as fast as sorting their texts; the framework's
// own comparison, which reads and converts both values and compares them by locale, takes several
// milliseconds for a thousand.
QString NaturalKey(const QString& strText)
{
    constexpr int kDigitsWidth = 20;
    QString strKey;
    strKey.reserve(strText.size() + kDigitsWidth);
    for (int i = 0; i < strText.size();) {
        if (!strText.at(i).isDigit()) {
            strKey += strText.at(i).toCaseFolded();
            ++i;
            continue;
        }
        int nEnd = i;
        while (nEnd < strText.size() && strText.at(nEnd).isDigit())
            ++nEnd;
        while (i < nEnd - 1 && strText.at(i) == QLatin1Char('0'))
            ++i;
        const int nDigits = nEnd - i;
        if (nDigits < kDigitsWidth)
            strKey += QString(kDigitsWidth - nDigits, QLatin1Char('0'));
        strKey += strText.midRef(i, nDigits);
        i = nEnd;
    }
    return strKey;
}

class CDevItem : public QTreeWidgetItem
{
public:
    void setData(int nColumn, int nRole, const QVariant& value) override
    {
        if (nRole == Qt::DisplayRole && nColumn >= 0) {
            if (m_vecKeys.size() <= nColumn)
                m_vecKeys.resize(nColumn + 1);
            const QString strText = value.toString();
            if (strText != m_vecKeys.at(nColumn).strText)
                m_vecKeys[nColumn] = {strText, NaturalKey(strText)};
        }
        QTreeWidgetItem::setData(nColumn, nRole, value);
    }

    // A sort compares tens of thousands of pairs: the keys are read in place, never copied.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int nColumn = treeWidget() ? treeWidget()->sortColumn() : 0;
        const T_Key& mine = KeyOf(nColumn);
        const T_Key& others = static_cast<const CDevItem&>(other).KeyOf(nColumn);
        const int nOrder = mine.strKey.compare(others.strKey);
        return nOrder != 0 ? nOrder < 0 : mine.strText < others.strText;
    }

private:
    struct T_Key
    {
        QString strText;
        QString strKey;
    };

    const T_Key& KeyOf(int nColumn) const
    {
        static const T_Key none;
        return nColumn >= 0 && nColumn < m_vecKeys.size() ? m_vecKeys.at(nColumn) : none;
    }

    QVector<T_Key> m_vecKeys;
};

// Text colours of the alias (TX devices, the others) and of the other columns, made once.
enum E_Ink
{
    E_INK_TX,
    E_INK_OTHER,
    E_INK_DETAIL,
};

const QBrush& Ink(E_Ink eInk)
{
    static const QBrush brushes[] = {QBrush(Qt::blue), QBrush(Qt::black), QBrush(QColor(100, 100, 100))};
    return brushes[eInk];
}

const QIcon& OnlineIcon(bool bOnline)
{
    static const QIcon online(":/images/online.png");
    static const QIcon offline(":/images/offline.png");
    return bOnline ? online : offline;
}
} // namespace

CFrameDevList::CFrameDevList(QWidget* pParent)
    : QWidget(pParent), m_pUi(new Ui::CFrameDevList), m_nBatchBudgetNs(kBatchBudgetNs)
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
    m_pUi->twDevices->header()->setResizeContentsPrecision(kFitSampleRows);
    m_pUi->twDevices->sortByColumn(E_COL_ALIAS, Qt::AscendingOrder);
    // Every row has the same height, so the view need not measure each row that changes.
    m_pUi->twDevices->setUniformRowHeights(true);
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &CFrameDevList::UpdateChangedItems);
}

CFrameDevList::~CFrameDevList() = default;

CHOIDev* CFrameDevList::DevOfItem(const QTreeWidgetItem* pItem)
{
    if (!pItem)
        return nullptr;
    return ItemRef::To<CHOIDev>(pItem->data(E_COL_ALIAS, Qt::UserRole));
}

// ---- listing ------------------------------------------------------------------------------------

void CFrameDevList::slotRefreshDeives()
{
    m_batchTimer.stop();
    m_vecChanged.clear();
    m_setChanged.clear();
    m_mapItems.clear();
    QTreeWidget* pTree = m_pUi->twDevices;
    pTree->clear();
    pTree->setSortingEnabled(false);
    for (int i = 0; i < g_pDevMgr->DevCount(); ++i) {
        CHOIDev* pDev = g_pDevMgr->DevAt(i);
        if (PassesTypeFilter(pDev))
            AddItem(pDev);
    }
    pTree->setSortingEnabled(true);
    FitColumns();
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
    auto* pItem = new CDevItem;
    pItem->setData(E_COL_ALIAS, Qt::UserRole, ItemRef::Of(pDev));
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
    // Icons do not compare equal to themselves: an unchanged one would still be reported as a change.
    const QIcon& icon = OnlineIcon(pDev->IsOnline());
    if (pItem->icon(E_COL_ALIAS).cacheKey() != icon.cacheKey())
        pItem->setIcon(E_COL_ALIAS, icon);
    pItem->setForeground(E_COL_ALIAS, Ink(bTx ? E_INK_TX : E_INK_OTHER));
    pItem->setToolTip(E_COL_ALIAS,
                      tr("Host Name: %1\nIP Address: %2").arg(pDev->GetDisplayHostName(), pDev->GetIpAddr()));
    pItem->setText(E_COL_TYPE, ShownText(DevTypeText(pDev->GetType())));
    pItem->setForeground(E_COL_TYPE, Ink(E_INK_DETAIL));
    pItem->setText(E_COL_HOST, pDev->GetDisplayHostName());
    pItem->setForeground(E_COL_HOST, Ink(E_INK_DETAIL));
    // A column cut to its maximum width still has the whole text.
    pItem->setToolTip(E_COL_HOST, pDev->GetDisplayHostName());
}

void CFrameDevList::ShowIfMatching(QTreeWidgetItem* pItem, const CHOIDev* pDev)
{
    // Changing an item's state sorts the whole tree first: only a change is made.
    const bool bHide = !MatchesFilterText(pDev);
    if (pItem->isHidden() == bHide)
        return;
    // Whatever the filter hides is out of reach of the menu and the Delete button.
    if (bHide && pItem->isSelected())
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
    case E_DN_ONLINE_CHANGED:
        if (PassesTypeFilter(pDev))
            MarkChanged(pDev);
        break;
    case E_DN_REMOVED:
        m_setChanged.remove(pDev);
        if (QTreeWidgetItem* pItem = ItemOf(pDev))
            DeleteItem(pItem);
        break;
    }
}

void CFrameDevList::slotDevChanged(CHOIDev* pCurDev)
{
    if (ItemOf(pCurDev))
        MarkChanged(pCurDev);
}

void CFrameDevList::MarkChanged(CHOIDev* pDev)
{
    if (m_setChanged.isEmpty())
        m_batchTimer.start(kBatchMs);
    if (!m_setChanged.contains(pDev)) {
        m_setChanged.insert(pDev);
        m_vecChanged.append(pDev);
    }
}

void CFrameDevList::UpdateChangedItems()
{
    // The items are filled without a word to the view, which repaints once for the whole batch, and the
    // tree is sorted again only when a text it sorts by changed: otherwise each changed field would sort
    // the tree and repaint its row. A batch ends when its time is spent, and the rest follows in the next
    // turn of the loop: an online check changes every device at once.
    QTreeWidget* pTree = m_pUi->twDevices;
    const int nSortColumn = pTree->sortColumn();
    bool bResort = false;
    QElapsedTimer spent;
    spent.start();
    QList<CHOIDev*> listTaken;
    QList<CHOIDev*> listNew;
    int nTaken = 0;
    {
        const QSignalBlocker blocker(pTree->model());
        while (nTaken < m_vecChanged.size() && (nTaken == 0 || spent.nsecsElapsed() < m_nBatchBudgetNs)) {
            CHOIDev* pDev = m_vecChanged.at(nTaken++);
            // Gone, or removed from the registry since.
            if (!pDev || !m_setChanged.remove(pDev))
                continue;
            listTaken.append(pDev);
            QTreeWidgetItem* pItem = ItemOf(pDev);
            if (!pItem) {
                listNew.append(pDev);
                continue;
            }
            const QString strSortText = pItem->text(nSortColumn);
            FillItem(pItem, pDev);
            bResort = bResort || pItem->text(nSortColumn) != strSortText;
        }
    }
    m_vecChanged.remove(0, nTaken);
    for (CHOIDev* pDev : qAsConst(listNew))
        AddItem(pDev);
    for (CHOIDev* pDev : qAsConst(listTaken)) {
        if (QTreeWidgetItem* pItem = ItemOf(pDev))
            ShowIfMatching(pItem, pDev);
    }
    if (bResort && pTree->isSortingEnabled())
        pTree->sortItems(nSortColumn, pTree->header()->sortIndicatorOrder());
    pTree->viewport()->update();
    if (!m_vecChanged.isEmpty())
        m_batchTimer.start(0);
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
    m_bSearchStartedHere = g_pDevMgr->StartSearch(m_pUi->ckbRestoreScene->isChecked());
}

void CFrameDevList::FitColumns()
{
    QTreeWidget* pTree = m_pUi->twDevices;
    const QPair<int, int> columns[] = {
        {E_COL_ALIAS, kMaxAliasWidthPx}, {E_COL_TYPE, kMaxAliasWidthPx}, {E_COL_HOST, kMaxHostWidthPx}};
    for (const auto& column : columns) {
        pTree->resizeColumnToContents(column.first);
        pTree->setColumnWidth(column.first, qMin(pTree->columnWidth(column.first), column.second));
    }
}

QSize CFrameDevList::sizeHint() const
{
    // The three columns with typical texts, the list's frame and scroll bar, and the panel's margins; the
    // panel's style sheet gives it and its list their font.
    const QTreeWidget* pTree = m_pUi->twDevices;
    const QFontMetrics metrics = fontMetrics();
    const int nIcon = pTree->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int nColumns = nIcon + metrics.horizontalAdvance(kTypicalAlias) +
                         metrics.horizontalAdvance(kTypicalType) + metrics.horizontalAdvance(kTypicalHost) +
                         pTree->indentation();
    const QMargins margins = layout()->contentsMargins();
    const int nWidth = nColumns + 2 * pTree->frameWidth() +
                       pTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + margins.left() +
                       margins.right();
    return QWidget::sizeHint().expandedTo(QSize(nWidth, 0));
}

// The search's last reply ends a long turn of the loop (the read-back's results, the restore): listing
// the last changes and fitting the columns, then telling the result, each get a turn of their own after
// it, so that the window keeps answering in between.
void CFrameDevList::slotOnSearchStop(int nDevFound, bool /*bRestoreSceneAfterSearch*/)
{
    const bool bStartedHere = std::exchange(m_bSearchStartedHere, false);
    QTimer::singleShot(0, this, [this, nDevFound, bStartedHere] {
        // The changes waiting for their batch go in now, before the columns are fitted.
        if (m_batchTimer.isActive()) {
            m_batchTimer.stop();
            UpdateChangedItems();
        }
        FitColumns();
        QTimer::singleShot(0, this,
                           [this, nDevFound, bStartedHere] { TellSearchResult(nDevFound, bStartedHere); });
    });
}

void CFrameDevList::TellSearchResult(int nDevFound, bool bStartedHere)
{
    const QString strText = tr("The search is complete. %1 devices found.").arg(nDevFound);
    if (bStartedHere)
        ShowInformation(window(), QString(), strText);
    else
        emit OnUnattendedResult(strText);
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
        bAnyOsd = bAnyOsd || g_pDevMgr->DevCaps().IsOsdEnable(pDev);
    }
    const bool bOne = listDevs.size() == 1;
    const CHOIDev* pFirst = listDevs.value(0);

    QMenu menu(this);
    menu.addAction(tr("Config"), this, &CFrameDevList::slotConfigDevice)->setEnabled(bOne);
    menu.addAction(tr("Video Settings"), this, &CFrameDevList::slotVideoSettings)
        ->setEnabled(bOne && g_pDevMgr->DevCaps().IsVideoSettingEnable(pFirst));
    menu.addAction(tr("Volume Settings"), this, &CFrameDevList::slotVolumeSettings)
        ->setEnabled(bOne && bAnyTx && g_pDevMgr->DevCaps().IsAudioSettingEnable(pFirst));
    menu.addAction(tr("Update"), this, &CFrameDevList::slotUpdateDevices);
    menu.addAction(tr("Delete"), this, &CFrameDevList::slotDeleteDevices);
    menu.addSeparator();
    menu.addAction(tr("Turn On OSD"), this, &CFrameDevList::slotTurnOnOSD)->setEnabled(bAnyOsd);
    menu.addAction(tr("Turn Off OSD"), this, &CFrameDevList::slotTurnOffOSD)->setEnabled(bAnyOsd);
    menu.addSeparator();
    menu.addAction(tr("Reset"), this, &CFrameDevList::slotResetDevDefault);
    menu.addAction(tr("Reset EDID"), this, &CFrameDevList::slotResetDevEdid)
        ->setEnabled(bOne && bAnyTx && g_pDevMgr->DevCaps().IsTxEdidResetEnable(pFirst));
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
    // Dialogs belong to the window, not to the panel, whose style sheet they would take over.
    DialogHooks::EditDevice(pDev, window());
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
        DialogHooks::EditVideoSettings(pDev, window());
}

void CFrameDevList::slotVolumeSettings()
{
    if (CHOIDev* pDev = SingleSelectedDev())
        DialogHooks::EditVolumeSettings(pDev, window());
}

void CFrameDevList::slotUpdateDevices()
{
    for (CHOIDev* pDev : SelectedDevs())
        pDev->UpdateFromDev();
}

void CFrameDevList::slotTurnOnOSD()
{
    for (CHOIDev* pDev : SelectedDevs()) {
        if (g_pDevMgr->DevCaps().IsOsdEnable(pDev))
            pDev->SetOsd(true);
    }
}

void CFrameDevList::slotTurnOffOSD()
{
    for (CHOIDev* pDev : SelectedDevs()) {
        if (g_pDevMgr->DevCaps().IsOsdEnable(pDev))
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
