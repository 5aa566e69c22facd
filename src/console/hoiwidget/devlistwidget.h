#pragma once

#include <QTreeWidget>

// The device list's tree, from which devices are dragged onto the scene grid.
class QDevListWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit QDevListWidget(QWidget* pParent = nullptr);
};
