#include "shotdriver.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/tablegraphicsview.h"
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {
// The X server shows what the program drew a little later, and nothing tells when; pictures wait this long.
constexpr int kSettleMs = 400;
constexpr int kMarginPx = 8;
const QSize kPanelsWindowSize(1000, 720);
} // namespace

CShotDriver::CShotDriver(MainWindow* pWindow, const QString& strDir, QObject* pParent)
    : QObject(pParent), m_pWindow(pWindow), m_strDir(strDir)
{
    m_listSteps = {[this] { SearchWithRestore(); },
                   [this] { ShowWallAndMultiview(); },
                   [this] { DeviceListMenu(); },
                   [this] { GridMenu(); },
                   [this] { Panels(); },
                   [this] { AboutBox(); }};
    qApp->installEventFilter(this);
}

void CShotDriver::Start()
{
    QDir().mkpath(m_strDir);
    QTimer::singleShot(kSettleMs, this, &CShotDriver::Next);
}

void CShotDriver::Next()
{
    if (m_listSteps.isEmpty()) {
        emit OnDone();
        return;
    }
    const std::function<void()> step = m_listSteps.takeFirst();
    QTimer::singleShot(kSettleMs, this, step);
}

bool CShotDriver::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::Show || !pObject->isWidgetType())
        return false;
    auto* pWidget = static_cast<QWidget*>(pObject);
    if (!qobject_cast<QMenu*>(pWidget) && !qobject_cast<QDialog*>(pWidget))
        return false;
    const QString strName = m_strModalShot;
    m_strModalShot.clear();
    m_bModalSeen = true;
    QTimer::singleShot(strName.isEmpty() ? 0 : kSettleMs, pWidget, [this, pWidget, strName] {
        if (!strName.isEmpty())
            Save(strName, pWidget->frameGeometry().united(m_pWindow->frameGeometry()));
        if (auto* pDialog = qobject_cast<QDialog*>(pWidget))
            pDialog->done(QDialog::Rejected);
        else
            pWidget->hide();
    });
    return false;
}

void CShotDriver::PictureModal(const QString& strName, const std::function<void()>& fnOpen)
{
    m_strModalShot = strName;
    m_bModalSeen = false;
    fnOpen();
    if (!m_bModalSeen) {
        m_strModalShot.clear();
        m_listMissing << strName;
    }
}

void CShotDriver::PictureWindow(const QString& strName)
{
    Save(strName, m_pWindow->frameGeometry());
}

bool CShotDriver::Save(const QString& strName, const QRect& area)
{
    const QRect grabbed = area.adjusted(-kMarginPx, -kMarginPx, kMarginPx, kMarginPx);
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, grabbed.x(), grabbed.y(),
                                                                         grabbed.width(), grabbed.height());
    if (picture.save(QDir(m_strDir).filePath(strName), "PNG"))
        return true;
    m_listMissing << strName;
    return false;
}

void CShotDriver::SearchWithRestore()
{
    m_pWindow->findChild<QCheckBox*>("ckbRestoreScene")->setChecked(true);
    connect(g_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CShotDriver::Next, Qt::QueuedConnection);
    // The search ends with its information box.
    m_strModalShot = "search-complete.png";
    m_pWindow->findChild<QPushButton*>("btnSearchDevices")->click();
}

void CShotDriver::ShowWallAndMultiview()
{
    disconnect(g_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CShotDriver::Next);
    // The restored lobby shows a multiview decoder; its first row becomes a video wall, as the operator
    // would combine it on the grid.
    if (CHOIScene* pLobby = g_pDevMgr->FindScene("Lobby")) {
        CHOIVideoWall wall;
        wall.m_nRow = 0;
        wall.m_nCol = 0;
        wall.m_nRowCount = 1;
        wall.m_nColCount = pLobby->GetColCount();
        wall.m_strName = "Front";
        pLobby->CombineCells(wall);
    }
    auto* pCombo = m_pWindow->findChild<QComboBox*>("cbScenes");
    const int nLobby = pCombo->findText("Lobby");
    pCombo->setCurrentIndex(nLobby == 0 ? 1 : 0);
    pCombo->setCurrentIndex(nLobby);
    QTimer::singleShot(kSettleMs, this, [this] {
        PictureWindow("window-after-search.png");
        Next();
    });
}

void CShotDriver::DeviceListMenu()
{
    auto* pTree = m_pWindow->findChild<QTreeWidget*>("twDevices");
    QTreeWidgetItem* pItem = pTree->topLevelItem(0);
    if (!pItem) {
        m_listMissing << "device-list-menu.png";
        Next();
        return;
    }
    pTree->setCurrentItem(pItem);
    const QPoint pos = pTree->visualItemRect(pItem).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pTree->viewport()->mapToGlobal(pos));
    PictureModal("device-list-menu.png", [&] { QApplication::sendEvent(pTree->viewport(), &event); });
    Next();
}

void CShotDriver::GridMenu()
{
    auto* pView = m_pWindow->findChild<CTableGraphicsView*>("tbwScene");
    // The middle of the first tile.
    const QPoint pos = pView->mapFromScene(QPointF(100, 60));
    const QPoint global = pView->viewport()->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    PictureModal("grid-menu.png", [&] {
        QApplication::sendEvent(pView->viewport(), &press);
        QApplication::sendEvent(pView->viewport(), &release);
    });
    Next();
}

void CShotDriver::Panels()
{
    m_pWindow->resize(kPanelsWindowSize);
    m_pWindow->findChild<QAction*>("actionViewLog")->trigger();
    m_pWindow->findChild<QAction*>("actionDevInfo")->trigger();
    auto* pTree = m_pWindow->findChild<QTreeWidget*>("twDevices");
    if (pTree->topLevelItemCount() > 1)
        pTree->setCurrentItem(pTree->topLevelItem(1));
    QTimer::singleShot(kSettleMs, this, [this] {
        PictureWindow("panels.png");
        Next();
    });
}

void CShotDriver::AboutBox()
{
    PictureModal("about.png", [this] { m_pWindow->findChild<QAction*>("actionHelp")->trigger(); });
    Next();
}
