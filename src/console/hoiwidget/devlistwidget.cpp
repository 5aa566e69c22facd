#include "devlistwidget.h"

#include "hoidev/hoidevmgr.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"
#include "itemref.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

QDevListWidget::QDevListWidget(QWidget* pParent) : QTreeWidget(pParent)
{
    // A TX dragged back over the list is shown as welcome there rather than refused.
    setAcceptDrops(true);
}

void QDevListWidget::SetItemDev(QTreeWidgetItem* pItem, CHOIDev* pDev)
{
    pItem->setData(0, Qt::UserRole, ItemRef::Of(pDev));
}

CHOIDev* QDevListWidget::ItemDev(const QTreeWidgetItem* pItem)
{
    return pItem ? ItemRef::To<CHOIDev>(pItem->data(0, Qt::UserRole)) : nullptr;
}

void QDevListWidget::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        m_ptDragStart = pEvent->pos();
    QTreeWidget::mousePressEvent(pEvent);
}

void QDevListWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!(pEvent->buttons() & Qt::LeftButton) ||
        (pEvent->pos() - m_ptDragStart).manhattanLength() < QApplication::startDragDistance()) {
        QTreeWidget::mouseMoveEvent(pEvent);
        return;
    }
    const QTreeWidgetItem* pItem = itemAt(m_ptDragStart);
    if (!pItem) {
        QTreeWidget::mouseMoveEvent(pEvent);
        return;
    }
    // Ends the press, so that the list does not go on selecting while the drag runs.
    mouseReleaseEvent(pEvent);
    CHOIDev* pDev = ItemDev(pItem);
    QMimeData* pData = pDev ? CDragData::MakeDevData(pDev) : nullptr;
    if (!pData)
        return;
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    pDrag->setPixmap(CGpCellItem::DragPixmap(pDev));
    pDrag->setHotSpot(CGpCellItem::kDragHotSpot);
    pDrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    m_ptDragStart = QCursor::pos();
}

void QDevListWidget::dragEnterEvent(QDragEnterEvent* pEvent)
{
    TakeTxDrop(pEvent);
}

void QDevListWidget::dragMoveEvent(QDragMoveEvent* pEvent)
{
    TakeTxDrop(pEvent);
}

void QDevListWidget::dropEvent(QDropEvent* pEvent)
{
    TakeTxDrop(pEvent);
}

void QDevListWidget::TakeTxDrop(QDropEvent* pEvent)
{
    if (pEvent->mimeData()->hasFormat(CDragData::kTxFormat)) {
        pEvent->setDropAction(Qt::MoveAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}
