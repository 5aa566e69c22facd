// The grid view without devices to reach: its context menu and actions, selection, tool tips, tile drags,
// the device list's drags, and what a tile paints.
#include "gridfixture.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/devlistwidget.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"
#include "hoiwidget/tablegraphicsscene.h"
#include "hoiwidget/tablegraphicsview.h"
#include "testmain.h"

#include <QAction>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QToolTip>
#include <QtTest>

namespace {
void SendMouse(QWidget* pWidget, QEvent::Type eType, Qt::MouseButton eButton, Qt::MouseButtons buttons,
               const QPoint& pt)
{
    QMouseEvent event(eType, pt, pWidget->mapToGlobal(pt), eButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

void SendMove(QWidget* pWidget, Qt::MouseButtons buttons, const QPoint& pt)
{
    SendMouse(pWidget, QEvent::MouseMove, Qt::NoButton, buttons, pt);
}

QPoint CellPoint(CGridFixture& fixture, const QString& strCell)
{
    return fixture.TileCentre(strCell.section(',', 0, 0).toInt(), strCell.section(',', 1).toInt());
}

// Records what the grid asks of the dialogs; the wall editor accepts when bAccept is set.
struct T_DialogLog
{
    QStringList listCalls;
    bool bAccept = true;

    void Listen(CTableGraphicsView& view)
    {
        auto name = [](const CHOIDev* pDev) { return pDev ? pDev->GetHostName() : QString("none"); };
        QObject::connect(&view, &CTableGraphicsView::OnVideoWallEditWanted, &view,
                         [this](CHOIScene*, CHOIVideoWall* pWall, bool* pbAccepted) {
                             listCalls << QString("edit %1,%2 %3x%4 %5")
                                              .arg(pWall->m_nRow)
                                              .arg(pWall->m_nCol)
                                              .arg(pWall->m_nRowCount)
                                              .arg(pWall->m_nColCount)
                                              .arg(pWall->IsMultiHost() ? "m" : "s");
                             *pbAccepted = bAccept;
                         });
        QObject::connect(&view, &CTableGraphicsView::OnVideoWallBrowseWanted, &view,
                         [this](CHOIVideoWall* pWall) {
                             listCalls << QString("browse %1,%2").arg(pWall->m_nRow).arg(pWall->m_nCol);
                         });
        QObject::connect(&view, &CTableGraphicsView::OnIrCtrlWanted, &view,
                         [this, name](CHOIScene*, CHOIDev* pDev) { listCalls << "ir " + name(pDev); });
        QObject::connect(&view, &CTableGraphicsView::OnSerialMsgWanted, &view,
                         [this, name](CHOIScene*, CHOIDev* pDev) { listCalls << "serial " + name(pDev); });
        QObject::connect(&view, &CTableGraphicsView::OnCecCtrlWanted, &view,
                         [this, name](CHOIScene*, CHOIDev* pDev) { listCalls << "cec " + name(pDev); });
    }
};

constexpr int kImageMargin = CGpCellItem::kGap;

// A tile painted on white, with room for the frame edges that reach into the gaps.
QImage Render(CGpCellItem* pTile, QStyle::State state = QStyle::State_None)
{
    QImage image(CGpCellItem::kWidth + 2 * kImageMargin, CGpCellItem::kHeight + 2 * kImageMargin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(kImageMargin, kImageMargin);
    QStyleOptionGraphicsItem option;
    option.state = state;
    pTile->paint(&painter, &option, nullptr);
    return image;
}

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x + kImageMargin, y + kImageMargin);
}

// The 16 x 16 status place of a tile at (2, y).
QImage StatusPlace(const QImage& image, int y)
{
    return image.copy(2 + kImageMargin, y + kImageMargin, 16, 16);
}

QImage ExpectedStatus(const QString& strStatus, const QColor& background)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    if (strStatus != "none") {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 16, 16), QImage(QString(":/images/%1.png").arg(strStatus)));
    }
    return image;
}

const QColor kLinked(187, 234, 255);
const QColor kIdle(200, 200, 200);
const QRgb kWhite = qRgb(255, 255, 255);
} // namespace

class TestGridView : public QObject
{
    Q_OBJECT

private slots:
    void menuEntries_data();
    void menuEntries();
    void menuWithoutDeviceFunctions();
    void menuActions_data();
    void menuActions();
    void changeTxOfUsedWallSource();
    void combine_data();
    void combine();
    void combineRefused();
    void dialogs();
    void doubleClick_data();
    void doubleClick();
    void toolTips_data();
    void toolTips();
    void keyboardSelection();
    void rubberBand();
    void tileDrag();
    void devListDrag_data();
    void devListDrag();
    void devListTakesOnlyTx();
    void tileTexts_data();
    void tileTexts();
    void background_data();
    void background();
    void frames();
    void statusImages_data();
    void statusImages();
    void tileOutsideTheGrid();
    void onlineRepaint();
};

void TestGridView::menuEntries_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("selectedAfter");

    const QString tail = " | - | Select All | Remove All | - | ";
    const QString functions = " | - | Remote Control | Serial | CEC Control";
    QTest::newRow("one linked tile")
        << "TA-1>RA-1 >RB-1 ."
        << "" << QStringList() << "0,0"
        << "Change TX[TA-1,TB-1,TN-1] | Change RX[!RA-1,!RB-1,RN-1] | - | Remove TX[TA-1] | Remove RX[RA-1]" +
               tail + "!Combine | !Split | - | !Video Wall Properties | - | Turn OSD On | Turn OSD Off" +
               functions
        << QStringList{"0,0"};
    QTest::newRow("right press on a selected tile keeps the selection")
        << "TA-1>RA-1 >RB-1 ."
        << "" << QStringList{"0,0", "0,1"} << "0,1"
        << "Change TX[TA-1,TB-1,TN-1] | Change RX[!RA-1,!RB-1,!RN-1] | - | !Remove TX[] | Remove RX[RB-1]" +
               tail + "Combine | !Split | - | !Video Wall Properties | - | Turn OSD On | Turn OSD Off" +
               functions
        << QStringList{"0,0", "0,1"};
    QTest::newRow("right press on another tile selects it alone")
        << "TA-1>RA-1 >RB-1 ."
        << "" << QStringList{"0,0"} << "0,1"
        << "Change TX[TA-1,TB-1,TN-1] | Change RX[!RA-1,!RB-1,RN-1] | - | !Remove TX[] | Remove RX[RB-1]" +
               tail + "!Combine | !Split | - | !Video Wall Properties | - | !Turn OSD On | !Turn OSD Off" +
               functions
        << QStringList{"0,1"};
    QTest::newRow("empty tile")
        << ". >RA-1 >RB-1"
        << "" << QStringList() << "0,0"
        << "Change TX[TA-1,TB-1,TN-1] | Change RX[!RA-1,!RB-1,RN-1] | - | !Remove TX[] | "
           "!Remove RX[]" +
               tail +
               "!Combine | !Split | - | !Video Wall Properties | - | !Turn OSD On | "
               "!Turn OSD Off" +
               functions
        << QStringList{"0,0"};
    QTest::newRow("tile of a wall")
        << "TA-1>RA-1 TA-1>RA-2 TB-1>RB-1"
        << "s0,0,1x2" << QStringList() << "0,1"
        << "Change TX[!TA-1,TB-1,TN-1] | Change RX[!RA-1,!RA-2,!RB-1,RN-1] | - | Remove TX[TA-1] | Remove "
           "RX[RA-2]" +
               tail + "!Combine | Split | - | Video Wall Properties | - | Turn OSD On | Turn OSD Off" +
               functions
        << QStringList{"0,1"};
    QTest::newRow("tiles of two walls")
        << "TA-1>RA-1 TA-1>RA-2 TB-1>RA-3 TB-1>RA-4"
        << "s0,0,1x2 s0,2,1x2" << QStringList{"0,1", "0,2"} << "0,2"
        << "Change TX[!TA-1,!TB-1,!TN-1] | Change RX[!RA-1,!RA-2,!RA-3,!RA-4,!RB-1,!RN-1] | - | Remove "
           "TX[TB-1] | "
           "Remove RX[RA-3]" +
               tail + "!Combine | Split | - | Video Wall Properties | - | Turn OSD On | Turn OSD Off" +
               functions
        << QStringList{"0,1", "0,2"};
}

// Registry devices of unknown type appear in neither Change submenu.
void TestGridView::menuEntries()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(QStringList, selected);
    QFETCH(QString, clicked);
    QFETCH(QString, menu);
    QFETCH(QStringList, selectedAfter);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    for (const char* szHost :
         {"TA-1", "TB-1", "TN-1", "XX-1", "RA-1", "RA-2", "RA-3", "RA-4", "RB-1", "RN-1"}) {
        if (grid.contains(szHost) || QByteArray(szHost).endsWith("-1"))
            fixture.Dev(szHost);
    }
    QVERIFY(fixture.ShowScene(grid, walls));
    fixture.Select(selected);

    fixture.RightClick(clicked.section(',', 0, 0).toInt(), clicked.section(',', 1).toInt());
    QCOMPARE(fixture.Popups().m_listMenus, QStringList{menu});
    QCOMPARE(fixture.Selected(), selectedAfter);
}

void TestGridView::menuWithoutDeviceFunctions()
{
    CGridFixture fixture("<hoiprod ir_enable=\"false\" rs232_enable=\"false\" cec_enable=\"false\">"
                         "<product id=\"RA\" name=\"RA\" type=\"rx\" ir_enable=\"true\" rs232_enable=\"true\""
                         " cec_enable=\"true\"/></hoiprod>");
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(">RA-1"));
    fixture.RightClick(0, 0);
    QCOMPARE(fixture.Popups().m_listMenus.size(), 1);
    QVERIFY2(fixture.Popups().m_listMenus.first().endsWith("Turn OSD On | Turn OSD Off | -"),
             qPrintable(fixture.Popups().m_listMenus.first()));
}

void TestGridView::menuActions_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("wallsAfter");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("Change TX of plain tiles")
        << "TA-1>RB-1 >RB-2 ."
        << "" << QStringList{"0,0", "0,1", "0,2"} << "Change TX/TB-1" << false << "TB-1>RB-1 TB-1>RB-2 TB-1"
        << "" << QStringList();
    QTest::newRow("Change TX refused for one tile")
        << "TA-1>RB-1 >RN-1"
        << "" << QStringList{"0,0", "0,1"} << "Change TX/TB-1" << false << "TB-1>RB-1 >RN-1"
        << "" << QStringList{"Device ('TB-1') can't make link with 'RN-1'."};
    QTest::newRow("Change TX of a multi-host wall row")
        << ">RA-1 >RA-2 / >RA-3 >RA-4"
        << "m0,0,2x2" << QStringList{"1,1"} << "Change TX/TA-1" << false
        << ">RA-1 >RA-2 / TA-1>RA-3 TA-1>RA-4"
        << "m0,0,2x2" << QStringList();
    QTest::newRow("Change TX of a wall and a plain tile")
        << ">RA-1 >RA-2 >RN-1"
        << "s0,0,1x2" << QStringList{"0,1", "0,2"} << "Change TX/TB-1" << false << "TB-1>RA-1 TB-1>RA-2 >RN-1"
        << "s0,0,1x2" << QStringList{"Device ('TB-1') can't make link with 'RN-1'."};
    QTest::newRow("Change RX") << "TA-1>RA-1 ."
                               << "" << QStringList{"0,0"} << "Change RX/RB-1" << false << "TA-1>RB-1 ."
                               << "" << QStringList();
    QTest::newRow("Change RX refused") << "TN-1>RA-1"
                                       << "" << QStringList{"0,0"} << "Change RX/RB-1" << false << "TN-1>RA-1"
                                       << "" << QStringList{"Device ('RB-1') can't make link with 'TN-1'."};
    QTest::newRow("Remove TX of a multichannel tile")
        << "TA-1+TB-1>RA-1"
        << "" << QStringList{"0,0"} << "Remove TX/TB-1" << false << "TA-1>RA-1"
        << "" << QStringList();
    QTest::newRow("Remove TX of a single-host wall")
        << "TA-1>RA-1 TA-1>RA-2 / TB-1>RA-3 ."
        << "s0,0,1x2" << QStringList{"0,1"} << "Remove TX/TA-1" << false << ">RA-1 >RA-2 / TB-1>RA-3 ."
        << "s0,0,1x2" << QStringList();
    QTest::newRow("Remove TX of a multi-host wall row")
        << "TA-1>RA-1 TA-1>RA-2 / TB-1>RA-3 TB-1>RA-4"
        << "m0,0,2x2" << QStringList{"1,1"} << "Remove TX/TB-1" << false
        << "TA-1>RA-1 TA-1>RA-2 / >RA-3 >RA-4"
        << "m0,0,2x2" << QStringList();
    QTest::newRow("Remove RX of every selected tile")
        << "TA-1>RA-1 >RA-2 TB-1>RB-1 >RN-1"
        << "" << QStringList{"0,0", "0,1", "0,2"} << "Remove RX/RA-1" << false << "TA-1 . TB-1 >RN-1"
        << "" << QStringList();
    const QString removeAll = "Are you sure you want to remove the all devices in current scene?";
    QTest::newRow("Remove All, yes") << "TA-1>RA-1 TA-1>RA-2 / TB-1 ."
                                     << "s0,0,1x2" << QStringList{"1,1"} << "Remove All" << true
                                     << ". . / . ."
                                     << "" << QStringList{removeAll};
    QTest::newRow("Remove All, no") << "TA-1>RA-1 TA-1>RA-2 / TB-1 ."
                                    << "s0,0,1x2" << QStringList{"1,1"} << "Remove All" << false
                                    << "TA-1>RA-1 TA-1>RA-2 / TB-1 ."
                                    << "s0,0,1x2" << QStringList{removeAll};
    QTest::newRow("Split keeps the devices") << "TA-1>RA-1 TA-1>RA-2 TB-1>RA-3 TB-1>RA-4"
                                             << "s0,0,1x2 s0,2,1x2" << QStringList{"0,1", "0,2"} << "Split"
                                             << false << "TA-1>RA-1 TA-1>RA-2 TB-1>RA-3 TB-1>RA-4"
                                             << "" << QStringList();
}

void TestGridView::menuActions()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(QStringList, selected);
    QFETCH(QString, path);
    QFETCH(bool, yes);
    QFETCH(QString, result);
    QFETCH(QString, wallsAfter);
    QFETCH(QStringList, boxes);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    for (const char* szHost : {"TA-1", "TB-1", "RA-1", "RB-1"})
        fixture.Dev(szHost);
    CHOIScene* pScene = fixture.ShowScene(grid, walls);
    QVERIFY(pScene);
    fixture.Select(selected);
    fixture.Popups().m_strMenuPath = path;
    fixture.Popups().m_eAnswer = yes ? QMessageBox::Yes : QMessageBox::No;

    const QString strClicked = selected.first();
    fixture.RightClick(strClicked.section(',', 0, 0).toInt(), strClicked.section(',', 1).toInt());
    QCOMPARE(fixture.Popups().m_listMenus.size(), 1);
    QCOMPARE(fixture.Grid(pScene), result);
    QCOMPARE(CGridFixture::Walls(pScene), wallsAfter);
    QCOMPARE(fixture.Popups().BoxTexts(), boxes);
    for (const CPopupCatcher::T_Box& box : fixture.Popups().m_listBoxes)
        QVERIFY(box.bHasParent);
}

// A menu action that arrives after its TX became the source of a wall is refused with the view's text.
void TestGridView::changeTxOfUsedWallSource()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    CHOIScene* pScene = fixture.ShowScene("TA-1>RA-1 TA-1>RA-2 / >RA-3 >RA-4", "s0,0,1x2 s1,0,1x2");
    QVERIFY(pScene);
    fixture.Select({"1,0"});
    QAction action(nullptr);
    action.setData(CDragData::DevHandle(fixture.Dev("TA-1")));
    connect(&action, &QAction::triggered, &fixture.View(), &CTableGraphicsView::slotChangeTX);
    action.trigger();
    QCOMPARE(fixture.Popups().BoxTexts(),
             QStringList{"TX device ('TA-1') already used in video wall of current scene."});
    QCOMPARE(fixture.Grid(pScene), QString("TA-1>RA-1 TA-1>RA-2 / >RA-3 >RA-4"));
}

void TestGridView::combine_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("walls");

    QTest::newRow("accepted") << true << "TA-1>RA-1 TA-1>RA-2 / TA-1>RA-3 TA-1>RA-4"
                              << "s0,0,2x2";
    QTest::newRow("declined") << false << ">RA-1 TA-1>RA-2 / >RA-3 TB-1>RA-4"
                              << "";
}

// Two diagonal tiles propose a wall over their whole rectangle; its cells take the first row's TX.
void TestGridView::combine()
{
    QFETCH(bool, accept);
    QFETCH(QString, result);
    QFETCH(QString, walls);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    T_DialogLog log;
    log.bAccept = accept;
    log.Listen(fixture.View());
    CHOIScene* pScene = fixture.ShowScene(">RA-1 TA-1>RA-2 / >RA-3 TB-1>RA-4");
    QVERIFY(pScene);
    fixture.Select({"0,0", "1,1"});
    fixture.Popups().m_strMenuPath = "Combine";
    fixture.RightClick(1, 1);
    QCOMPARE(log.listCalls, QStringList{"edit 0,0 2x2 s"});
    QCOMPARE(fixture.Grid(pScene), result);
    QCOMPARE(CGridFixture::Walls(pScene), walls);
    QCOMPARE(fixture.Popups().BoxTexts(), QStringList());
}

void TestGridView::combineRefused()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    T_DialogLog log;
    log.Listen(fixture.View());
    CHOIScene* pScene = fixture.ShowScene("TN-1>RA-1 >RA-2");
    QVERIFY(pScene);
    fixture.Select({"0,0", "0,1"});
    QVERIFY(!fixture.View().DoCombineCell(true));
    QVERIFY(!fixture.View().DoCombineCell(false));
    QCOMPARE(fixture.Popups().BoxTexts(), QStringList{"The video wall fails to be created."});
    QCOMPARE(log.listCalls, QStringList());
    QCOMPARE(CGridFixture::Walls(pScene), QString());
}

// The wall properties open in browse mode without parent; the device dialogs get the first selected RX.
void TestGridView::dialogs()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    T_DialogLog log;
    log.Listen(fixture.View());
    QVERIFY(fixture.ShowScene(". TA-1>RA-1 TA-1>RA-2 >RB-1", "s0,1,1x2"));
    fixture.Select({"0,2", "0,3"});
    for (const char* szPath : {"Video Wall Properties", "Remote Control", "Serial", "CEC Control"}) {
        fixture.Popups().m_strMenuPath = szPath;
        fixture.RightClick(0, 3);
    }
    fixture.Select({"0,0"});
    fixture.Popups().m_strMenuPath = "Serial";
    fixture.RightClick(0, 0);
    QCOMPARE(log.listCalls, (QStringList{"browse 0,1", "ir RA-2", "serial RA-2", "cec RA-2", "serial none"}));
}

void TestGridView::doubleClick_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("infrared first") << "TA-1>RA-1" << QStringList{"ir RA-1"};
    QTest::newRow("else CEC") << ">RB-1" << QStringList{"cec RB-1"};
    QTest::newRow("neither") << ">RN-1" << QStringList();
    QTest::newRow("no RX") << "TA-1" << QStringList();
}

void TestGridView::doubleClick()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, calls);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    T_DialogLog log;
    log.Listen(fixture.View());
    QVERIFY(fixture.ShowScene(grid));
    const QPoint pt = fixture.TileCentre(0, 0);
    QWidget* pViewport = fixture.View().viewport();
    SendMouse(pViewport, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pt);
    SendMouse(pViewport, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pt);
    SendMouse(pViewport, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, pt);
    QCOMPARE(log.listCalls, calls);
}

void TestGridView::toolTips_data()
{
    QTest::addColumn<QString>("grid");
    // What the cell's RX is known to show: a source's host name, "-" for a stopped link, empty for
    // nothing known.
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("tip");

    QTest::newRow("two TX and an RX") << "TA-1+TB-1>RA-1"
                                      << ""
                                      << "TX1:TA-1 \nTX2:TB-1 \nRX: RA-1";
    QTest::newRow("TX only") << "TA-1"
                             << ""
                             << "TX1:TA-1 \n";
    QTest::newRow("RX only") << ">RA-1"
                             << ""
                             << "RX: RA-1";
    QTest::newRow("RX shows its cell's TX") << "TA-1>RA-1"
                                            << "TA-1"
                                            << "TX1:TA-1 \nRX: RA-1";
    QTest::newRow("RX shows another TX") << "TA-1>RA-1"
                                         << "TB-1"
                                         << "TX1:TA-1 \nRX: RA-1\nShows now: TB-1";
    QTest::newRow("RX stopped") << "TA-1>RA-1"
                                << "-"
                                << "TX1:TA-1 \nRX: RA-1\nShows now: nothing (link stopped)";
}

void TestGridView::toolTips()
{
    QFETCH(QString, grid);
    QFETCH(QString, live);
    QFETCH(QString, tip);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    CHOIScene* pScene = fixture.ShowScene(grid + " .");
    QVERIFY(pScene);
    if (!live.isEmpty()) {
        T_Route route;
        route.eSource = T_Route::E_RS_REPORTED;
        route.pTx = live == "-" ? nullptr : fixture.Dev(live);
        route.nInput = route.pTx ? 1 : 0;
        g_pDevMgr->Routing().SetRoute(pScene->GetCell(0, 0).pRx, route);
    }
    QWidget* pViewport = fixture.View().viewport();
    const QPoint pt = fixture.TileCentre(0, 0);
    QHelpEvent over(QEvent::ToolTip, pt, pViewport->mapToGlobal(pt));
    QApplication::sendEvent(pViewport, &over);
    QCOMPARE(QToolTip::text(), tip);

    // Between the tiles there is nothing to tell.
    const QPoint ptGap = pt + QPoint(CGpCellItem::kWidth / 2 + 2, 0);
    QHelpEvent between(QEvent::ToolTip, ptGap, pViewport->mapToGlobal(ptGap));
    QApplication::sendEvent(pViewport, &between);
    QVERIFY(!between.isAccepted());
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestGridView::keyboardSelection()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(". . / . ."));
    QTest::keyClick(&fixture.View(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fixture.Selected(), QStringList());
    QTest::keyClick(&fixture.View(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(fixture.Selected(), (QStringList{"0,0", "0,1", "1,0", "1,1"}));
}

// The right-button band selects the tiles it touches; its release over a tile opens the menu.
void TestGridView::rubberBand()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(". . . / . . . / . . ."));
    QWidget* pViewport = fixture.View().viewport();
    const QPoint ptStart = CellPoint(fixture, "0,0");
    const QPoint ptEnd = CellPoint(fixture, "1,1");
    SendMouse(pViewport, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, ptStart);
    SendMove(pViewport, Qt::RightButton, ptEnd);
    QCOMPARE(fixture.Selected(), (QStringList{"0,0", "0,1", "1,0", "1,1"}));
    auto* pBand = pViewport->findChild<QRubberBand*>();
    QVERIFY(pBand && pBand->isVisible());
    SendMouse(pViewport, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, ptEnd);
    QVERIFY(!pBand->isVisible());
    QCOMPARE(fixture.Popups().m_listMenus.size(), 1);
    QCOMPARE(fixture.Selected(), (QStringList{"0,0", "0,1", "1,0", "1,1"}));
}

// A tile with an RX drags its cell: tile handle, row and column, with the RX's picture.
void TestGridView::tileDrag()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene("TA-1 . / . TA-1>RA-1"));
    QWidget* pViewport = fixture.View().viewport();
    for (const QString& strCell : {QString("0,0"), QString("1,1")}) {
        const QPoint pt = CellPoint(fixture, strCell);
        SendMouse(pViewport, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pt);
        SendMove(pViewport, Qt::LeftButton, pt + QPoint(QApplication::startDragDistance(), 0));
        SendMouse(pViewport, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pt);
    }
    // The drags end at once on this platform; each stays until the event loop deletes it.
    const QList<QDrag*> listDrags = fixture.View().findChildren<QDrag*>();
    QCOMPARE(listDrags.size(), 1);
    const QDrag* pDrag = listDrags.first();
    CDragData::T_Payload payload;
    QVERIFY(CDragData::Decode(pDrag->mimeData(), CDragData::kCellFormat, payload));
    QCOMPARE(payload.nHandle, fixture.Tile(1, 1)->GetHandle());
    QCOMPARE(payload.nFirst, 1);
    QCOMPARE(payload.nSecond, 1);
    QCOMPARE(pDrag->hotSpot(), QPoint(98, 112));
    QCOMPARE(pDrag->pixmap().size() / pDrag->pixmap().devicePixelRatio(), QSize(196, 112));
    QCOMPARE(qAlpha(pDrag->pixmap().toImage().pixel(100, 60)), 180);
}

void TestGridView::devListDrag_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("format");

    QTest::newRow("TX") << "TA-1" << CDragData::kTxFormat;
    QTest::newRow("RX") << "RA-1" << CDragData::kRxFormat;
    QTest::newRow("unknown type") << "XX-1" << QString();
}

void TestGridView::devListDrag()
{
    QFETCH(QString, host);
    QFETCH(QString, format);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    CHOIDev* pDev = fixture.Dev(host);
    QDevListWidget list(nullptr);
    auto* pItem = new QTreeWidgetItem(&list, QStringList{host});
    QDevListWidget::SetItemDev(pItem, pDev);
    QCOMPARE(QDevListWidget::ItemDev(pItem), pDev);
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QPoint pt = list.visualItemRect(pItem).center();
    SendMouse(list.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pt);
    SendMove(list.viewport(), Qt::LeftButton, pt + QPoint(0, QApplication::startDragDistance()));
    const QDrag* pDrag = list.findChild<QDrag*>();
    QCOMPARE(pDrag != nullptr, !format.isEmpty());
    if (pDrag) {
        CDragData::T_Payload payload;
        QVERIFY(CDragData::Decode(pDrag->mimeData(), format, payload));
        QCOMPARE(CDragData::DevOfHandle(payload.nHandle), pDev);
        QCOMPARE(payload.nFirst, 98);
        QCOMPARE(payload.nSecond, 112);
        QCOMPARE(pDrag->hotSpot(), QPoint(98, 112));
    }
    // Once the device has left the registry and is gone its item names no device.
    QVERIFY(fixture.Mgr().RemoveDevice(pDev));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QDevListWidget::ItemDev(pItem), nullptr);
}

void TestGridView::devListTakesOnlyTx()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QDevListWidget list(nullptr);
    for (const char* szHost : {"TA-1", "RA-1"}) {
        const std::unique_ptr<QMimeData> pData = CGridFixture::DevData(fixture.Dev(szHost));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, pData.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &enter);
        QCOMPARE(enter.isAccepted(), szHost == QString("TA-1"));
        if (enter.isAccepted())
            QCOMPARE(enter.dropAction(), Qt::MoveAction);
    }
}

void TestGridView::tileTexts_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("rx");

    QTest::newRow("empty") << "."
                           << "TX:"
                           << "RX: ";
    QTest::newRow("one TX") << "TA-1>RA-1"
                            << "TX: TA-1"
                            << "RX: RA-1";
    QTest::newRow("three TX") << "TA-1+TA-2+TB-1>RA-1"
                              << "TX Num: 3"
                              << "RX: RA-1";
}

void TestGridView::tileTexts()
{
    QFETCH(QString, grid);
    QFETCH(QString, tx);
    QFETCH(QString, rx);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(grid));
    const T_SceneCell* pCell = fixture.Tile(0, 0)->GetCell();
    QCOMPARE(CGpCellItem::TxText(*pCell), tx);
    QCOMPARE(CGpCellItem::RxText(*pCell), rx);
}

void TestGridView::background_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<QColor>("colour");

    const QColor monitor = QColor(0, 200, 0).lighter(180);
    QTest::newRow("TX and RX") << "TA-1>RB-1" << int(QStyle::State_None) << false << kLinked;
    QTest::newRow("RX without TX") << ">RB-1" << int(QStyle::State_None) << false << kIdle;
    QTest::newRow("TX without RX") << "TA-1" << int(QStyle::State_None) << false << kIdle;
    QTest::newRow("multiview RX") << ">RA-1" << int(QStyle::State_None) << false << monitor;
    QTest::newRow("selected") << "TA-1>RB-1" << int(QStyle::State_Selected) << false << kLinked.darker(150);
    QTest::newRow("under the mouse") << ">RA-1" << int(QStyle::State_MouseOver) << false
                                     << monitor.lighter(90);
    QTest::newRow("drop target") << "TA-1>RB-1" << int(QStyle::State_Selected) << true
                                 << QColor(255, 255, 0).lighter(90);
}

void TestGridView::background()
{
    QFETCH(QString, grid);
    QFETCH(int, state);
    QFETCH(bool, highlight);
    QFETCH(QColor, colour);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(grid));
    CGpCellItem* pTile = fixture.Tile(0, 0);
    pTile->SetHighlight(highlight);
    const QImage image = Render(pTile, QStyle::State(state));
    QCOMPARE(At(image, 100, 90), colour.rgb());
    QCOMPARE(At(image, 2, 100), colour.rgb());
    QCOMPARE(At(image, 1, 100), kWhite);
}

// Outside walls a green rectangle; in a wall the outline is solid blue and runs across the gaps, and edges
// between tiles of the wall are dotted.
void TestGridView::frames()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(". . . / . . .", "s0,0,2x2"));
    const QRgb plain = qRgb(122, 163, 39);
    const QRgb wall = qRgb(0, 0, 122);
    const QImage plainTile = Render(fixture.Tile(0, 2));
    QCOMPARE(At(plainTile, 0, 50), plain);
    QCOMPARE(At(plainTile, 100, 0), plain);
    QCOMPARE(At(plainTile, 195, 50), plain);
    QCOMPARE(At(plainTile, 100, 111), plain);

    const QImage topLeft = Render(fixture.Tile(0, 0));
    QCOMPARE(At(topLeft, 0, 50), wall);
    QCOMPARE(At(topLeft, 100, 0), wall);
    QCOMPARE(At(topLeft, 198, 0), wall);  // the top outline crosses the gap to the right
    QCOMPARE(At(topLeft, 0, 114), wall);  // and the left one the gap below
    QCOMPARE(At(topLeft, 0, -2), kWhite); // but not beyond the wall
    QCOMPARE(At(topLeft, 198, 50), kWhite);
    int nWall = 0;
    int nWhite = 0;
    for (int y = 10; y < 100; ++y) {
        const QRgb colour = At(topLeft, 196, y);
        nWall += colour == wall;
        nWhite += colour == kWhite;
    }
    QVERIFY2(nWall > 10 && nWhite > 10, "the edge to the next tile of the wall is dotted");
    QCOMPARE(At(topLeft, 196, 2), kWhite); // and stops short of the corner
}

void TestGridView::statusImages_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("offline");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("rx");

    QTest::newRow("both online") << "TA-1>RB-1" << QStringList() << "online"
                                 << "online";
    QTest::newRow("TX offline") << "TA-1>RB-1" << QStringList{"TA-1"} << "offline"
                                << "online";
    QTest::newRow("RX offline") << "TA-1>RB-1" << QStringList{"RB-1"} << "online"
                                << "offline";
    QTest::newRow("several TX: the last one's") << "TA-1+TB-1>RA-1" << QStringList{"TA-1"} << "online"
                                                << "online";
    QTest::newRow("several TX, last offline") << "TA-1+TB-1>RA-1" << QStringList{"TB-1"} << "offline"
                                              << "online";
    QTest::newRow("no TX") << ">RB-1" << QStringList{"RB-1"} << "none"
                           << "offline";
    QTest::newRow("no RX") << "TA-1" << QStringList() << "online"
                           << "none";
}

void TestGridView::statusImages()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, offline);
    QFETCH(QString, tx);
    QFETCH(QString, rx);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(grid));
    for (const char* szHost : {"TA-1", "TB-1", "RA-1", "RB-1"})
        fixture.Dev(szHost)->SetOnline(!offline.contains(szHost));
    const QImage image = Render(fixture.Tile(0, 0));
    const QColor background = QColor(At(image, 100, 90));
    QCOMPARE(StatusPlace(image, 10), ExpectedStatus(tx, background));
    QCOMPARE(StatusPlace(image, 30), ExpectedStatus(rx, background));
}

// A tile whose position the scene no longer has (the scene shrank before the grid was shown again) paints
// an empty grey tile and takes no drop.
void TestGridView::tileOutsideTheGrid()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    CHOIScene* pScene = fixture.ShowScene("TA-1>RA-1 TA-1>RA-2 / TA-1>RB-1 TB-1>RA-3");
    QVERIFY(pScene);
    pScene->SetSize(1, 1);
    CGpCellItem* pTile = fixture.Tile(1, 1);
    QCOMPARE(pTile->GetCell(), nullptr);
    const QImage image = Render(pTile);
    QCOMPARE(At(image, 100, 90), kIdle.rgb());
    QCOMPARE(StatusPlace(image, 10), ExpectedStatus("none", kIdle));
    QCOMPARE(StatusPlace(image, 30), ExpectedStatus("none", kIdle));
    const std::unique_ptr<QMimeData> pData = CGridFixture::DevData(fixture.Dev("RN-1"));
    QVERIFY(fixture.Drop(pData.get(), 1, 1));
    QCOMPARE(fixture.Grid(pScene), QString("TA-1>RA-1"));
    fixture.Select({"1,1"});
    fixture.RightClick(1, 1);
    QCOMPARE(fixture.Popups().m_listMenus, QStringList());
    QCOMPARE(fixture.Popups().BoxTexts(), QStringList());
}

// A device whose online state changes repaints every tile that shows it, and no other.
void TestGridView::onlineRepaint()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QSignalSpy spy(&fixture.GraphicsScene(), &QGraphicsScene::changed);
    QVERIFY(fixture.ShowScene("TA-1>RA-1 TB-1>RA-2 TA-1 / . TA-1+TB-1 >RA-3"));
    QVERIFY(spy.wait());
    spy.clear();
    CHOIDev* pTx = fixture.Dev("TA-1");
    pTx->SetOnline(false);
    emit fixture.Mgr().OnDeviceNotify(pTx, E_DN_ONLINE_CHANGED);
    QVERIFY(spy.wait());
    QStringList listRepainted;
    for (const QRectF& rect : spy.first().first().value<QList<QRectF>>()) {
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                const QString strCell = QString("%1,%2").arg(r).arg(c);
                if (rect.contains(fixture.Tile(r, c)->sceneBoundingRect().center()) &&
                    !listRepainted.contains(strCell))
                    listRepainted.append(strCell);
            }
        }
    }
    listRepainted.sort();
    QCOMPARE(listRepainted, (QStringList{"0,0", "0,2", "1,1"}));
}

HOI_TEST_MAIN(TestGridView)
#include "tst_gridview.moc"
