#include "gpcellitem.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/dragdata.h"
#include "messagebox.h"

#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {
const int kPitchX = CGpCellItem::kWidth + CGpCellItem::kGap;
const int kPitchY = CGpCellItem::kHeight + CGpCellItem::kGap;
const QRectF kBounds(0, 0, CGpCellItem::kWidth, CGpCellItem::kHeight);
const QRectF kInner(2, 2, CGpCellItem::kWidth - 4, CGpCellItem::kHeight - 4);
const int kFrameWidth = 2;
// The status images are drawn at half their size, so that they stay sharp at a device pixel ratio of 2.
const int kStatusSize = 16;
const QPointF kTxStatusPos(2, 10);
const QPointF kRxStatusPos(2, 30);
const QRectF kTxTextRect(QPointF(20, 10), QPointF(201, 107));
const QRectF kRxTextRect(QPointF(20, 30), QPointF(201, 127));
const int kDragOpacity = 180;
// The warning mark of a screen that shows another source, in the tile's top right corner.
const QRectF kLiveMarkRect(CGpCellItem::kWidth - 22, 6, 16, 14);
const QColor kLiveMark(230, 140, 0);

const QColor kPlainFrame(122, 163, 39);
const QColor kWallFrame(0, 0, 122);
const QColor kLinkedBackground(187, 234, 255);
const QColor kIdleBackground(200, 200, 200);

QColor MonitorBackground()
{
    return QColor(0, 200, 0).lighter(180);
}

QColor HighlightBackground()
{
    return QColor(255, 255, 0).lighter(90);
}

const QImage& StatusImage(bool bOnline)
{
    static const QImage online(QStringLiteral(":/images/online.png"));
    static const QImage offline(QStringLiteral(":/images/offline.png"));
    return bOnline ? online : offline;
}

void DrawStatus(QPainter* pPainter, const QPointF& ptTopLeft, const CHOIDev* pDev)
{
    pPainter->drawImage(QRectF(ptTopLeft, QSizeF(kStatusSize, kStatusSize)), StatusImage(pDev->IsOnline()));
}

QPen FramePen(const QColor& color, Qt::PenStyle eStyle)
{
    return QPen(color, kFrameWidth, eStyle, Qt::SquareCap, Qt::BevelJoin);
}

bool IsType(const CHOIDev* pDev, CHOIDev::DevType eType)
{
    return pDev && pDev->GetType() == eType;
}

qint32 NextTileHandle()
{
    static qint32 nLast = 0;
    return ++nLast;
}

// The messages of a refused drop come last in every path: the box runs an event loop of its own, during
// which the grid may be rebuilt and this tile deleted.
void ShowDropRefusal(const QString& strText)
{
    ShowCritical(nullptr, QString(), strText);
}
} // namespace

CGpCellItem::CGpCellItem(CHOIScene* pScene, int nRow, int nCol)
    : m_pScene(pScene), m_nRow(nRow), m_nCol(nCol), m_nHandle(NextTileHandle())
{
}

CHOIScene* CGpCellItem::GetScene() const
{
    return m_pScene;
}

QRectF CGpCellItem::boundingRect() const
{
    return kBounds;
}

QPainterPath CGpCellItem::shape() const
{
    QPainterPath path;
    path.addRect(kInner);
    return path;
}

QPointF CGpCellItem::PosOf(int nRow, int nCol)
{
    return QPointF(nCol * kPitchX + kGap, nRow * kPitchY + kGap);
}

CGpCellItem* CGpCellItem::TileAt(const QGraphicsScene* pGraphicsScene, int nRow, int nCol)
{
    if (!pGraphicsScene)
        return nullptr;
    const QPointF ptCentre = PosOf(nRow, nCol) + kBounds.center();
    return qgraphicsitem_cast<CGpCellItem*>(pGraphicsScene->itemAt(ptCentre, QTransform()));
}

void CGpCellItem::RepaintCells(QGraphicsScene* pGraphicsScene, int nRow, int nCol, int nRows, int nCols)
{
    if (!pGraphicsScene)
        return;
    const QRectF rect(PosOf(nRow, nCol), QSizeF(nCols * kPitchX - kGap, nRows * kPitchY - kGap));
    pGraphicsScene->update(rect.adjusted(-kGap, -kGap, kGap, kGap));
}

bool CGpCellItem::IsInGrid(const CHOIScene* pScene, int nRow, int nCol)
{
    return pScene && nRow >= 0 && nCol >= 0 && nRow < pScene->GetRowCount() && nCol < pScene->GetColCount();
}

const T_SceneCell* CGpCellItem::GetCell() const
{
    return IsInGrid(m_pScene, m_nRow, m_nCol) ? &m_pScene->GetCell(m_nRow, m_nCol) : nullptr;
}

void CGpCellItem::SetHighlight(bool bHighlight)
{
    m_bHighlight = bHighlight;
    Repaint();
}

void CGpCellItem::Repaint()
{
    RepaintCells(scene(), m_nRow, m_nCol);
}

void CGpCellItem::paint(QPainter* pPainter, const QStyleOptionGraphicsItem* pOption, QWidget* /*pWidget*/)
{
    const T_SceneCell* pCell = GetCell();
    const QColor background = Background(pCell, pOption);
    pPainter->save();
    pPainter->setRenderHint(QPainter::SmoothPixmapTransform);
    pPainter->setFont(QFont(QStringLiteral("Verdana"), 12));
    PaintFrame(pPainter, pCell);
    pPainter->fillPath(shape(), background);
    pPainter->setClipPath(shape());
    if (pCell)
        PaintDevices(pPainter, *pCell);
    pPainter->restore();
}

QColor CGpCellItem::Background(const T_SceneCell* pCell, const QStyleOptionGraphicsItem* pOption) const
{
    if (m_bHighlight)
        return HighlightBackground();
    QColor background = kIdleBackground;
    if (pCell && pCell->pRx && !pCell->listTx.isEmpty())
        background = kLinkedBackground;
    if (pCell && pCell->pRx && g_pDevMgr && g_pDevMgr->DevCaps().IsRxMonitorEnable(pCell->pRx))
        background = MonitorBackground();
    if (pOption->state & QStyle::State_Selected)
        return background.darker(150);
    if (pOption->state & QStyle::State_MouseOver)
        return background.lighter(90);
    return background;
}

void CGpCellItem::PaintFrame(QPainter* pPainter, const T_SceneCell* pCell) const
{
    if (pCell && pCell->pVideoWall) {
        PaintWallEdges(pPainter, *pCell->pVideoWall);
        return;
    }
    pPainter->setPen(FramePen(kPlainFrame, Qt::SolidLine));
    pPainter->drawRect(kBounds);
}

// An edge on the wall's outline is solid and reaches across the gap to the next tile of the wall, so that
// the outline runs unbroken; an edge between two tiles of the wall is dotted and stops short of the corners.
void CGpCellItem::PaintWallEdges(QPainter* pPainter, const CHOIVideoWall& wall) const
{
    const bool bTop = m_nRow == wall.m_nRow;
    const bool bBottom = m_nRow == wall.m_nRow + wall.m_nRowCount - 1;
    const bool bLeft = m_nCol == wall.m_nCol;
    const bool bRight = m_nCol == wall.m_nCol + wall.m_nColCount - 1;
    const qreal w = kWidth;
    const qreal h = kHeight;
    const qreal g = kGap;
    auto drawHorizontal = [&](qreal y, bool bOutline) {
        pPainter->setPen(FramePen(kWallFrame, bOutline ? Qt::SolidLine : Qt::DotLine));
        if (bOutline)
            pPainter->drawLine(QPointF(bLeft ? 0 : -g, y), QPointF(bRight ? w : w + g, y));
        else
            pPainter->drawLine(QPointF(g, y), QPointF(w - g, y));
    };
    auto drawVertical = [&](qreal x, bool bOutline) {
        pPainter->setPen(FramePen(kWallFrame, bOutline ? Qt::SolidLine : Qt::DotLine));
        if (bOutline)
            pPainter->drawLine(QPointF(x, bTop ? 0 : -g), QPointF(x, bBottom ? h : h + g));
        else
            pPainter->drawLine(QPointF(x, g), QPointF(x, h - g));
    };
    drawHorizontal(0, bTop);
    drawVertical(0, bLeft);
    drawVertical(w, bRight);
    drawHorizontal(h, bBottom);
}

void CGpCellItem::PaintDevices(QPainter* pPainter, const T_SceneCell& cell) const
{
    // With several TX devices all share one place, where the last one's image shows.
    if (!cell.listTx.isEmpty())
        DrawStatus(pPainter, kTxStatusPos, cell.listTx.last());
    if (cell.pRx)
        DrawStatus(pPainter, kRxStatusPos, cell.pRx);

    pPainter->setPen(Qt::black);
    pPainter->drawText(kTxTextRect, Qt::AlignLeft, TxText(cell));
    pPainter->drawText(kRxTextRect, Qt::AlignLeft, RxText(cell));
    if (IsLiveElsewhere(cell))
        PaintLiveMark(pPainter);
}

// A small warning triangle with an exclamation mark.
void CGpCellItem::PaintLiveMark(QPainter* pPainter)
{
    const QRectF& r = kLiveMarkRect;
    const QPointF corners[] = {{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing);
    pPainter->setPen(Qt::NoPen);
    pPainter->setBrush(kLiveMark);
    pPainter->drawPolygon(corners, 3);
    pPainter->setPen(QPen(Qt::white, 2));
    pPainter->drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.bottom() - 5));
    pPainter->drawPoint(QPointF(r.center().x(), r.bottom() - 2));
    pPainter->restore();
}

bool CGpCellItem::IsLiveElsewhere(const T_SceneCell& cell)
{
    return cell.pRx && g_pDevMgr && g_pDevMgr->Routing().ShowsOtherThan(cell.pRx, cell.listTx.value(0));
}

QString CGpCellItem::LiveText(const T_SceneCell& cell)
{
    if (!IsLiveElsewhere(cell))
        return QString();
    const CHOIDev* pLive = g_pDevMgr->Routing().Route(cell.pRx).pTx;
    return pLive ? tr("\nShows now: %1").arg(pLive->GetName()) : tr("\nShows now: nothing (link stopped)");
}

QString CGpCellItem::TxText(const T_SceneCell& cell)
{
    if (cell.listTx.isEmpty())
        return tr("TX:");
    if (cell.listTx.size() == 1)
        return tr("TX: %1").arg(cell.listTx.first()->GetName());
    return tr("TX Num: %1").arg(cell.listTx.size());
}

QString CGpCellItem::RxText(const T_SceneCell& cell)
{
    return tr("RX: %1").arg(cell.pRx ? cell.pRx->GetName() : QString());
}

void CGpCellItem::DrawDevTile(QPainter* pPainter, CHOIDev* pDev)
{
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(kBounds);
    ring.addRect(kInner);
    pPainter->save();
    pPainter->fillPath(ring, kPlainFrame);
    pPainter->fillRect(kInner, kLinkedBackground);
    pPainter->setClipRect(kInner);
    pPainter->setPen(Qt::black);
    pPainter->setFont(QFont(QStringLiteral("Times"), 8));
    const QRectF addrRect(4, 4, 188, 104);
    pPainter->drawText(addrRect, Qt::AlignLeft, pDev->GetEthAddr());
    const QRectF nameRect(4, 16, 188, 92);
    pPainter->drawText(nameRect, Qt::AlignLeft, pDev->GetIpAddr());
    pPainter->setFont(QFont(QStringLiteral("Verdana"), 12, QFont::Bold));
    // Display names are often wider than the picture: they break at their blanks.
    pPainter->drawText(nameRect, Qt::AlignCenter | Qt::TextWordWrap, pDev->GetName());
    pPainter->restore();
}

QPixmap CGpCellItem::DragPixmap(CHOIDev* pDev)
{
    const qreal dDpr = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(kWidth, kHeight) * dDpr);
    pixmap.setDevicePixelRatio(dDpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawDevTile(&painter, pDev);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(kBounds, QColor(0, 0, 0, kDragOpacity));
    return pixmap;
}

void CGpCellItem::HighlightDropTarget(bool bWallAware)
{
    const T_SceneCell* pCell = GetCell();
    if (!bWallAware || !pCell || !pCell->pVideoWall) {
        SetHighlight(true);
        return;
    }
    const CHOIVideoWall& wall = *pCell->pVideoWall;
    const bool bMultiHost = wall.IsMultiHost();
    const QList<QGraphicsItem*> listItems = scene()->items();
    for (QGraphicsItem* pItem : listItems) {
        auto* pTile = qgraphicsitem_cast<CGpCellItem*>(pItem);
        if (!pTile || pTile->m_bHighlight)
            continue;
        const bool bInWall = bMultiHost ? pTile->m_nRow == m_nRow && wall.Contains(m_nRow, pTile->m_nCol)
                                        : wall.Contains(pTile->m_nRow, pTile->m_nCol);
        if (bInWall)
            pTile->SetHighlight(true);
    }
}

void CGpCellItem::ClearDragHighlight()
{
    const QList<QGraphicsItem*> listItems = scene()->items();
    for (QGraphicsItem* pItem : listItems) {
        auto* pTile = qgraphicsitem_cast<CGpCellItem*>(pItem);
        if (pTile && pTile->m_bHighlight)
            pTile->SetHighlight(false);
    }
}

void CGpCellItem::dragEnterEvent(QGraphicsSceneDragDropEvent* pEvent)
{
    const QMimeData* pData = pEvent->mimeData();
    if (!m_pScene) {
        SetHighlight(false);
        pEvent->ignore();
    } else if (pData->hasFormat(CDragData::kRxFormat) || pData->hasFormat(CDragData::kCellFormat)) {
        SetHighlight(true);
        pEvent->acceptProposedAction();
    } else if (pData->hasFormat(CDragData::kTxFormat)) {
        HighlightDropTarget(true);
    }
}

void CGpCellItem::dragMoveEvent(QGraphicsSceneDragDropEvent* pEvent)
{
    const QMimeData* pData = pEvent->mimeData();
    if (!m_pScene) {
        pEvent->ignore();
    } else if (pData->hasFormat(CDragData::kTxFormat)) {
        HighlightDropTarget(true);
        pEvent->acceptProposedAction();
    } else if (pData->hasFormat(CDragData::kRxFormat) || pData->hasFormat(CDragData::kCellFormat)) {
        // Entering this tile from a neighbour cleared every highlight when the neighbour was left.
        if (!m_bHighlight)
            SetHighlight(true);
        pEvent->acceptProposedAction();
    } else {
        pEvent->ignore();
    }
}

void CGpCellItem::dragLeaveEvent(QGraphicsSceneDragDropEvent* pEvent)
{
    ClearDragHighlight();
    pEvent->ignore();
}

void CGpCellItem::dropEvent(QGraphicsSceneDragDropEvent* pEvent)
{
    // A TX dropped on a wall lit the whole wall: the drop ends every highlight, not only this tile's.
    ClearDragHighlight();
    pEvent->accept();
    if (!GetCell())
        return;
    const QMimeData* pData = pEvent->mimeData();
    CDragData::T_Payload payload;
    if (CDragData::Decode(pData, CDragData::kTxFormat, payload) ||
        CDragData::Decode(pData, CDragData::kRxFormat, payload)) {
        if (CHOIDev* pDev = CDragData::DevOfHandle(payload.nHandle))
            DropDev(pDev);
    } else if (CDragData::Decode(pData, CDragData::kCellFormat, payload)) {
        const CGpCellItem* pSource = FindTile(payload.nHandle);
        if (pSource && pSource->m_nRow == payload.nFirst && pSource->m_nCol == payload.nSecond)
            DropCell(pSource);
    }
}

void CGpCellItem::DropDev(CHOIDev* pDev)
{
    CHOIScene* pScene = m_pScene;
    int nRow = 0;
    int nCol = 0;
    if (IsType(pDev, CHOIDev::E_DT_RX) && pScene->FindDevPos(pDev, nRow, nCol)) {
        ShowDropRefusal(tr("RX device ('%1') exists in the current scene.").arg(pDev->GetName()));
        return;
    }
    const T_SceneCell& cell = *GetCell();
    if (cell.pVideoWall && IsType(pDev, CHOIDev::E_DT_TX)) {
        DropTxOnWall(pDev, cell.pVideoWall);
        return;
    }
    CHOIDev* pPreviousRx = cell.pRx;
    QString strError;
    if (!pScene->SetCellDev(m_nRow, m_nCol, pDev, strError)) {
        ShowDropRefusal(strError);
        return;
    }
    if (pScene->IsAutoApply() && pPreviousRx && IsType(pDev, CHOIDev::E_DT_RX))
        pScene->StopDevLink(pPreviousRx, true);
    Repaint();
    if (pScene->IsAutoApply())
        pScene->UpdateCellLink(m_nRow, m_nCol);
}

void CGpCellItem::DropTxOnWall(CHOIDev* pTx, CHOIVideoWall* pWall)
{
    CHOIScene* pScene = m_pScene;
    QString strError;
    bool bDone = false;
    if (pScene->FindVideoWallOfDev(pTx)) {
        strError = tr("TX device ('%1') exists in the current video wall.").arg(pTx->GetName());
    } else if (pScene->SetVideoWallTx(pWall, m_nRow, pTx, strError)) {
        bDone = true;
        RepaintCells(scene(), pWall->m_nRow, pWall->m_nCol, pWall->m_nRowCount, pWall->m_nColCount);
    }
    // The wall's link is brought up to date whatever the edit's outcome.
    if (pScene->IsAutoApply())
        pScene->UpdateCellLink(m_nRow, m_nCol);
    if (!bDone)
        ShowDropRefusal(strError);
}

void CGpCellItem::DropCell(const CGpCellItem* pSource)
{
    if (pSource == this)
        return;
    CHOIScene* pScene = m_pScene;
    const int nSourceRow = pSource->m_nRow;
    const int nSourceCol = pSource->m_nCol;
    QString strError;
    if (!pScene->SwapCellRx(nSourceRow, nSourceCol, m_nRow, m_nCol, strError)) {
        ShowDropRefusal(strError);
        return;
    }
    RepaintCells(scene(), nSourceRow, nSourceCol);
    Repaint();
    if (pScene->IsAutoApply())
        pScene->UpdateCellLink({qMakePair(nSourceRow, nSourceCol), qMakePair(m_nRow, m_nCol)});
}

CGpCellItem* CGpCellItem::FindTile(qint32 nHandle) const
{
    const QList<QGraphicsItem*> listItems = scene()->items();
    for (QGraphicsItem* pItem : listItems) {
        auto* pTile = qgraphicsitem_cast<CGpCellItem*>(pItem);
        if (pTile && pTile->m_nHandle == nHandle && pTile->m_pScene == m_pScene)
            return pTile;
    }
    return nullptr;
}
