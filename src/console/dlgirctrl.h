#pragma once

#include "devfiltercustomitem.h"
#include "hoiirctrl/ircodedb.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>

class CHOIDev;
class CHOIScene;
class CPendingDevList;
class QPushButton;

namespace Ui {
class CDlgIrCtrl;
}

// The on-screen remote control: sends the infrared code of a key, through each checked TX or RX, to the
// equipment attached to it. Each device's equipment has a controlled-device type, chosen on its item's
// button; a key is enabled only when the types of all checked devices know it. One instance, kept while
// the program runs.
class CDlgIrCtrl : public QDialog, public IDevFilterCustomItem
{
    Q_OBJECT

public:
    explicit CDlgIrCtrl(QWidget* pParent = nullptr);
    ~CDlgIrCtrl() override;

    // Runs the shared instance modally, listing the devices of pScene (all devices when null) with pDev
    // checked (none when null).
    static void ShowDlg(CHOIScene* pScene, CHOIDev* pDev);
    // The shared instance with its device list made as for ShowDlg, not yet shown.
    static CDlgIrCtrl* PrepareDlg(CHOIScene* pScene, CHOIDev* pDev);
    static void DestroyDlg();

    // The part of a controlled-device type its button shows: the text after the second "_", up to the
    // last "_" after it; the whole type when it has fewer than two.
    static QString ShortTypeName(const QString& strType);

    bool GetHeaderLabels(QStringList& listLabels) override;
    QTreeWidgetItem* CreateDevItem(CHOIDev* pDev) override;
    void SetupDevItem(QTreeWidget* pTree, CHOIDev* pDev, QTreeWidgetItem* pItem) override;
    void OnCurrentDevItemChanged(QTreeWidgetItem* pItem) override;
    void OnDevItemCheckChanged(QTreeWidgetItem* pItem) override;

public slots:
    void slotOnKeyPress();
    void slotSelectIrDev();

private:
    void InitKeyTable();
    // The keys the code database has for a type; none for an empty or unknown type.
    const QStringList& KeysOf(const QString& strType);
    void ShowType(QPushButton* pButton, const CHOIDev* pDev);
    void FitTypeColumn(QTreeWidget* pTree);
    // Marks the keys of the type with a small icon.
    void MarkSupportedKeys(const QString& strType);
    void UpdateKeyStates(const QList<CHOIDev*>& listDevs);

    std::unique_ptr<Ui::CDlgIrCtrl> m_pUi;
    CIrCodeDb m_db;
    QStringList m_listCtrlIds;
    // The database does not change while the program runs.
    QHash<QString, QStringList> m_mapKeysOfType;
    QList<QPair<QString, QPushButton*>> m_listKeys;
    CPendingDevList* m_pPending = nullptr;
};
