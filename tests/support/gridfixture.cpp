#include "gridfixture.h"

#include "hoidev/hoiscene.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"
#include "hoiwidget/tablegraphicsscene.h"
#include "hoiwidget/tablegraphicsview.h"

#include <QApplication>
#include <QMimeData>
#include <QtTest>

namespace {
QString CellName(int nRow, int nCol)
{
    return QString("%1,%2").arg(nRow).arg(nCol);
}
} // namespace

CGridFixture::CGridFixture(const QByteArray& strCatalogue)
    : CMgrFixture(strCatalogue), m_pCatcher(std::make_unique<CPopupCatcher>()),
      m_pView(std::make_unique<CTableGraphicsView>(nullptr))
{
    m_pGraphicsScene = new CTableGraphicsScene(m_pView.get());
    m_pView->setScene(m_pGraphicsScene);
    m_pView->resize(1000, 800);
    m_pView->show();
    m_bShown = QTest::qWaitForWindowExposed(m_pView.get());
}

CGridFixture::~CGridFixture()
{
    // The view goes before the manager whose scenes it shows; devices the registry let go of go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pView.reset();
}

CHOIDev* CGridFixture::Dev(const QString& strHostName, const QString& strIp)
{
    CHOIDev*& pDev = m_mapDevs[strHostName];
    if (!pDev) {
        pDev = MakeDev(strHostName);
        if (!strIp.isEmpty())
            pDev->SetIpAddr(strIp);
        Mgr().AddImportedDevice(pDev);
    }
    return pDev;
}

CHOIScene* CGridFixture::ShowScene(const QString& strGrid, const QString& strWalls)
{
    CHOIScene* pScene = Mgr().AddScene(QString("Scene %1").arg(++m_nScenes));
    if (!pScene ||
        !HoiTest::FillScene(*pScene, strGrid, [this](const QString& strHost) { return Dev(strHost); }) ||
        !HoiTest::AddSceneWalls(*pScene, strWalls, "W"))
        return nullptr;
    m_pView->ShowScene(pScene);
    return pScene;
}

CGpCellItem* CGridFixture::Tile(int nRow, int nCol) const
{
    return CGpCellItem::TileAt(m_pGraphicsScene, nRow, nCol);
}

QPoint CGridFixture::TileCentre(int nRow, int nCol) const
{
    return m_pView->mapFromScene(CGpCellItem::PosOf(nRow, nCol) +
                                 QPointF(CGpCellItem::kWidth / 2, CGpCellItem::kHeight / 2));
}

QStringList CGridFixture::Highlighted() const
{
    return TilesWhere([](const CGpCellItem* pTile) { return pTile->IsHighlighted(); });
}

QStringList CGridFixture::Selected() const
{
    return TilesWhere([](const CGpCellItem* pTile) { return pTile->isSelected(); });
}

QStringList CGridFixture::TilesWhere(const std::function<bool(const CGpCellItem*)>& pred) const
{
    QStringList listCells;
    const CHOIScene* pScene = m_pView->GetScene();
    for (int r = 0; pScene && r < pScene->GetRowCount(); ++r) {
        for (int c = 0; c < pScene->GetColCount(); ++c) {
            if (pred(Tile(r, c)))
                listCells.append(CellName(r, c));
        }
    }
    return listCells;
}

void CGridFixture::Select(const QStringList& listCells)
{
    m_pGraphicsScene->clearSelection();
    for (const QString& strCell : listCells)
        Tile(strCell.section(',', 0, 0).toInt(), strCell.section(',', 1).toInt())->setSelected(true);
}

std::unique_ptr<QMimeData> CGridFixture::DevData(CHOIDev* pDev)
{
    return std::unique_ptr<QMimeData>(CDragData::MakeDevData(pDev));
}

std::unique_ptr<QMimeData> CGridFixture::CellData(const CGpCellItem* pTile)
{
    auto pData = std::make_unique<QMimeData>();
    pData->setData(CDragData::kCellFormat,
                   CDragData::Encode({pTile->GetHandle(), pTile->GetRow(), pTile->GetCol()}));
    return pData;
}

bool CGridFixture::DragOver(const QMimeData* pData, int nRow, int nCol, bool bEnter)
{
    const QPoint pt = TileCentre(nRow, nCol);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    if (bEnter) {
        QDragEnterEvent enter(pt, actions, pData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pView->viewport(), &enter);
    }
    QDragMoveEvent move(pt, actions, pData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pView->viewport(), &move);
    return move.isAccepted();
}

void CGridFixture::DragLeave()
{
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_pView->viewport(), &leave);
}

bool CGridFixture::Drop(const QMimeData* pData, int nRow, int nCol)
{
    DragOver(pData, nRow, nCol);
    QDropEvent drop(TileCentre(nRow, nCol), Qt::CopyAction | Qt::MoveAction, pData, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(m_pView->viewport(), &drop);
    return drop.isAccepted();
}

void CGridFixture::RightClick(int nRow, int nCol)
{
    const QPoint pt = TileCentre(nRow, nCol);
    QWidget* pViewport = m_pView->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, pt, pViewport->mapToGlobal(pt), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pt, pViewport->mapToGlobal(pt), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &release);
}
