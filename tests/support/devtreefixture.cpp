#include "devtreefixture.h"

#include "devfiltergroupbox.h"

#include <QTreeWidget>

namespace HoiTest {
namespace {
QStringList Names(QWidget* pDialog, bool bCheckedOnly)
{
    QStringList listNames;
    QTreeWidget* pTree = DevTree(pDialog);
    for (int i = 0; pTree && i < pTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* pItem = pTree->topLevelItem(i);
        if (!bCheckedOnly || pItem->checkState(0) == Qt::Checked)
            listNames << pItem->text(0);
    }
    return listNames;
}
} // namespace

QTreeWidget* DevTree(QWidget* pDialog)
{
    auto* pBox = pDialog->findChild<QDevFilterGroupBox*>("gbDevices");
    return pBox ? pBox->findChild<QTreeWidget*>("treeWidget") : nullptr;
}

QTreeWidgetItem* DevItem(QWidget* pDialog, const CHOIDev* pDev)
{
    QTreeWidget* pTree = DevTree(pDialog);
    for (int i = 0; pTree && i < pTree->topLevelItemCount(); ++i) {
        if (QDevFilterGroupBox::DevOfItem(pTree->topLevelItem(i)) == pDev)
            return pTree->topLevelItem(i);
    }
    return nullptr;
}

QStringList ListedNames(QWidget* pDialog)
{
    return Names(pDialog, false);
}

QStringList CheckedNames(QWidget* pDialog)
{
    return Names(pDialog, true);
}

void CheckDevices(QWidget* pDialog, const QList<CHOIDev*>& listDevs)
{
    QTreeWidget* pTree = DevTree(pDialog);
    for (int i = 0; pTree && i < pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = pTree->topLevelItem(i);
        const bool bCheck = listDevs.contains(QDevFilterGroupBox::DevOfItem(pItem));
        if ((pItem->checkState(0) == Qt::Checked) != bCheck)
            pItem->setCheckState(0, bCheck ? Qt::Checked : Qt::Unchecked);
    }
}

QColor DevColor(QWidget* pDialog, const CHOIDev* pDev)
{
    const QTreeWidgetItem* pItem = DevItem(pDialog, pDev);
    return pItem ? pItem->foreground(0).color() : QColor();
}

} // namespace HoiTest
