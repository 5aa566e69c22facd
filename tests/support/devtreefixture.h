#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

class CHOIDev;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace HoiTest {

// The device tree of a remote control dialog: the tree of its device box gbDevices.
QTreeWidget* DevTree(QWidget* pDialog);
QTreeWidgetItem* DevItem(QWidget* pDialog, const CHOIDev* pDev);
// The first column's texts of the listed devices, of all or only of the checked ones, in tree order.
QStringList ListedNames(QWidget* pDialog);
QStringList CheckedNames(QWidget* pDialog);
// Checks exactly these devices, item by item as a user clicks them.
void CheckDevices(QWidget* pDialog, const QList<CHOIDev*>& listDevs);
// The text colour of the device's item; invalid when it has none.
QColor DevColor(QWidget* pDialog, const CHOIDev* pDev);

} // namespace HoiTest
