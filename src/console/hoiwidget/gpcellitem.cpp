#include "hoiwidget/gpcellitem.h"

CGpCellItem::CGpCellItem(CHOIScene* /*pScene*/, int /*nRow*/, int /*nCol*/, QGraphicsItem* pParent)
    : QGraphicsItem(pParent)
{
}

QRectF CGpCellItem::boundingRect() const
{
    return QRectF();
}

void CGpCellItem::paint(QPainter* /*pPainter*/, const QStyleOptionGraphicsItem* /*pOption*/,
                        QWidget* /*pWidget*/)
{
}
