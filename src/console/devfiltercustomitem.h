#pragma once

class CHOIDev;
class QStringList;
class QTreeWidget;
class QTreeWidgetItem;

// What a dialog decides about the device tree of its QDevFilterGroupBox: the columns, which devices are
// listed, the widgets of their items, and what it does when the current item or a check state changes.
class IDevFilterCustomItem
{
public:
    virtual ~IDevFilterCustomItem() = default;

    // Appends the column headers; true when they are to be used.
    virtual bool GetHeaderLabels(QStringList& listLabels) = 0;
    // The item of a device, or null to leave the device out.
    virtual QTreeWidgetItem* CreateDevItem(CHOIDev* pDev) = 0;
    // Adds widgets to the item once it is in the tree.
    virtual void SetupDevItem(QTreeWidget* /*pTree*/, CHOIDev* /*pDev*/, QTreeWidgetItem* /*pItem*/) {}
    // The tree's current item changed; null when there is none any more.
    virtual void OnCurrentDevItemChanged(QTreeWidgetItem* /*pItem*/) {}
    // The check state of the item changed; null when the tree was filled anew, every item at once.
    virtual void OnDevItemCheckChanged(QTreeWidgetItem* /*pItem*/) {}
};
