#include "dlgirctrl.h"

#include "devfiltergroupbox.h"
#include "dlgselectirdev.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "pendingdevlist.h"
#include "shareddialog.h"
#include "ui_dlgirctrl.h"

#include <QHeaderView>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>

namespace {
const QSize kMarkSize(10, 10);
const char* const kDevProperty = "dev";
} // namespace

CDlgIrCtrl::CDlgIrCtrl(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::CDlgIrCtrl)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_listCtrlIds = m_db.GetCtrlIds();
    m_pPending = new CPendingDevList(this, m_pUi->gbDevices, E_CO_IR);
    InitKeyTable();
    for (const auto& key : qAsConst(m_listKeys)) {
        key.second->setIconSize(kMarkSize);
        // A narrow key may show its label elided; its tool tip and accessible name say it whole.
        if (key.second->toolTip().isEmpty())
            key.second->setToolTip(key.second->text());
        key.second->setAccessibleName(key.second->toolTip());
        connect(key.second, &QPushButton::clicked, this, &CDlgIrCtrl::slotOnKeyPress);
    }
    UpdateKeyStates({});
}

CDlgIrCtrl::~CDlgIrCtrl() = default;

void CDlgIrCtrl::InitKeyTable()
{
    // Key names as the code database spells them.
    m_listKeys = {
        {"Power", m_pUi->btnKey_Power},
        {"AV/TV", m_pUi->btnKey_AVTV},
        {"Mute", m_pUi->btnKey_Mute},
        {"Number0", m_pUi->btnKey_0},
        {"Number1", m_pUi->btnKey_1},
        {"Number2", m_pUi->btnKey_2},
        {"Number3", m_pUi->btnKey_3},
        {"Number4", m_pUi->btnKey_4},
        {"Number5", m_pUi->btnKey_5},
        {"Number6", m_pUi->btnKey_6},
        {"Number7", m_pUi->btnKey_7},
        {"Number8", m_pUi->btnKey_8},
        {"Number9", m_pUi->btnKey_9},
        {"StarDot", m_pUi->btnKey_NumStarDot},
        {"Char#", m_pUi->btnKey_NumCharSharp},
        {"Channel+", m_pUi->btnKey_Chl_Inc},
        {"Channel-", m_pUi->btnKey_Chl_Dec},
        {"Volume+", m_pUi->btnKey_Vol_Inc},
        {"Volume-", m_pUi->btnKey_Vol_Dec},
        {"LastProgram", m_pUi->btnKey_LastProgram},
        {"NextProgram", m_pUi->btnKey_NextProgram},
        {"FastForward", m_pUi->btnKey_FastForward},
        {"FastReward", m_pUi->btnKey_FastReward},
        {"Play", m_pUi->btnKey_Play},
        {"Pause", m_pUi->btnKey_Pause},
        {"Stop", m_pUi->btnKey_Stop},
        {"Rewind", m_pUi->btnKey_Rewind},
        {"ArrowUp", m_pUi->btnKey_ArrowUp},
        {"ArrowDown", m_pUi->btnKey_ArrowDown},
        {"ArrowLeft", m_pUi->btnKey_ArrowLeft},
        {"ArrowRight", m_pUi->btnKey_ArrowRight},
        {"Enter", m_pUi->btnKey_OK},
        {"Return", m_pUi->btnKey_Return},
        {"Menu", m_pUi->btnKey_Menu},
        {"FunctionRed", m_pUi->btnKey_Red},
        {"FunctionGreen", m_pUi->btnKey_Green},
        {"FunctionYellow", m_pUi->btnKey_Yellow},
        {"FunctionBlue", m_pUi->btnKey_Blue},
        {"Record", m_pUi->btnKey_Record},
        {"Input", m_pUi->btnKey_Input},
        {"Guide", m_pUi->btnKey_Guide},
        {"Location", m_pUi->btnKey_Location},
        {"Output", m_pUi->btnKey_Output},
        {"Setup", m_pUi->btnKey_Setup},
        {"Cancel", m_pUi->btnKey_Cancel},
        {"CC", m_pUi->btnKey_CC},
        {"VolumeChannel", m_pUi->btnKey_VolChannel},
        {"VideoSource", m_pUi->btnKey_VideoSource},
        {"Title", m_pUi->btnKey_Title},
        {"Subtitle", m_pUi->btnKey_Subtitle},
    };
}

void CDlgIrCtrl::ShowDlg(CHOIScene* pScene, CHOIDev* pDev)
{
    PrepareDlg(pScene, pDev)->exec();
}

CDlgIrCtrl* CDlgIrCtrl::PrepareDlg(CHOIScene* pScene, CHOIDev* pDev)
{
    CDlgIrCtrl* pDlg = CSharedDialog<CDlgIrCtrl>::Get();
    pDlg->m_pUi->gbDevices->InitFilter(pDlg, pScene, pDev);
    return pDlg;
}

void CDlgIrCtrl::DestroyDlg()
{
    CSharedDialog<CDlgIrCtrl>::Destroy();
}

QString CDlgIrCtrl::ShortTypeName(const QString& strType)
{
    const int nFirst = strType.indexOf('_');
    const int nSecond = nFirst < 0 ? -1 : strType.indexOf('_', nFirst + 1);
    if (nSecond < 0)
        return strType;
    const int nStart = nSecond + 1;
    const int nLast = strType.lastIndexOf('_');
    const QString strShort = nLast > nStart ? strType.mid(nStart, nLast - nStart) : strType.mid(nStart);
    return strShort.isEmpty() ? strType : strShort;
}

bool CDlgIrCtrl::GetHeaderLabels(QStringList& listLabels)
{
    listLabels << tr("Via TX/RX") << tr("Controlled Device Type");
    return true;
}

QTreeWidgetItem* CDlgIrCtrl::CreateDevItem(CHOIDev* pDev)
{
    if (!g_pDevMgr->DevCaps().IsIrEnable(pDev))
        return nullptr;
    QTreeWidgetItem* pItem = QDevFilterGroupBox::NewDevItem(pDev);
    // The name column gives way to the type column; a name cut short is there whole.
    pItem->setToolTip(0, pDev->GetName());
    return pItem;
}

void CDlgIrCtrl::SetupDevItem(QTreeWidget* pTree, CHOIDev* pDev, QTreeWidgetItem* pItem)
{
    auto* pButton = new QPushButton;
    pButton->setProperty(kDevProperty, QVariant::fromValue(pDev));
    ShowType(pButton, pDev);
    pTree->setItemWidget(pItem, 1, pButton);
    FitTypeColumn(pTree);
    connect(pButton, &QPushButton::clicked, this, &CDlgIrCtrl::slotSelectIrDev);
}

void CDlgIrCtrl::FitTypeColumn(QTreeWidget* pTree)
{
    // The type column is as wide as its header and its widest button, so that no type is cut; the names
    // take the rest of the width. The list is never narrower than the type column beside a name column
    // as wide as its header, so that the types stay in view however small the dialog is made.
    QHeaderView* pHeader = pTree->header();
    pHeader->setStretchLastSection(false);
    pHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    pTree->resizeColumnToContents(1);
    const int nScrollBar = pTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pTree);
    pTree->setMinimumWidth(pHeader->sectionSizeHint(0) + pHeader->sectionSize(1) + nScrollBar +
                           2 * pTree->frameWidth());
}

void CDlgIrCtrl::ShowType(QPushButton* pButton, const CHOIDev* pDev)
{
    const QString& strType = pDev->GetIrDev();
    pButton->setText(strType.isEmpty() ? tr("[Select Type...]") : ShortTypeName(strType));
    pButton->setToolTip(strType);
}

void CDlgIrCtrl::OnCurrentDevItemChanged(QTreeWidgetItem* pItem)
{
    const CHOIDev* pDev = QDevFilterGroupBox::DevOfItem(pItem);
    MarkSupportedKeys(pDev ? pDev->GetIrDev() : QString());
}

void CDlgIrCtrl::OnDevItemCheckChanged(QTreeWidgetItem* /*pItem*/)
{
    QList<CHOIDev*> listDevs;
    m_pUi->gbDevices->GetCheckedDevices(listDevs);
    UpdateKeyStates(listDevs);
}

void CDlgIrCtrl::slotSelectIrDev()
{
    auto* pButton = qobject_cast<QPushButton*>(sender());
    CHOIDev* pDev = pButton ? pButton->property(kDevProperty).value<CHOIDev*>() : nullptr;
    if (!pDev)
        return;
    CDlgSelectIrDev dlg(&m_listCtrlIds, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A device that left the registry meanwhile has taken its item along.
    const QTreeWidgetItem* pItem = m_pUi->gbDevices->DevItem(pDev);
    if (!pItem)
        return;
    pDev->SetIrDev(dlg.GetSelectedType());
    ShowType(pButton, pDev);
    FitTypeColumn(pItem->treeWidget());
    MarkSupportedKeys(pDev->GetIrDev());
    if (pItem->checkState(0) != Qt::Unchecked)
        OnDevItemCheckChanged(nullptr);
}

const QStringList& CDlgIrCtrl::KeysOf(const QString& strType)
{
    auto it = m_mapKeysOfType.find(strType);
    if (it == m_mapKeysOfType.end())
        it = m_mapKeysOfType.insert(strType, strType.isEmpty() ? QStringList() : m_db.GetKeyValues(strType));
    return it.value();
}

void CDlgIrCtrl::MarkSupportedKeys(const QString& strType)
{
    const QStringList& listKeys = KeysOf(strType);
    const QIcon mark(":/images/ir_valid.png");
    for (const auto& key : qAsConst(m_listKeys))
        key.second->setIcon(listKeys.contains(key.first) ? mark : QIcon());
}

void CDlgIrCtrl::UpdateKeyStates(const QList<CHOIDev*>& listDevs)
{
    QSet<QString> setEnabled;
    for (int i = 0; i < listDevs.size(); ++i) {
        const QStringList& listKeys = KeysOf(listDevs.at(i)->GetIrDev());
        const QSet<QString> setKeys(listKeys.begin(), listKeys.end());
        if (i == 0)
            setEnabled = setKeys;
        else
            setEnabled.intersect(setKeys);
        if (setEnabled.isEmpty())
            break;
    }
    for (const auto& key : qAsConst(m_listKeys))
        key.second->setEnabled(setEnabled.contains(key.first));
}

void CDlgIrCtrl::slotOnKeyPress()
{
    QString strKey;
    for (const auto& key : qAsConst(m_listKeys)) {
        if (key.second == sender())
            strKey = key.first;
    }
    if (strKey.isEmpty())
        return;
    m_pPending->Send(
        [this, &strKey](CHOIDev* pDev) { return pDev->SendIrKey(&m_db, pDev->GetIrDev(), strKey); });
}
