#pragma once

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QPointer>

class CHOIDev;
class CHOIScene;
class CHOIVideoWall;
struct T_SceneCell;

// The tile of one scene cell: paints the cell from the scene and is the target of device and cell drops,
// which it turns into the scene's checked edits. It knows only its scene, row and column.
class CGpCellItem : public QGraphicsItem
{
    Q_DECLARE_TR_FUNCTIONS(CGpCellItem)

public:
    enum
    {
        Type = UserType + 1
    };

    static constexpr int kWidth = 196;
    static constexpr int kHeight = 112;
    // Tiles stand this far apart, and this far from the grid's top-left corner.
    static constexpr int kGap = 4;
    static constexpr QPoint kDragHotSpot = QPoint(98, 112);

    CGpCellItem(CHOIScene* pScene, int nRow, int nCol);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* pPainter, const QStyleOptionGraphicsItem* pOption, QWidget* pWidget) override;
    int type() const override { return Type; }

    // The graphics-scene position of the tile of a cell.
    static QPointF PosOf(int nRow, int nCol);
    // The tile of a cell in a graphics scene, or null.
    static CGpCellItem* TileAt(const QGraphicsScene* pGraphicsScene, int nRow, int nCol);
    // Repaints the tiles of a rectangle of cells with their frames, which reach into the gaps around them.
    static void RepaintCells(QGraphicsScene* pGraphicsScene, int nRow, int nCol, int nRows = 1,
                             int nCols = 1);
    // Whether the position lies inside the scene's grid.
    static bool IsInGrid(const CHOIScene* pScene, int nRow, int nCol);

    CHOIScene* GetScene() const;
    int GetRow() const { return m_nRow; }
    int GetCol() const { return m_nCol; }
    // Names the tile in cell drags.
    qint32 GetHandle() const { return m_nHandle; }
    bool IsHighlighted() const { return m_bHighlight; }
    // The cell shown, or null when the scene is gone or no longer has this position.
    const T_SceneCell* GetCell() const;
    void SetHighlight(bool bHighlight);
    void Repaint();

    // The texts a tile shows for its TX list and its RX.
    static QString TxText(const T_SceneCell& cell);
    static QString RxText(const T_SceneCell& cell);
    // Whether the cell's RX is known to show another source than the cell's TX, and the tool tip's line
    // that names it (empty when it shows the cell's TX or nothing is known).
    static bool IsLiveElsewhere(const T_SceneCell& cell);
    static QString LiveText(const T_SceneCell& cell);

    // The picture of a device that a drag carries.
    static void DrawDevTile(QPainter* pPainter, CHOIDev* pDev);
    // That picture, translucent, for a drag.
    static QPixmap DragPixmap(CHOIDev* pDev);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* pEvent) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* pEvent) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* pEvent) override;
    void dropEvent(QGraphicsSceneDragDropEvent* pEvent) override;

private:
    QColor Background(const T_SceneCell* pCell, const QStyleOptionGraphicsItem* pOption) const;
    void PaintFrame(QPainter* pPainter, const T_SceneCell* pCell) const;
    void PaintWallEdges(QPainter* pPainter, const CHOIVideoWall& wall) const;
    void PaintDevices(QPainter* pPainter, const T_SceneCell& cell) const;
    static void PaintLiveMark(QPainter* pPainter);

    // A TX dragged over a wall lights the whole wall (single host) or its row (multi host).
    void HighlightDropTarget(bool bWallAware);
    void ClearDragHighlight();
    void DropDev(CHOIDev* pDev);
    void DropTxOnWall(CHOIDev* pTx, CHOIVideoWall* pWall);
    void DropCell(const CGpCellItem* pSource);
    CGpCellItem* FindTile(qint32 nHandle) const;

    QPointer<CHOIScene> m_pScene;
    int m_nRow = 0;
    int m_nCol = 0;
    bool m_bHighlight = false;
    qint32 m_nHandle = 0;
};
