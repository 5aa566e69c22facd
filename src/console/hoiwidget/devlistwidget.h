#pragma once

#include <QPoint>
#include <QTreeWidget>

class CHOIDev;

// The tree of the device list panel, and the drag source of devices for the grid. Each top-level item
// keeps its device as user data (Qt::UserRole, column 0, an ItemRef): SetItemDev writes it and ItemDev
// reads it back, null once the device is deleted.
class QDevListWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit QDevListWidget(QWidget* pParent = nullptr);

    static void SetItemDev(QTreeWidgetItem* pItem, CHOIDev* pDev);
    static CHOIDev* ItemDev(const QTreeWidgetItem* pItem);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // A TX dragged back onto the list is taken (and nothing changes); everything else is refused.
    static void TakeTxDrop(QDropEvent* pEvent);

    QPoint m_ptDragStart;
};
