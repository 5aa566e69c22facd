#pragma once

#include <QGraphicsItem>

class CHOIScene;

// The tile of one scene cell.
class CGpCellItem : public QGraphicsItem
{
public:
    CGpCellItem(CHOIScene* pScene, int nRow, int nCol, QGraphicsItem* pParent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* pPainter, const QStyleOptionGraphicsItem* pOption, QWidget* pWidget) override;
};
