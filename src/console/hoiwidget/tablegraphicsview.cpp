#include "tablegraphicsview.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"
#include "itemref.h"
#include "messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

namespace {
constexpr int kHintMarginPx = 16;

bool IsType(const CHOIDev* pDev, CHOIDev::DevType eType)
{
    return pDev && pDev->GetType() == eType;
}

QList<CHOIDev*> RegistryDevs(CHOIDev::DevType eType)
{
    QList<CHOIDev*> listDevs;
    for (int i = 0; g_pDevMgr && i < g_pDevMgr->DevCount(); ++i) {
        if (g_pDevMgr->DevAt(i)->GetType() == eType)
            listDevs.append(g_pDevMgr->DevAt(i));
    }
    return listDevs;
}

QAction* AddDevAction(QMenu* pMenu, CHOIDev* pDev)
{
    QAction* pAction = pMenu->addAction(pDev->GetName());
    pAction->setData(CDragData::DevHandle(pDev));
    return pAction;
}
} // namespace

CTableGraphicsView::CTableGraphicsView(QWidget* pParent) : QGraphicsView(pParent)
{
    if (g_pDevMgr) {
        connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &CTableGraphicsView::slotOnDeviceNotify);
        connect(g_pDevMgr, &CHOIDevMgr::OnDevNameChanged, this, &CTableGraphicsView::slotOnDevNameChanged);
        connect(&g_pDevMgr->Routing(), &CRoutingModel::OnRouteChanged, this, [this](CHOIDev* pRx) {
            if (m_pScene)
                RepaintDev(pRx);
        });
    }
    m_pFitAction = new QAction(tr("Fit to window"), this);
    m_pFitAction->setCheckable(true);
    m_pFitAction->setShortcut(Qt::CTRL + Qt::Key_0);
    m_pFitAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_pFitAction, &QAction::toggled, this, &CTableGraphicsView::FitGrid);
    addAction(m_pFitAction);
}

QSize CTableGraphicsView::sizeHint() const
{
    // The view's own scene rectangle is far larger than any grid: both scroll bars are always there.
    const QPointF ptEnd = CGpCellItem::PosOf(kHintRows, kHintCols);
    const int nEdges = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(qCeil(ptEnd.x()) + nEdges, qCeil(ptEnd.y()) + nEdges);
}

void CTableGraphicsView::SetEmptyHint(const QString& strHint)
{
    m_strEmptyHint = strHint;
    viewport()->update();
}

// Scaled down only: tiles never grow beyond their own size.
void CTableGraphicsView::FitGrid()
{
    const QRectF grid = scene() ? scene()->sceneRect() : QRectF();
    qreal dScale = 1.0;
    if (m_pFitAction->isChecked() && grid.width() > 0 && grid.height() > 0) {
        const QSize room = viewport()->size();
        // A pixel to spare: the last tile's edge must not round beyond the view.
        dScale = qMin(1.0, qMin((room.width() - 1) / grid.width(), (room.height() - 1) / grid.height()));
    }
    setTransform(QTransform::fromScale(dScale, dScale));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void CTableGraphicsView::resizeEvent(QResizeEvent* pEvent)
{
    QGraphicsView::resizeEvent(pEvent);
    if (m_pFitAction->isChecked())
        FitGrid();
}

void CTableGraphicsView::drawForeground(QPainter* pPainter, const QRectF& rect)
{
    QGraphicsView::drawForeground(pPainter, rect);
    if (m_pScene || m_strEmptyHint.isEmpty())
        return;
    pPainter->save();
    pPainter->resetTransform();
    pPainter->setPen(palette().color(QPalette::PlaceholderText));
    const QRect area =
        viewport()->rect().adjusted(kHintMarginPx, kHintMarginPx, -kHintMarginPx, -kHintMarginPx);
    pPainter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_strEmptyHint);
    pPainter->restore();
}

void CTableGraphicsView::ShowScene(CHOIScene* pScene)
{
    m_pScene = pScene;
    QGraphicsScene* pGraphicsScene = scene();
    if (!pGraphicsScene)
        return;
    const int nRows = pScene ? pScene->GetRowCount() : 0;
    const int nCols = pScene ? pScene->GetColCount() : 0;
    {
        const QSignalBlocker blocker(pGraphicsScene);
        pGraphicsScene->clear();
        for (int r = 0; r < nRows; ++r) {
            for (int c = 0; c < nCols; ++c) {
                auto* pTile = new CGpCellItem(pScene, r, c);
                pTile->setFlags(QGraphicsItem::ItemIsSelectable |
                                QGraphicsItem::ItemSendsScenePositionChanges);
                pTile->setAcceptHoverEvents(true);
                pTile->setAcceptDrops(true);
                pTile->setPos(CGpCellItem::PosOf(r, c));
                pGraphicsScene->addItem(pTile);
            }
        }
    }
    // The grid with a gap's margin on every side; the view learns of it through the scene's signal.
    const QPointF ptEnd = CGpCellItem::PosOf(nRows, nCols);
    pGraphicsScene->setSceneRect(0, 0, nCols ? ptEnd.x() : 0, nRows ? ptEnd.y() : 0);
    if (m_pFitAction->isChecked())
        FitGrid();
    viewport()->update();
}

CHOIScene* CTableGraphicsView::GetScene() const
{
    return m_pScene;
}

CGpCellItem* CTableGraphicsView::TileAt(const QPoint& ptView) const
{
    return qgraphicsitem_cast<CGpCellItem*>(itemAt(ptView));
}

QVector<CTableGraphicsView::T_CellPos> CTableGraphicsView::SelectedCells() const
{
    QVector<T_CellPos> vecCells;
    if (!scene() || !m_pScene)
        return vecCells;
    const QList<QGraphicsItem*> listItems = scene()->selectedItems();
    for (QGraphicsItem* pItem : listItems) {
        const auto* pTile = qgraphicsitem_cast<CGpCellItem*>(pItem);
        if (pTile && pTile->GetScene() == m_pScene && pTile->GetCell())
            vecCells.append({pTile->GetRow(), pTile->GetCol()});
    }
    std::sort(vecCells.begin(), vecCells.end(), [](const T_CellPos& a, const T_CellPos& b) {
        return a.nRow != b.nRow ? a.nRow < b.nRow : a.nCol < b.nCol;
    });
    return vecCells;
}

QList<CHOIVideoWall*> CTableGraphicsView::SelectedWalls() const
{
    QList<CHOIVideoWall*> listWalls;
    for (const T_CellPos& pos : SelectedCells()) {
        CHOIVideoWall* pWall = CellAt(pos)->pVideoWall;
        if (pWall && !listWalls.contains(pWall))
            listWalls.append(pWall);
    }
    return listWalls;
}

const T_SceneCell* CTableGraphicsView::CellAt(const T_CellPos& pos) const
{
    return CGpCellItem::IsInGrid(m_pScene, pos.nRow, pos.nCol) ? &m_pScene->GetCell(pos.nRow, pos.nCol)
                                                               : nullptr;
}

void CTableGraphicsView::RepaintCell(const T_CellPos& pos)
{
    CGpCellItem::RepaintCells(scene(), pos.nRow, pos.nCol);
}

void CTableGraphicsView::RepaintWall(const CHOIVideoWall& wall)
{
    CGpCellItem::RepaintCells(scene(), wall.m_nRow, wall.m_nCol, wall.m_nRowCount, wall.m_nColCount);
}

void CTableGraphicsView::RepaintAll()
{
    if (scene())
        scene()->update();
}

void CTableGraphicsView::RepaintDev(CHOIDev* pDev)
{
    for (int r = 0; r < m_pScene->GetRowCount(); ++r) {
        for (int c = 0; c < m_pScene->GetColCount(); ++c) {
            const T_SceneCell& cell = m_pScene->GetCell(r, c);
            if (cell.pRx == pDev || cell.listTx.contains(pDev))
                RepaintCell({r, c});
        }
    }
}

bool CTableGraphicsView::IsShown(const CHOIScene* pScene) const
{
    return pScene && m_pScene == pScene;
}

void CTableGraphicsView::ShowError(const QString& strText)
{
    ShowCritical(this, QString(), strText);
}

// Tool tips arrive at the viewport, which hands them to the graphics scene unless they are taken here.
bool CTableGraphicsView::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() != QEvent::ToolTip)
        return QGraphicsView::viewportEvent(pEvent);
    ShowToolTip(static_cast<QHelpEvent*>(pEvent));
    return true;
}

void CTableGraphicsView::ShowToolTip(QHelpEvent* pEvent)
{
    const CGpCellItem* pTile = TileAt(pEvent->pos());
    const T_SceneCell* pCell = pTile ? pTile->GetCell() : nullptr;
    if (!pCell) {
        QToolTip::hideText();
        pEvent->ignore();
        return;
    }
    QString strText;
    for (int i = 0; i < pCell->listTx.size(); ++i)
        strText += QString("TX%1:%2 \n").arg(i + 1).arg(pCell->listTx.at(i)->GetName());
    if (pCell->pRx)
        strText += QString("RX: %1").arg(pCell->pRx->GetName());
    strText += CGpCellItem::LiveText(*pCell);
    QToolTip::showText(pEvent->globalPos(), strText, viewport());
}

void CTableGraphicsView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton) {
        m_ptLeftPress = pEvent->pos();
    } else if (pEvent->button() == Qt::RightButton) {
        m_ptRightPress = pEvent->pos();
        if (!m_pRubberBand)
            m_pRubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        m_pRubberBand->setGeometry(QRect(m_ptRightPress, QSize()));
        m_pRubberBand->show();
        CGpCellItem* pTile = TileAt(pEvent->pos());
        // A right press on a selected tile keeps a multiple selection for the context menu.
        if (pTile && pTile->isSelected()) {
            pEvent->accept();
            return;
        }
        QGraphicsView::mousePressEvent(pEvent);
        if (pTile)
            pTile->setSelected(true);
        return;
    }
    QGraphicsView::mousePressEvent(pEvent);
}

void CTableGraphicsView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_pRubberBand && m_pRubberBand->isVisible()) {
        const QRect rect = QRect(m_ptRightPress, pEvent->pos()).normalized();
        m_pRubberBand->setGeometry(rect);
        if (scene()) {
            QPainterPath path;
            path.addPolygon(mapToScene(rect));
            scene()->setSelectionArea(path, Qt::IntersectsItemShape);
        }
        pEvent->accept();
        return;
    }
    if ((pEvent->buttons() & Qt::LeftButton) &&
        (pEvent->pos() - m_ptLeftPress).manhattanLength() >= QApplication::startDragDistance()) {
        CGpCellItem* pTile = TileAt(m_ptLeftPress);
        if (pTile && pTile->GetCell() && pTile->GetCell()->pRx)
            StartTileDrag(pTile, pEvent);
        return;
    }
    QGraphicsView::mouseMoveEvent(pEvent);
}

void CTableGraphicsView::StartTileDrag(CGpCellItem* pTile, QMouseEvent* pEvent)
{
    CHOIDev* pRx = pTile->GetCell()->pRx;
    const CDragData::T_Payload payload{pTile->GetHandle(), pTile->GetRow(), pTile->GetCol()};
    // Ends the press; a move carries no right-button release, so no menu opens.
    mouseReleaseEvent(pEvent);
    auto* pData = new QMimeData;
    pData->setData(CDragData::kCellFormat, CDragData::Encode(payload));
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    pDrag->setPixmap(CGpCellItem::DragPixmap(pRx));
    pDrag->setHotSpot(CGpCellItem::kDragHotSpot);
    pDrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    m_ptLeftPress = QCursor::pos();
}

void CTableGraphicsView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    QGraphicsView::mouseReleaseEvent(pEvent);
    if (m_pRubberBand && m_pRubberBand->isVisible())
        m_pRubberBand->hide();
    if (pEvent->button() != Qt::RightButton || !m_pScene)
        return;
    const CGpCellItem* pTile = TileAt(pEvent->pos());
    if (const T_SceneCell* pCell = pTile ? pTile->GetCell() : nullptr) {
        ShowContextMenu(pEvent->globalPos(), *pCell);
    } else if (!pTile &&
               (pEvent->pos() - m_ptRightPress).manhattanLength() < QApplication::startDragDistance()) {
        // A click beside the tiles, not the end of a rubber band.
        QMenu menu(this);
        menu.addAction(m_pFitAction);
        menu.exec(pEvent->globalPos());
    }
}

void CTableGraphicsView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    QGraphicsView::mouseDoubleClickEvent(pEvent);
    const CGpCellItem* pTile = TileAt(pEvent->pos());
    const T_SceneCell* pCell = pTile ? pTile->GetCell() : nullptr;
    if (!pCell || !pCell->pRx || !g_pDevMgr)
        return;
    if (g_pDevMgr->DevCaps().IsIrEnable(pCell->pRx))
        slotShowRemoteControl();
    else if (g_pDevMgr->DevCaps().IsCecEnable(pCell->pRx))
        slotShowCEC();
}

void CTableGraphicsView::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_A && pEvent->modifiers() == Qt::ControlModifier) {
        slotSelectAll();
        return;
    }
    QGraphicsView::keyPressEvent(pEvent);
}

void CTableGraphicsView::ShowContextMenu(const QPoint& ptGlobal, const T_SceneCell& clicked)
{
    const QList<CHOIVideoWall*> listWalls = SelectedWalls();
    QMenu menu(this);
    AddChangeMenus(&menu, listWalls, SelectedCells().size() == 1);
    menu.addSeparator();
    AddRemoveMenus(&menu, clicked);
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &CTableGraphicsView::slotSelectAll);
    menu.addAction(tr("Remove All"), this, &CTableGraphicsView::slotRemoveAll);
    menu.addSeparator();
    menu.addAction(tr("Combine"), this, &CTableGraphicsView::slotCombineCell)
        ->setEnabled(DoCombineCell(true));
    menu.addAction(tr("Split"), this, &CTableGraphicsView::slotUncombineCell)
        ->setEnabled(DoUncombineCell(true));
    menu.addSeparator();
    QAction* pProperties =
        menu.addAction(tr("Video Wall Properties"), this, &CTableGraphicsView::slotShowVwProperties);
    pProperties->setEnabled(!listWalls.isEmpty());
    if (!listWalls.isEmpty())
        pProperties->setData(ItemRef::OfWall(*listWalls.first()));
    menu.addSeparator();
    menu.addAction(tr("Turn OSD On"), this, &CTableGraphicsView::slotTurnRxOsdOn)
        ->setEnabled(DoTurnRxOsd(true, true));
    menu.addAction(tr("Turn OSD Off"), this, &CTableGraphicsView::slotTurnRxOsdOff)
        ->setEnabled(DoTurnRxOsd(false, true));
    menu.addSeparator();
    if (g_pDevMgr && g_pDevMgr->DevCaps().IsIrEnable(nullptr))
        menu.addAction(tr("Remote Control"), this, &CTableGraphicsView::slotShowRemoteControl);
    if (g_pDevMgr && g_pDevMgr->DevCaps().IsRs232Enable(nullptr))
        menu.addAction(tr("Serial"), this, &CTableGraphicsView::slotShowSerial);
    if (g_pDevMgr && g_pDevMgr->DevCaps().IsCecEnable(nullptr))
        menu.addAction(tr("CEC Control"), this, &CTableGraphicsView::slotShowCEC);
    menu.exec(ptGlobal);
}

void CTableGraphicsView::AddChangeMenus(QMenu* pMenu, const QList<CHOIVideoWall*>& listWalls,
                                        bool bOneSelected)
{
    QMenu* pChangeTx = pMenu->addMenu(tr("Change TX"));
    for (CHOIDev* pTx : RegistryDevs(CHOIDev::E_DT_TX)) {
        QAction* pAction = AddDevAction(pChangeTx, pTx);
        // A TX is the source of at most one wall of a scene.
        pAction->setEnabled(listWalls.isEmpty() ||
                            (listWalls.size() == 1 && !m_pScene->FindVideoWallOfDev(pTx)));
        connect(pAction, &QAction::triggered, this, &CTableGraphicsView::slotChangeTX);
    }
    QMenu* pChangeRx = pMenu->addMenu(tr("Change RX"));
    for (CHOIDev* pRx : RegistryDevs(CHOIDev::E_DT_RX)) {
        QAction* pAction = AddDevAction(pChangeRx, pRx);
        pAction->setEnabled(bOneSelected && !m_pScene->ContainsDev(pRx));
        connect(pAction, &QAction::triggered, this, &CTableGraphicsView::slotChangeRX);
    }
}

void CTableGraphicsView::AddRemoveMenus(QMenu* pMenu, const T_SceneCell& clicked)
{
    QMenu* pRemoveTx = pMenu->addMenu(tr("Remove TX"));
    for (CHOIDev* pTx : clicked.listTx)
        connect(AddDevAction(pRemoveTx, pTx), &QAction::triggered, this, &CTableGraphicsView::slotRemoveTX);
    pRemoveTx->setEnabled(!clicked.listTx.isEmpty());
    QMenu* pRemoveRx = pMenu->addMenu(tr("Remove RX"));
    if (clicked.pRx)
        connect(AddDevAction(pRemoveRx, clicked.pRx), &QAction::triggered, this,
                &CTableGraphicsView::slotRemoveRX);
    pRemoveRx->setEnabled(clicked.pRx != nullptr);
}

CHOIDev* CTableGraphicsView::ActionDev() const
{
    const auto* pAction = qobject_cast<const QAction*>(sender());
    return pAction ? CDragData::DevOfHandle(pAction->data().toInt()) : nullptr;
}

void CTableGraphicsView::slotChangeTX()
{
    QPointer<CHOIDev> pTx = ActionDev();
    CHOIScene* pScene = m_pScene;
    if (!IsType(pTx, CHOIDev::E_DT_TX) || !pScene)
        return;
    QList<QPair<int, int>> listUpdate;
    QList<QPair<CHOIVideoWall*, int>> listWallRows;
    for (const T_CellPos& pos : SelectedCells()) {
        // A refusal's box runs an event loop, during which the grid or the device may go.
        if (!IsShown(pScene) || !pTx)
            return;
        const T_SceneCell* pCell = CellAt(pos);
        if (!pCell)
            continue;
        if (CHOIVideoWall* pWall = pCell->pVideoWall) {
            const bool bNoted =
                std::any_of(listWallRows.cbegin(), listWallRows.cend(),
                            [pWall](const QPair<CHOIVideoWall*, int>& w) { return w.first == pWall; });
            if (!bNoted)
                listWallRows.append(qMakePair(pWall, pos.nRow));
            continue;
        }
        QString strError;
        if (!pScene->SetCellDev(pos.nRow, pos.nCol, pTx, strError)) {
            ShowError(strError);
            continue;
        }
        listUpdate.append(qMakePair(pos.nRow, pos.nCol));
        RepaintCell(pos);
    }
    if (!IsShown(pScene) || !pTx)
        return;
    if (listWallRows.size() == 1) {
        CHOIVideoWall* pWall = listWallRows.first().first;
        if (!pScene->GetVideoWalls().contains(pWall))
            return;
        if (pScene->FindVideoWallOfDev(pTx)) {
            ShowError(
                tr("TX device ('%1') already used in video wall of current scene.").arg(pTx->GetName()));
            return;
        }
        QString strError;
        if (!pScene->SetVideoWallTx(pWall, listWallRows.first().second, pTx, strError)) {
            ShowError(strError);
            return;
        }
        RepaintWall(*pWall);
        listUpdate.append(qMakePair(pWall->m_nRow, pWall->m_nCol));
    }
    if (pScene->IsAutoApply() && !listUpdate.isEmpty())
        pScene->UpdateCellLink(listUpdate);
}

void CTableGraphicsView::slotChangeRX()
{
    CHOIDev* pRx = ActionDev();
    CHOIScene* pScene = m_pScene;
    const QVector<T_CellPos> vecCells = SelectedCells();
    if (vecCells.size() != 1 || !IsType(pRx, CHOIDev::E_DT_RX) || !pScene || pScene->ContainsDev(pRx))
        return;
    const T_CellPos pos = vecCells.first();
    CHOIDev* pPreviousRx = CellAt(pos)->pRx;
    QString strError;
    if (!pScene->SetCellDev(pos.nRow, pos.nCol, pRx, strError)) {
        ShowError(strError);
        return;
    }
    RepaintCell(pos);
    if (!pScene->IsAutoApply())
        return;
    pScene->UpdateCellLink(pos.nRow, pos.nCol);
    if (pPreviousRx && pPreviousRx != pRx)
        pScene->StopDevLink(pPreviousRx, true);
}

void CTableGraphicsView::slotSelectAll()
{
    if (!scene())
        return;
    const QList<QGraphicsItem*> listItems = scene()->items();
    for (QGraphicsItem* pItem : listItems)
        pItem->setSelected(true);
}

void CTableGraphicsView::slotRemoveAll()
{
    CHOIScene* pScene = m_pScene;
    if (!pScene)
        return;
    const QString strQuestion = tr("Are you sure you want to remove the all devices in current scene?");
    if (ShowQuestion(this, QString(), strQuestion) != QMessageBox::Yes || !IsShown(pScene))
        return;
    // Nothing is sent to the devices, even when the scene applies automatically.
    pScene->RemoveAll();
    RepaintAll();
}

void CTableGraphicsView::slotRemoveTX()
{
    if (CHOIDev* pDev = ActionDev())
        DoRemoveTX(pDev, false);
}

void CTableGraphicsView::slotRemoveRX()
{
    DoRemoveRX(false);
}

void CTableGraphicsView::slotCombineCell()
{
    DoCombineCell(false);
}

void CTableGraphicsView::slotUncombineCell()
{
    DoUncombineCell(false);
}

void CTableGraphicsView::slotShowVwProperties()
{
    const auto* pAction = qobject_cast<const QAction*>(sender());
    if (!pAction || !m_pScene)
        return;
    CHOIVideoWall* pWall = ItemRef::WallIn(m_pScene, pAction->data());
    if (pWall)
        emit OnVideoWallBrowseWanted(pWall);
}

void CTableGraphicsView::slotTurnRxOsdOn()
{
    DoTurnRxOsd(true, false);
}

void CTableGraphicsView::slotTurnRxOsdOff()
{
    DoTurnRxOsd(false, false);
}

bool CTableGraphicsView::FirstSelectedRx(CHOIDev*& pRx) const
{
    const QVector<T_CellPos> vecCells = SelectedCells();
    if (vecCells.isEmpty())
        return false;
    pRx = CellAt(vecCells.first())->pRx;
    return true;
}

void CTableGraphicsView::slotShowRemoteControl()
{
    CHOIDev* pRx = nullptr;
    if (FirstSelectedRx(pRx))
        emit OnIrCtrlWanted(m_pScene, pRx);
}

void CTableGraphicsView::slotShowSerial()
{
    CHOIDev* pRx = nullptr;
    if (FirstSelectedRx(pRx))
        emit OnSerialMsgWanted(m_pScene, pRx);
}

void CTableGraphicsView::slotShowCEC()
{
    CHOIDev* pRx = nullptr;
    if (FirstSelectedRx(pRx))
        emit OnCecCtrlWanted(m_pScene, pRx);
}

bool CTableGraphicsView::DoCombineCell(bool bCheckOnly)
{
    const QVector<T_CellPos> vecCells = SelectedCells();
    if (vecCells.isEmpty())
        return false;
    int nTop = vecCells.first().nRow;
    int nBottom = vecCells.last().nRow;
    int nLeft = vecCells.first().nCol;
    int nRight = nLeft;
    for (const T_CellPos& pos : vecCells) {
        nLeft = std::min(nLeft, pos.nCol);
        nRight = std::max(nRight, pos.nCol);
    }
    CHOIScene* pScene = m_pScene;
    const QString strFailed = tr("The video wall fails to be created.");
    if (!pScene->CanCombine(nTop, nLeft, nBottom - nTop + 1, nRight - nLeft + 1)) {
        if (!bCheckOnly)
            ShowError(strFailed);
        return false;
    }
    if (bCheckOnly)
        return true;
    CHOIVideoWall wall;
    wall.m_nMode = CHOIVideoWall::E_VWM_SINGLE_HOST;
    wall.m_nRow = nTop;
    wall.m_nCol = nLeft;
    wall.m_nRowCount = nBottom - nTop + 1;
    wall.m_nColCount = nRight - nLeft + 1;
    bool bAccepted = false;
    emit OnVideoWallEditWanted(pScene, &wall, &bAccepted);
    if (!bAccepted || !IsShown(pScene))
        return false;
    if (!pScene->CombineCells(wall)) {
        ShowError(strFailed);
        return false;
    }
    RepaintWall(wall);
    if (pScene->IsAutoApply())
        pScene->UpdateCellLink(wall.m_nRow, wall.m_nCol);
    return true;
}

bool CTableGraphicsView::DoUncombineCell(bool bCheckOnly)
{
    const QList<CHOIVideoWall*> listWalls = SelectedWalls();
    if (bCheckOnly || listWalls.isEmpty())
        return !listWalls.isEmpty();
    QList<CHOIDev*> listDevs;
    auto collect = [&listDevs](CHOIDev* pDev) {
        if (pDev && !listDevs.contains(pDev))
            listDevs.append(pDev);
    };
    for (CHOIVideoWall* pWall : listWalls) {
        const CHOIVideoWall rect = *pWall;
        m_pScene->RemoveVideoWall(pWall);
        RepaintWall(rect);
        for (int r = rect.m_nRow; r < rect.m_nRow + rect.m_nRowCount; ++r) {
            for (int c = rect.m_nCol; c < rect.m_nCol + rect.m_nColCount; ++c) {
                const T_SceneCell& cell = m_pScene->GetCell(r, c);
                for (CHOIDev* pTx : cell.listTx)
                    collect(pTx);
                collect(cell.pRx);
            }
        }
    }
    if (m_pScene->IsAutoApply() && !listDevs.isEmpty())
        m_pScene->ApplyVideoWallTo1x1(listDevs);
    return true;
}

bool CTableGraphicsView::DoRemoveTX(CHOIDev* pDev, bool bCheckOnly)
{
    QList<QPair<int, int>> listUpdate;
    for (const T_CellPos& pos : SelectedCells()) {
        const T_SceneCell* pCell = CellAt(pos);
        if (pCell->listTx.isEmpty())
            continue;
        if (bCheckOnly)
            return true;
        listUpdate.append(qMakePair(pos.nRow, pos.nCol));
        const CHOIVideoWall* pWall = pCell->pVideoWall;
        if (!pWall) {
            m_pScene->RemoveDevFromCell(pos.nRow, pos.nCol, pDev);
            continue;
        }
        // A wall keeps one TX list per row (multi host) or for the whole wall (single host).
        const int nFirstRow = pWall->IsMultiHost() ? pos.nRow : pWall->m_nRow;
        const int nEndRow = pWall->IsMultiHost() ? pos.nRow + 1 : pWall->m_nRow + pWall->m_nRowCount;
        for (int r = nFirstRow; r < nEndRow; ++r) {
            for (int c = pWall->m_nCol; c < pWall->m_nCol + pWall->m_nColCount; ++c)
                m_pScene->RemoveDevFromCell(r, c, pDev);
        }
    }
    if (listUpdate.isEmpty())
        return false;
    if (m_pScene->IsAutoApply())
        m_pScene->UpdateCellLink(listUpdate);
    RepaintAll();
    return true;
}

bool CTableGraphicsView::DoRemoveRX(bool bCheckOnly)
{
    QList<CHOIDev*> listRx;
    for (const T_CellPos& pos : SelectedCells()) {
        CHOIDev* pRx = CellAt(pos)->pRx;
        if (!pRx)
            continue;
        if (bCheckOnly)
            return true;
        listRx.append(pRx);
        m_pScene->RemoveDevFromCell(pos.nRow, pos.nCol, pRx);
    }
    if (listRx.isEmpty())
        return false;
    if (m_pScene->IsAutoApply())
        m_pScene->StopLink(listRx);
    RepaintAll();
    return true;
}

bool CTableGraphicsView::DoTurnRxOsd(bool bOn, bool bCheckOnly)
{
    bool bAny = false;
    for (const T_CellPos& pos : SelectedCells()) {
        CHOIDev* pRx = CellAt(pos)->pRx;
        if (!pRx || !g_pDevMgr->DevCaps().IsOsdEnable(pRx))
            continue;
        if (bCheckOnly)
            return true;
        pRx->SetOsd(bOn);
        bAny = true;
    }
    return bAny;
}

void CTableGraphicsView::slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify)
{
    if (!m_pScene)
        return;
    // A removed device has been taken out of every scene already.
    if (eNotify == E_DN_REMOVED)
        RepaintAll();
    else if (eNotify == E_DN_ONLINE_CHANGED)
        RepaintDev(pDev);
}

void CTableGraphicsView::slotOnDevNameChanged(CHOIDev* pDev)
{
    if (m_pScene && m_pScene->ContainsDev(pDev))
        RepaintDev(pDev);
}
