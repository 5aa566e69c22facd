#include "devlistwidget.h"

#include "hoidev/hoidevmgr.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"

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
    pItem->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(pDev)));
}

// The address is only compared with the registry's devices, never followed, so a stale item is harmless.
CHOIDev* QDevListWidget::ItemDev(const QTreeWidgetItem* pItem)
{
    const quintptr nAddress = pItem ? pItem->data(0, Qt::UserRole).value<quintptr>() : 0;
    for (int i = 0; nAddress && g_pDevMgr && i < g_pDevMgr->DevCount(); ++i) {
        if (reinterpret_cast<quintptr>(g_pDevMgr->DevAt(i)) == nAddress)
            return g_pDevMgr->DevAt(i);
    }
    return nullptr;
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
