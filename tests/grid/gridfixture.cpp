/*
 * Builds a device manager, a view and a graphics scene for grid tests, turns short texts into
 * scenes and back, and feeds the view the mouse and drag events a user would cause. The
 * constructor loads a catalogue and publishes the manager before it creates the view; ShowScene
 * then parses the texts, registering devices as they are named, and hands the filled scene to the
 * view. The edits go in as events or menu choices, and the outcome is read back as text that
 * compares directly with the input form. Popups open nested event loops, so an application-wide
 * filter answers them from zero timers; the answer and menu path must be set before the event that
 * opens them.
 */
#include "gridfixture.h"

#include "hoidev/hoiscene.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"
#include "hoiwidget/tablegraphicsscene.h"
#include "hoiwidget/tablegraphicsview.h"
#include "testsupport.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {
// A wall pair is written on both products: TA lists RB and RB lists TA. A link is written only on
// the RX, in its tx attribute.
const char* const kCatalogue =
    "<hoiprod>"
    "<product id=\"TA\" name=\"TA\" type=\"tx\" video_wall=\"RA|RB\" vw_multi_tx=\"true\"/>"
    "<product id=\"TB\" name=\"TB\" type=\"tx\" video_wall=\"RA\"/>"
    "<product id=\"TN\" name=\"TN\" type=\"tx\"/>"
    "<product id=\"RA\" name=\"RA\" type=\"rx\" tx=\"TA|TB|TN\" video_wall=\"TA|TB\" rx_monitor=\"true\""
    " vw_multi_tx=\"true\" ir_enable=\"true\" cec_enable=\"true\"/>"
    "<product id=\"RB\" name=\"RB\" type=\"rx\" tx=\"TA|TB\" video_wall=\"TA\" osd_enable=\"false\""
    " cec_enable=\"true\"/>"
    "<product id=\"RN\" name=\"RN\" type=\"rx\" tx=\"TA\" rs232_enable=\"true\"/>"
    "</hoiprod>";

// The spaces are part of the separator. Splitting on "/" alone would leave an empty extra cell at
// the end of one row and the start of the next.
const QString kRowSep = " / ";

// Gives the same form that Select() parses, so the result of Selected() can be passed back to it.
QString CellName(int nRow, int nCol)
{
    return QString("%1,%2").arg(nRow).arg(nCol);
}
} // namespace

// A filter on the application sees the events of objects it has no pointer to, so popups created
// deep inside the widgets are caught too. The application object must exist by now.
CPopupCatcher::CPopupCatcher()
{
    qApp->installEventFilter(this);
}

CPopupCatcher::~CPopupCatcher()
{
    qApp->removeEventFilter(this);
}

QStringList CPopupCatcher::BoxTexts() const
{
    QStringList listTexts;
    for (const T_Box& box : m_listBoxes)
        listTexts.append(box.strText);
    return listTexts;
}

// A menu could read "Change TX[TA-1,!TB-1] | - | !Split". Only one level of submenus is expanded.
QString CPopupCatcher::MenuText(const QMenu* pMenu)
{
    QStringList listEntries;
    const QList<QAction*> listActions = pMenu->actions();
    for (const QAction* pAction : listActions) {
        QString strEntry = pAction->isSeparator() ? QString("-") : pAction->text();
        if (!pAction->isEnabled())
            strEntry.prepend('!');
        if (const QMenu* pSub = pAction->menu()) {
            QStringList listSub;
            // Separators get no "-" at this level; their own text, normally empty, is listed.
            for (const QAction* pSubAction : pSub->actions())
                listSub.append((pSubAction->isEnabled() ? "" : "!") + pSubAction->text());
            strEntry += "[" + listSub.join(',') + "]";
        }
        listEntries.append(strEntry);
    }
    return listEntries.join(" | ");
}

bool CPopupCatcher::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::Show) {
        // A menu whose parent is a menu is a submenu opening. It is skipped, or it would be
        // recorded as a menu of its own and the path would be looked up among its entries.
        if (auto* pBox = qobject_cast<QMessageBox*>(pObject))
            Answer(pBox);
        else if (auto* pMenu = qobject_cast<QMenu*>(pObject); pMenu && !qobject_cast<QMenu*>(pMenu->parent()))
            Handle(pMenu);
    }
    // The event is only watched, not swallowed, so the popup really appears and its own handling
    // still runs.
    return QObject::eventFilter(pObject, pEvent);
}

void CPopupCatcher::Answer(QMessageBox* pBox)
{
    m_listBoxes.append({pBox->icon(), pBox->text(), pBox->parentWidget() != nullptr});
    // Copied at show time, so a later change of m_eAnswer affects only boxes shown after it.
    const int nAnswer = m_eAnswer;
    // Show arrives before exec() has entered its event loop, so ending the box right here would
    // leave that loop with nothing to end it. The timer fires inside the loop, and is dropped if
    // the box is deleted first.
    QTimer::singleShot(0, pBox, [pBox, nAnswer] { pBox->done(nAnswer); });
}

void CPopupCatcher::Handle(QMenu* pMenu)
{
    m_listMenus.append(MenuText(pMenu));
    // Since "/" separates the levels, an entry whose own text holds a slash cannot be addressed.
    const QStringList listPath = m_strMenuPath.split('/', Qt::SkipEmptyParts);
    QTimer::singleShot(0, pMenu, [pMenu, listPath] {
        const QMenu* pLevel = pMenu;
        QAction* pFound = nullptr;
        // For "Change TX/TA-1" the first pass finds "Change TX" and steps into its submenu, the
        // second finds "TA-1" there. A missing step leaves pLevel null, so later passes search an
        // empty list and pFound ends null. Among entries with equal text the last one wins.
        for (const QString& strText : listPath) {
            pFound = nullptr;
            for (QAction* pAction : pLevel ? pLevel->actions() : QList<QAction*>()) {
                if (pAction->text() == strText)
                    pFound = pAction;
            }
            pLevel = pFound ? pFound->menu() : nullptr;
        }
        // If the action opens a message box, trigger() blocks until the box's own timer has
        // answered it; the menu is closed after that.
        if (pFound && pFound->isEnabled())
            pFound->trigger();
        pMenu->close();
    });
}

CGridFixture::CGridFixture(const QByteArray& strCatalogue)
    : m_pMgr(std::make_unique<CHOIDevMgr>()), m_pCatcher(std::make_unique<CPopupCatcher>())
{
    const QByteArray catalogue = strCatalogue.isEmpty() ? QByteArray(kCatalogue) : strCatalogue;
    m_bValid =
        m_dir.isValid() && m_pMgr->LoadProducts(HoiTest::WriteTempFile(m_dir, "config.xml", catalogue));
    // Set before the view is constructed, so widget code that reads the global already finds the
    // manager.
    g_pDevMgr = m_pMgr.get();
    m_pView = std::make_unique<CTableGraphicsView>(nullptr);
    m_pGraphicsScene = new CTableGraphicsScene(m_pView.get());
    m_pView->setScene(m_pGraphicsScene);
    m_pView->resize(1000, 800);
    m_pView->show();
    // A failed catalogue load skips the wait. A window that is not exposed in time also makes the
    // fixture invalid, which tests check through IsValid().
    m_bValid = m_bValid && QTest::qWaitForWindowExposed(m_pView.get());
}

CGridFixture::~CGridFixture()
{
    // Devices removed from the registry are deleted through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The view goes first because the scene it shows was made by the manager. The global is
    // cleared last, so it is still set while both are torn down.
    m_pView.reset();
    m_pMgr.reset();
    g_pDevMgr = nullptr;
}

CHOIDev* CGridFixture::Dev(const QString& strHostName, const QString& strIp)
{
    // The reference is to the map's own slot, which operator[] creates as null for a new name, so
    // the assignment below also registers the device for later calls. The address counts only on
    // that first call: a known host name returns its device unchanged.
    CHOIDev*& pDev = m_mapDevs[strHostName];
    if (!pDev) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        // A name without a catalogue entry, such as "XX-1", gives a null pInfo; the device then
        // gets an empty prefix and a false API flag.
        const T_ProdIdInfo* pInfo = m_pMgr->FindProductByHostName(strHostName, &eType);
        pDev = new CHOIDev(m_pMgr.get(), eType, pInfo ? pInfo->param_prefix : QString(),
                           pInfo && pInfo->old_api, CHOIDev::E_CT_TELNET);
        pDev->SetHostName(strHostName, true);
        if (!strIp.isEmpty())
            pDev->SetIpAddr(strIp);
        m_pMgr->AddImportedDevice(pDev);
    }
    return pDev;
}

CHOIScene* CGridFixture::ShowScene(const QString& strGrid, const QString& strWalls)
{
    // The counter starts afresh with each fixture, so the first scene is "Scene 1". The scene is
    // filled completely before the view sees it; on malformed text the result is null and the view
    // keeps what it showed.
    CHOIScene* pScene = m_pMgr->AddScene(QString("Scene %1").arg(++m_nScenes));
    if (!pScene || !Fill(pScene, strGrid) || !AddWalls(pScene, strWalls))
        return nullptr;
    m_pView->ShowScene(pScene);
    return pScene;
}

bool CGridFixture::Fill(CHOIScene* pScene, const QString& strGrid)
{
    const QStringList listRows = strGrid.split(kRowSep);
    // The first row sets the width, and a row with another number of cells makes the whole text
    // fail.
    const int nCols = listRows.first().split(' ').size();
    pScene->SetSize(listRows.size(), nCols);
    for (int r = 0; r < listRows.size(); ++r) {
        const QStringList listCells = listRows.at(r).split(' ');
        if (listCells.size() != nCols)
            return false;
        for (int c = 0; c < nCols; ++c) {
            if (listCells.at(c) == ".")
                continue;
            T_SceneCell& cell = pScene->GetCell(r, c);
            // "TA-1+TB-1>RA-1" gives "TA-1+TB-1" before the ">" and "RA-1" after it. ">RA-1" has
            // nothing before it, so the TX list stays empty; "TA-1" has nothing after it, so the
            // RX is null.
            for (const QString& strHost : listCells.at(c).section('>', 0, 0).split('+', Qt::SkipEmptyParts))
                cell.listTx.append(Dev(strHost));
            const QString strRx = listCells.at(c).section('>', 1);
            cell.pRx = strRx.isEmpty() ? nullptr : Dev(strRx);
        }
    }
    return true;
}

bool CGridFixture::AddWalls(CHOIScene* pScene, const QString& strWalls)
{
    // Anchored at both ends, so stray characters fail the text. "m1,0,1x3" is a multi-host wall
    // with its top left at row 1, column 0, one row high and three columns wide. Walls added
    // before a bad entry stay in the scene.
    static const QRegularExpression re("^([sm])(\\d+),(\\d+),(\\d+)x(\\d+)$");
    for (const QString& strWall : strWalls.split(' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = re.match(strWall);
        if (!match.hasMatch())
            return false;
        auto* pWall = new CHOIVideoWall;
        pWall->m_nMode =
            match.captured(1) == "m" ? CHOIVideoWall::E_VWM_MULTI_HOST : CHOIVideoWall::E_VWM_SINGLE_HOST;
        pWall->m_nRow = match.captured(2).toInt();
        pWall->m_nCol = match.captured(3).toInt();
        pWall->m_nRowCount = match.captured(4).toInt();
        pWall->m_nColCount = match.captured(5).toInt();
        pWall->m_strName = "W";
        if (!pScene->AddVideoWall(pWall))
            return false;
    }
    return true;
}

// The inverse of Fill(): an unedited scene gives back the text it was made from, which lets tests
// compare an edit's result as one string.
QString CGridFixture::Grid(const CHOIScene* pScene) const
{
    QStringList listRows;
    for (int r = 0; r < pScene->GetRowCount(); ++r) {
        QStringList listCells;
        for (int c = 0; c < pScene->GetColCount(); ++c) {
            const T_SceneCell& cell = pScene->GetCell(r, c);
            QStringList listTx;
            for (const CHOIDev* pTx : cell.listTx)
                listTx.append(pTx->GetHostName());
            const QString strCell = listTx.join('+') + (cell.pRx ? ">" + cell.pRx->GetHostName() : QString());
            listCells.append(strCell.isEmpty() ? "." : strCell);
        }
        listRows.append(listCells.join(' '));
    }
    return listRows.join(kRowSep);
}

// The inverse of AddWalls(), in the scene's own wall order. Wall names are left out.
QString CGridFixture::Walls(const CHOIScene* pScene)
{
    QStringList listWalls;
    for (const CHOIVideoWall* pWall : pScene->GetVideoWalls()) {
        listWalls.append(QString("%1%2,%3,%4x%5")
                             .arg(pWall->IsMultiHost() ? 'm' : 's')
                             .arg(pWall->m_nRow)
                             .arg(pWall->m_nCol)
                             .arg(pWall->m_nRowCount)
                             .arg(pWall->m_nColCount));
    }
    return listWalls.join(' ');
}

CGpCellItem* CGridFixture::Tile(int nRow, int nCol) const
{
    return CGpCellItem::TileAt(m_pGraphicsScene, nRow, nCol);
}

// Gives viewport coordinates, as the events below go to the viewport. The mapping takes the view's
// scrolling and scaling into account.
QPoint CGridFixture::TileCentre(int nRow, int nCol) const
{
    return m_pView->mapFromScene(CGpCellItem::PosOf(nRow, nCol) +
                                 QPointF(CGpCellItem::kWidth / 2, CGpCellItem::kHeight / 2));
}

QStringList CGridFixture::Highlighted() const
{
    QStringList listCells;
    const CHOIScene* pScene = m_pView->GetScene();
    // With no scene shown the loop ends at once and the list is empty.
    for (int r = 0; pScene && r < pScene->GetRowCount(); ++r) {
        for (int c = 0; c < pScene->GetColCount(); ++c) {
            if (Tile(r, c)->IsHighlighted())
                listCells.append(CellName(r, c));
        }
    }
    return listCells;
}

// The order is by row, then column, whatever order the tiles were selected in.
QStringList CGridFixture::Selected() const
{
    QStringList listCells;
    const CHOIScene* pScene = m_pView->GetScene();
    for (int r = 0; pScene && r < pScene->GetRowCount(); ++r) {
        for (int c = 0; c < pScene->GetColCount(); ++c) {
            if (Tile(r, c)->isSelected())
                listCells.append(CellName(r, c));
        }
    }
    return listCells;
}

void CGridFixture::Select(const QStringList& listCells)
{
    // The new selection replaces the old one, so an empty list deselects everything. Each cell
    // named must have a tile, since the result of Tile() is used directly.
    m_pGraphicsScene->clearSelection();
    for (const QString& strCell : listCells)
        Tile(strCell.section(',', 0, 0).toInt(), strCell.section(',', 1).toInt())->setSelected(true);
}

std::unique_ptr<QMimeData> CGridFixture::DevData(CHOIDev* pDev)
{
    // No QDrag takes over the data here, so the caller owns it and must keep it alive until the
    // events have been sent.
    return std::unique_ptr<QMimeData>(CDragData::MakeDevData(pDev));
}

std::unique_ptr<QMimeData> CGridFixture::CellData(const CGpCellItem* pTile)
{
    auto pData = std::make_unique<QMimeData>();
    // The payload is put together by hand, so it must stay in step with the one the view creates
    // for its own drags.
    pData->setData(CDragData::kCellFormat,
                   CDragData::Encode({pTile->GetHandle(), pTile->GetRow(), pTile->GetCol()}));
    return pData;
}

// Events are sent synchronously, so the accepted flag can be read right after. Pass bEnter as
// false to go on to another tile within the same drag.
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
    // By default a QGraphicsScene delivers a drop to the item that took the last move, so a drop
    // without a move would reach no tile. The drop is sent even if the move was refused; the
    // result is the drop's own.
    DragOver(pData, nRow, nCol);
    QDropEvent drop(TileCentre(nRow, nCol), Qt::CopyAction | Qt::MoveAction, pData, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(m_pView->viewport(), &drop);
    return drop.isAccepted();
}

// Mouse events sent this way make Qt generate no context menu event, so the menu depends on the
// view's handling of press and release. The call comes back once the catcher has closed the menu.
void CGridFixture::RightClick(int nRow, int nCol)
{
    const QPoint pt = TileCentre(nRow, nCol);
    QWidget* pViewport = m_pView->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, pt, pViewport->mapToGlobal(pt), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pt, pViewport->mapToGlobal(pt), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    // A release reports the buttons still held, hence NoButton above, while the press includes its
    // own button.
    QApplication::sendEvent(pViewport, &release);
}
