#pragma once

#include "hoidev/hoidevdefs.h"

#include <QGraphicsView>
#include <QPointer>
#include <QVector>

class CGpCellItem;
class CHOIDev;
class CHOIScene;
class CHOIVideoWall;
class QMenu;
class QRubberBand;
struct T_SceneCell;

// The grid editor: shows the tiles of the current scene, selects them (click, right-button rubber band,
// Control+A), drags the RX of a tile onto another, shows what a tile holds as its tool tip, and offers the
// context menu that changes and removes devices, combines tiles into video walls and splits them, and opens
// the device dialogs. Every change goes through the scene's checked edits; a scene that applies
// automatically gets each change sent to its devices at once. The view links no dialog: it says which one
// it wants, and whoever owns the view and the dialogs opens it.
class CTableGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CTableGraphicsView(QWidget* pParent = nullptr);

    // Room for a grid of kHintRows x kHintCols tiles at their own size.
    static constexpr int kHintRows = 4;
    static constexpr int kHintCols = 4;
    QSize sizeHint() const override;
    // Shown in place of the grid while there is no scene.
    void SetEmptyHint(const QString& strHint);
    // "Fit to window" (Control+0): while checked, a grid larger than the view is scaled down to fit it.
    QAction* FitAction() const { return m_pFitAction; }

    // Shows a scene, or none; the tiles are made here and nowhere else.
    void ShowScene(CHOIScene* pScene);
    CHOIScene* GetScene() const;

    // Check-or-do operations on the selected tiles: with bCheckOnly they only tell whether they would act.
    bool DoCombineCell(bool bCheckOnly);
    bool DoUncombineCell(bool bCheckOnly);
    bool DoRemoveTX(CHOIDev* pDev, bool bCheckOnly);
    bool DoRemoveRX(bool bCheckOnly);
    bool DoTurnRxOsd(bool bOn, bool bCheckOnly);

signals:
    // The video wall properties in creation mode on a wall template, for the wall the selected tiles would
    // make. Connected directly: the receiver edits the template and sets *pbAccepted when it is accepted;
    // without a receiver no wall is made.
    void OnVideoWallEditWanted(CHOIScene* pScene, CHOIVideoWall* pVw, bool* pbAccepted);
    // The video wall properties in browse mode, without parent.
    void OnVideoWallBrowseWanted(CHOIVideoWall* pVw);
    // The infrared, serial or CEC dialog for the RX of the first selected tile (possibly none).
    void OnIrCtrlWanted(CHOIScene* pScene, CHOIDev* pRx);
    void OnSerialMsgWanted(CHOIScene* pScene, CHOIDev* pRx);
    void OnCecCtrlWanted(CHOIScene* pScene, CHOIDev* pRx);

public slots:
    void slotChangeTX();
    void slotChangeRX();
    void slotSelectAll();
    void slotRemoveAll();
    void slotRemoveTX();
    void slotRemoveRX();
    void slotCombineCell();
    void slotUncombineCell();
    void slotShowVwProperties();
    void slotTurnRxOsdOn();
    void slotTurnRxOsdOff();
    void slotShowRemoteControl();
    void slotShowSerial();
    void slotShowCEC();
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);
    void slotOnDevNameChanged(CHOIDev* pDev);

protected:
    bool viewportEvent(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void drawForeground(QPainter* pPainter, const QRectF& rect) override;

private:
    struct T_CellPos
    {
        int nRow = 0;
        int nCol = 0;
    };

    CGpCellItem* TileAt(const QPoint& ptView) const;
    // The selected cells in grid order, each still inside the grid.
    QVector<T_CellPos> SelectedCells() const;
    QList<CHOIVideoWall*> SelectedWalls() const;
    const T_SceneCell* CellAt(const T_CellPos& pos) const;
    void RepaintCell(const T_CellPos& pos);
    void RepaintWall(const CHOIVideoWall& wall);
    void RepaintAll();
    void RepaintDev(CHOIDev* pDev);
    void ShowToolTip(QHelpEvent* pEvent);
    void StartTileDrag(CGpCellItem* pTile, QMouseEvent* pEvent);
    void ShowContextMenu(const QPoint& ptGlobal, const T_SceneCell& clicked);
    void AddChangeMenus(QMenu* pMenu, const QList<CHOIVideoWall*>& listWalls, bool bOneSelected);
    void AddRemoveMenus(QMenu* pMenu, const T_SceneCell& clicked);
    CHOIDev* ActionDev() const;
    // Whether the menu slot may still act on the scene it was opened for.
    bool IsShown(const CHOIScene* pScene) const;
    void ShowError(const QString& strText);
    // The RX of the first selected tile's cell, when a scene is shown and a tile selected.
    bool FirstSelectedRx(CHOIDev*& pRx) const;

    void FitGrid();

    QPointer<CHOIScene> m_pScene;
    QAction* m_pFitAction = nullptr;
    QString m_strEmptyHint;
    QRubberBand* m_pRubberBand = nullptr;
    QPoint m_ptRightPress;
    QPoint m_ptLeftPress;
};
