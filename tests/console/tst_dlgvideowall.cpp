// The video wall properties dialog on the offscreen platform with the real manager, driven with clicks
// and keys: host modes and when they show, the Advanced tab and its device list, loading a member's
// adjustment, the name rules, Save and OK, creation mode, and scenes, walls and devices that go away while
// it is open. Nothing here reaches a device: applies are tested against the simulator in
// tst_dlgvideowallapply.
#include "consolefixture.h"
#include "dialogdriver.h"
#include "dlgvideovallprop.h"
#include "hoidev/hoiscene.h"
#include "modalwatcher.h"
#include "scenebuilder.h"
#include "scenetext.h"
#include "testmain.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <climits>
#include <functional>

using SceneChange = std::function<void(CConsoleFixture&, CHOIScene*)>;
// The goneWhileOpen table keeps functions in a column, and QtTest stores column values by
// metatype, so the type must be declared. The macro specialises a Qt template, which is why it
// stands at global scope and not in the namespace below.
Q_DECLARE_METATYPE(SceneChange)

namespace {
// TA and RA work in multi-host walls and take adjustments; TB and RB do neither.
const QByteArray kCatalogue = R"(<hoiprod>
    <product id="TA" name="TA" type="tx" video_wall="RA|RB" vw_multi_tx="true" vw_advance="true"/>
    <product id="TB" name="TB" type="tx" video_wall="RA|RB"/>
    <product id="RA" name="RA" type="rx" tx="TA|TB" video_wall="TA|TB" vw_multi_tx="true" vw_advance="true"/>
    <product id="RB" name="RB" type="rx" tx="TA|TB" video_wall="TA|TB"/>
</hoiprod>)";

// The order matches the setup fields hshift, vshift, hscale, vscale, delay_kick. chooseDevice_data
// takes the whole array as "everything enabled", so a group added or moved here changes what those
// rows expect.
const char* const kGroups[] = {"gbHShift", "gbVShift", "gbHScale", "gbVScale", "gbTearingDelay"};

// QList::value() gives 0 for an index past the end, so a short list leaves the remaining fields at
// 0. The order of the values is the one Values() returns.
T_VwDevSetup Setup(const QList<int>& listValues)
{
    T_VwDevSetup setup;
    setup.hshift = listValues.value(0);
    setup.vshift = listValues.value(1);
    setup.hscale = listValues.value(2);
    setup.vscale = listValues.value(3);
    setup.delay_kick = listValues.value(4);
    return setup;
}

// The inverse of Setup(): a setup turned into a list can be compared in one QCOMPARE against
// literal numbers.
QList<int> Values(const T_VwDevSetup& setup)
{
    return {setup.hshift, setup.vshift, setup.hscale, setup.vscale, setup.delay_kick};
}

// indexOf() is -1 for a page that is not in the tab widget. The page is still looked up by name
// then, so it has to remain a child of the dialog while its tab is taken out.
bool HasAdvancedTab(const CDialogDriver& dlg)
{
    return dlg.Get<QTabWidget>("tabWidget")->indexOf(dlg.Get<QWidget>("tabAdvanced")) >= 0;
}

// The enabled adjustment groups, by the letter of their object name's first change: "HVSsD" for all.
QStringList EnabledGroups(const CDialogDriver& dlg)
{
    QStringList listEnabled;
    for (const char* szGroup : kGroups) {
        // isEnabled() is also false when a parent is disabled, so a group on a disabled page or in
        // a disabled tab widget is left out of the list.
        if (dlg.Get<QGroupBox>(szGroup)->isEnabled())
            listEnabled << szGroup;
    }
    return listEnabled;
}
} // namespace

// QtTest feeds each test slot from the slot of the same name ending in _data, and runs init() and
// cleanup() around every row. No row sees the scenes, devices or dialog of another, and
// RemoveSceneAt(0) always means the first scene that row built.
class TestDlgVideoWall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void hostMode_data();
    void hostMode();
    void advancedTab_data();
    void advancedTab();
    void treeFollowsTheChosenWall();
    void chooseDevice_data();
    void chooseDevice();
    void nameRules_data();
    void nameRules();
    void saveStoresWithoutSending();
    void okWithoutWallDoesNothing();
    void creationMode_data();
    void creationMode();
    void goneWhileOpen_data();
    void goneWhileOpen();

private:
    // A browse dialog shown on the wall of the scene given (none: no wall).
    CDlgVideoVallProp& Browse(CHOIVideoWall* pWall);

    // Members are destroyed in reverse order, so the dialog, declared second, goes before the
    // fixture whose scenes it shows. cleanup() keeps the same order.
    std::unique_ptr<CConsoleFixture> m_pFixture;
    std::unique_ptr<CDlgVideoVallProp> m_pDialog;
};

void TestDlgVideoWall::init()
{
    m_pFixture = std::make_unique<CConsoleFixture>(kCatalogue);
    // When a check in init() fails, QtTest does not run the test function, so the tests can use
    // the fixture without checking it again.
    QVERIFY(m_pFixture->IsValid());
}

void TestDlgVideoWall::cleanup()
{
    // The dialog goes first, while the manager and the scenes it refers to still exist. Resetting
    // an empty pointer does nothing, so this also suits creationMode, which makes no dialog here.
    m_pDialog.reset();
    m_pFixture.reset();
}

// show() returns at once, unlike exec(), so the test drives the open dialog from its own code. The
// reference is good until the next call or cleanup(). A null wall opens the dialog with nothing
// chosen.
CDlgVideoVallProp& TestDlgVideoWall::Browse(CHOIVideoWall* pWall)
{
    m_pDialog = std::make_unique<CDlgVideoVallProp>(pWall, nullptr);
    m_pDialog->show();
    return *m_pDialog;
}

void TestDlgVideoWall::form()
{
    // In the grid text, spaces part the cells and " / " the rows; a cell is "source>screen", with
    // "+" between several sources and "." for an empty cell. A wall is its mode (s single host, m
    // multi host), then row, column and rows x columns: "s0,0,1x2" is a single-host wall over the
    // first two cells of the first row.
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2", "s0,0,1x2", {"Main"});
    {
        // The form's size; a larger font than the form was made for makes the shown dialog larger.
        const CDlgVideoVallProp unshown(pScene->GetVideoWalls().first(), nullptr);
        QCOMPARE(unshown.size(), QSize(785, 477));
    }
    CDialogDriver dlg(&Browse(pScene->GetVideoWalls().first()));
    QCOMPARE(m_pDialog->windowTitle(), QString("Video Wall Properites"));
    QVERIFY(!(m_pDialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(ClippedWidgets(m_pDialog.get()), QStringList());
    // Left and up are checked as long as no device is chosen. Choosing one without a stored setup
    // moves them to right and down, as chooseDevice expects.
    QVERIFY(dlg.Get<QRadioButton>("rbHShiftleft")->isChecked());
    QVERIFY(dlg.Get<QRadioButton>("rbVShiftUp")->isChecked());
    // The clipping check is repeated with the Advanced page in front and a device chosen, the
    // state in which all its groups are in use.
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(dlg.Choose("cbDevList", "[RX] RA-1"));
    QCOMPARE(ClippedWidgets(m_pDialog.get()), QStringList());
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(0);
    auto* pTabs = dlg.Get<QTabWidget>("tabWidget");
    // Index 0 was set just before, so this pins the order of the pages and not the page the dialog
    // opens on.
    QCOMPARE(pTabs->currentWidget(), dlg.Get<QWidget>("tabBasic"));
    QCOMPARE(pTabs->tabText(0), QString("Basic Settings"));
    QCOMPARE(pTabs->tabText(1), QString("Advanced Settings"));
    for (const char* szButton : {"btnApplyBasic", "btnSave", "btnOk", "btnClose"})
        QVERIFY2(dlg.Get<QWidget>(szButton)->isVisible(), szButton);
    QVERIFY(dlg.Get<QWidget>("twVidwoWall")->isVisible());
    QVERIFY(!dlg.Get<QWidget>("chkShowOSD")->isVisible());
    // The last row of chooseDevice_data builds on these limits: a stored shift of 12000 shows as
    // 9999 and a delay of 300000 as 100000.
    QCOMPARE(dlg.Get<QSpinBox>("sbOW")->maximum(), 100000);
    QCOMPARE(dlg.Get<QSpinBox>("sbHShift")->maximum(), 9999);
    QCOMPARE(dlg.Get<QSpinBox>("sbTearingDelay")->maximum(), 100000);
}

// Browse mode on the one wall "Main"; OK stores the host mode the dialog shows.
void TestDlgVideoWall::hostMode_data()
{
    // pickMulti clicks the multi-host button before OK. shown and multiChecked describe the dialog
    // as it opens, before that click; the two last columns use the same notation as the input.
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<bool>("pickMulti");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("multiChecked");
    QTest::addColumn<QString>("wallsAfter");
    QTest::addColumn<QString>("gridAfter");

    const QString strAllMulti = "TA-1>RA-1 TA-1>RA-2 / TA-2>RA-3 TA-2>RA-4";
    QTest::newRow("every device works in multi-host walls")
        << strAllMulti << "m0,0,2x2" << false << true << true << "m0,0,2x2" << strAllMulti;
    // RB-1 has no vw_multi_tx, so the choice is hidden and single host is checked although the
    // wall was stored as multi host. OK alone turns m0,0,2x2 into s0,0,2x2, and the second row
    // changes from TA-2 to TA-1, the source of the first row.
    QTest::newRow("a device without multi host: single host is stored")
        << "TA-1>RA-1 TA-1>RB-1 / TA-2>RA-3 TA-2>RA-4"
        << "m0,0,2x2" << false << false << false << "s0,0,2x2"
        << "TA-1>RA-1 TA-1>RB-1 / TA-1>RA-3 TA-1>RA-4";
    // Both RX support multi host here, so the TX alone is enough to hide the choice.
    QTest::newRow("a TX without multi host") << "TB-1>RA-1 TB-1>RA-2"
                                             << "s0,0,1x2" << false << false << false << "s0,0,1x2"
                                             << "TB-1>RA-1 TB-1>RA-2";
    // The first row keeps TA-1, while RA-3 and RA-4 lose their source: in a multi-host wall the
    // rows may have different TX, and none has been picked for the second row yet. multiChecked is
    // false because it is read before the click.
    QTest::newRow("picking multi host empties the later rows")
        << "TA-1>RA-1 TA-1>RA-2 / TA-1>RA-3 TA-1>RA-4"
        << "s0,0,2x2" << true << true << false << "m0,0,2x2"
        << "TA-1>RA-1 TA-1>RA-2 / >RA-3 >RA-4";
    // Empty cells hold no device that could rule multi host out, and the catalogue has products
    // with vw_multi_tx, so the choice is offered.
    QTest::newRow("no devices: the catalogue decides") << ". ."
                                                       << "s0,0,1x2" << false << true << false << "s0,0,1x2"
                                                       << ". .";
}

void TestDlgVideoWall::hostMode()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(bool, pickMulti);
    QFETCH(bool, shown);
    QFETCH(bool, multiChecked);
    QFETCH(QString, wallsAfter);
    QFETCH(QString, gridAfter);
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", grid, walls, {"Main"});
    QVERIFY(pScene);
    CDialogDriver dlg(&Browse(pScene->GetVideoWalls().first()));
    // isVisible() is true only if the parents are visible too, so this depends on Browse() having
    // shown the dialog.
    QCOMPARE(dlg.Get<QWidget>("rbSingleHost")->isVisible(), shown);
    QCOMPARE(dlg.Get<QWidget>("rbMutliHost")->isVisible(), shown);
    // The checked button is read even when both are hidden, since OK stores the mode from this
    // state.
    QCOMPARE(dlg.Get<QRadioButton>("rbMutliHost")->isChecked(), multiChecked);
    QCOMPARE(dlg.Get<QRadioButton>("rbSingleHost")->isChecked(), !multiChecked);
    if (pickMulti)
        dlg.Click("rbMutliHost");
    dlg.Click("btnOk");
    // A dialog's result is Rejected until it is accepted, so this shows that OK really went
    // through.
    QCOMPARE(m_pDialog->result(), int(QDialog::Accepted));
    QCOMPARE(HoiTest::SceneWallsText(*pScene), wallsAfter);
    QCOMPARE(HoiTest::SceneGridText(*pScene), gridAfter);
}

void TestDlgVideoWall::advancedTab_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("devices");
    QTest::newRow("no member takes adjustments") << "TB-1>RB-1 TB-1>RB-2"
                                                 << "s0,0,1x2" << false << QStringList();
    // Cell by cell: the first gives TA-1 and RA-1; the second repeats TA-1 and has RB-1, which
    // takes no adjustments, so it adds nothing; the third gives TA-2 and RA-2, the fourth only
    // RA-3.
    QTest::newRow("members in the order of the cells, each once")
        << "TA-1>RA-1 TA-1>RB-1 / TA-2>RA-2 TA-2>RA-3"
        << "m0,0,2x2" << true << QStringList{"[TX] TA-1", "[RX] RA-1", "[TX] TA-2", "[RX] RA-2", "[RX] RA-3"};
    // One member with vw_advance is enough for the tab to appear; TB-1 and RB-1 are left out of
    // the list.
    QTest::newRow("only the RX takes them") << "TB-1>RA-1 TB-1>RB-1"
                                            << "s0,0,1x2" << true << QStringList{"[RX] RA-1"};
    // TA-2 stands before TA-1 because the list follows the cell and is not sorted by name. The
    // empty second cell adds nothing.
    QTest::newRow("a cell's sources before its screen")
        << "TA-2+TA-1>RA-1 ."
        << "s0,0,1x2" << true << QStringList{"[TX] TA-2", "[TX] TA-1", "[RX] RA-1"};
}

void TestDlgVideoWall::advancedTab()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(bool, present);
    QFETCH(QStringList, devices);
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", grid, walls, {"Main"});
    QVERIFY(pScene);
    CDialogDriver dlg(&Browse(pScene->GetVideoWalls().first()));
    QCOMPARE(HasAdvancedTab(dlg), present);
    QCOMPARE(CDialogDriver::ComboTexts(dlg.Get<QWidget>("cbDevList")), devices);
    // Nothing is chosen in advance. Until the user picks a device every group stays disabled, even
    // though the page itself is enabled.
    QCOMPARE(dlg.Get<QComboBox>("cbDevList")->currentIndex(), -1);
    QCOMPARE(EnabledGroups(dlg), QStringList());
    QCOMPARE(dlg.Get<QWidget>("tabAdvanced")->isEnabled(), !devices.isEmpty());
}

// The tree lists every scene with its walls; choosing a wall shows it, the Advanced tab coming and going
// with the wall's members.
void TestDlgVideoWall::treeFollowsTheChosenWall()
{
    // Wall A has no member that takes adjustments, B has three, and C lies over the empty second
    // row and has no members at all. Scene Empty has no wall, so its item has no children.
    CHOIScene* pPlain = BuildScene(*m_pFixture, "Plain", "TB-1>RB-1 TB-1>RB-2", "s0,0,1x2", {"A"});
    CHOIScene* pRich =
        BuildScene(*m_pFixture, "Rich", "TA-1>RA-1 TA-1>RA-2 . / . . .", "s0,0,1x2 s1,0,1x3", {"B", "C"});
    BuildScene(*m_pFixture, "Empty", ". .", QString(), {});
    QVERIFY(pPlain && pRich);
    // Set before the dialog opens on A, so the value can only appear in the box if choosing B
    // loads B's own settings.
    pRich->GetVideoWalls().first()->m_nOw = 1950;
    CDialogDriver dlg(&Browse(pPlain->GetVideoWalls().first()));
    auto* pTree = dlg.Get<QTreeWidget>("twVidwoWall");
    QCOMPARE(CDialogDriver::TreeTexts(pTree),
             QStringList({"Plain", "Plain/Video Wall [A]", "Rich", "Rich/Video Wall [B]",
                          "Rich/Video Wall [C]", "Empty"}));
    QVERIFY(pTree->topLevelItem(1)->isExpanded());
    // A scene's item cannot be selected, but it can still be made the current item, which the end
    // of this test uses.
    QVERIFY(!(pTree->topLevelItem(0)->flags() & Qt::ItemIsSelectable));
    QCOMPARE(pTree->currentItem()->text(0), QString("Video Wall [A]"));
    QCOMPARE(dlg.Get<QLineEdit>("edtName")->text(), QString("A"));
    QVERIFY(!HasAdvancedTab(dlg));

    QVERIFY(dlg.ClickItem("twVidwoWall", "Video Wall [B]"));
    QCOMPARE(dlg.Get<QLineEdit>("edtName")->text(), QString("B"));
    QCOMPARE(dlg.Get<QSpinBox>("sbOW")->value(), 1950);
    QVERIFY(HasAdvancedTab(dlg));
    auto* pTabs = dlg.Get<QTabWidget>("tabWidget");
    // A page put back into a QTabWidget needs its label given again. The tab was missing for A, so
    // the title and the enabled state are checked after its return.
    QCOMPARE(pTabs->tabText(pTabs->indexOf(dlg.Get<QWidget>("tabAdvanced"))), QString("Advanced Settings"));
    QVERIFY(pTabs->isTabEnabled(1));

    QVERIFY(dlg.ClickItem("twVidwoWall", "Video Wall [C]"));
    QVERIFY(!HasAdvancedTab(dlg));
    // Only the Advanced tab is missing for C. A wall is still chosen, so the basic settings stay
    // usable.
    QVERIFY(pTabs->isEnabled());
    // A scene's own item shows no wall.
    pTree->setCurrentItem(pTree->topLevelItem(1));
    QVERIFY(!pTabs->isEnabled());
}

// Browse mode on a 1 x 2 wall with TX TA-1 and RX RA-1 and RA-2; the device's stored setup is loaded.
void TestDlgVideoWall::chooseDevice_data()
{
    QTest::addColumn<QString>("device");
    // The sign of a shift carries its direction: negative is left or up, otherwise right or down.
    // The boxes show only the size, so -5 appears as 5 with "left" checked.
    QTest::addColumn<QList<int>>("setup"); // hshift, vshift, hscale, vscale, delay_kick; empty: none stored
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QList<int>>("shown"); // sbHShift, sbVShift, sbHScale, sbVScale, sbTearingDelay
    QTest::addColumn<QString>("directions");

    const QStringList listAll(std::begin(kGroups), std::end(kGroups));
    QTest::newRow("RX shifted left and up") << "[RX] RA-1" << QList<int>{-5, -3, 4, 6, 250} << listAll
                                            << QList<int>{5, 3, 4, 6, 250} << "left up";
    QTest::newRow("RX shifted right and down")
        << "[RX] RA-2" << QList<int>{7, 2, 0, 0, 0} << listAll << QList<int>{7, 2, 0, 0, 0} << "right down";
    // A missing setup counts as all zeros, and zero is not negative, so the directions become
    // right and down.
    QTest::newRow("RX without a setup")
        << "[RX] RA-1" << QList<int>() << listAll << QList<int>{0, 0, 0, 0, 0} << "right down";
    // The boxes of the disabled groups are loaded as well: the scales and the delay show their
    // stored 1.
    QTest::newRow("TX: only the vertical shift")
        << "[TX] TA-1" << QList<int>{-2, -4, 1, 1, 1} << QStringList{"gbVShift"} << QList<int>{2, 4, 1, 1, 1}
        << "left up";
    // The size is taken first and then limited to the box: -12 shows as 12, -300000 as 100000.
    // INT_MIN has no positive counterpart in an int, so a plain negation would overflow; the
    // expected result is 9999 with "left" checked.
    QTest::newRow("values from a file beyond the boxes")
        << "[RX] RA-1" << QList<int>{INT_MIN, 12000, -12, 5, -300000} << listAll
        << QList<int>{9999, 9999, 12, 5, 100000} << "left down";
}

void TestDlgVideoWall::chooseDevice()
{
    QFETCH(QString, device);
    QFETCH(QList<int>, setup);
    QFETCH(QStringList, enabled);
    QFETCH(QList<int>, shown);
    QFETCH(QString, directions);
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2", "s0,0,1x2", {"Main"});
    // "[RX] " and "[TX] " are five characters long, so "[RX] RA-1" leaves the host name "RA-1".
    const QString strHost = device.mid(5);
    // An empty list stores nothing at all, which keeps the case of a missing setup apart from a
    // stored setup of zeros.
    if (!setup.isEmpty())
        pScene->SetDevSetup(m_pFixture->Mgr().FindDevByHostName(strHost), Setup(setup));
    CDialogDriver dlg(&Browse(pScene->GetVideoWalls().first()));
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(dlg.Choose("cbDevList", device));
    QCOMPARE(EnabledGroups(dlg), enabled);
    QList<int> listShown;
    for (const char* szBox : {"sbHShift", "sbVShift", "sbHScale", "sbVScale", "sbTearingDelay"})
        listShown << dlg.Get<QSpinBox>(szBox)->value();
    QCOMPARE(listShown, shown);
    const QString strDirections =
        QString(dlg.Get<QRadioButton>("rbHShiftleft")->isChecked() ? "left" : "right") + " " +
        (dlg.Get<QRadioButton>("rbVShiftUp")->isChecked() ? "up" : "down");
    QCOMPARE(strDirections, directions);
    // The text above is derived from the left button alone, so the right button is checked
    // separately to show that exactly one of the two is on.
    QCOMPARE(dlg.Get<QRadioButton>("rbHShiftRight")->isChecked(), strDirections.startsWith("right"));
}

// Scene "Hall" has walls Main and Side, scene "Other" a wall Front; the dialog edits Main.
void TestDlgVideoWall::nameRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("stored");
    // The wall being edited must not count as a clash with itself. Names have to be unique only
    // within one scene, and the comparison is case-sensitive: "side" is accepted beside "Side".
    QTest::newRow("its own name") << "Main" << QStringList() << "Main";
    QTest::newRow("a new name") << "Centre" << QStringList() << "Centre";
    QTest::newRow("the name of a wall of another scene") << "Front" << QStringList() << "Front";
    QTest::newRow("names differ in case") << "side" << QStringList() << "side";
    QTest::newRow("no name") << "" << QStringList{"Enter a video wall name."} << "Main";
    QTest::newRow("the name of another wall of the scene")
        << "Side" << QStringList{"Name 'Side' exists. Use another name."} << "Main";
}

void TestDlgVideoWall::nameRules()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QString, stored);
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2 / TA-2>RA-3 TA-2>RA-4",
                                   "s0,0,1x2 s1,0,1x2", {"Main", "Side"});
    BuildScene(*m_pFixture, "Other", ">RB-1 >RB-2", "s0,0,1x2", {"Front"});
    CHOIVideoWall* pMain = pScene->GetVideoWalls().first();
    CDialogDriver dlg(&Browse(pMain));
    // A message box holds up the click that opens it, so the watcher has to exist before OK is
    // clicked.
    CModalWatcher watcher;
    dlg.Type("edtName", typed);
    dlg.Click("btnOk");
    QCOMPARE(watcher.BoxTexts(), boxes);
    // A refused name leaves the dialog open and the wall unchanged; an accepted one closes it.
    QCOMPARE(m_pDialog->isVisible(), !boxes.isEmpty());
    QCOMPARE(pMain->m_strName, stored);
    auto* pField = dlg.Get<QLineEdit>("edtName");
    if (!boxes.isEmpty()) {
        QVERIFY(watcher.Shown().first().bHasParent);
        QCOMPARE(watcher.Shown().first().strTitle, QString());
        // After a refusal the cursor is back in the name field with its text selected, so typing
        // replaces it. For the empty name both texts compared below are empty.
        QCOMPARE(m_pDialog->focusWidget(), pField);
        QCOMPARE(pField->selectedText(), pField->text());
    } else {
        // Accepting only hides the dialog, so its tree can still be read and must show the stored
        // name.
        QCOMPARE(dlg.Get<QTreeWidget>("twVidwoWall")->currentItem()->text(0), "Video Wall [" + stored + "]");
    }
}

// Save stores the basic settings and the chosen member's whole setup, and keeps the dialog open; nothing is
// sent.
void TestDlgVideoWall::saveStoresWithoutSending()
{
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2", "s0,0,1x2", {"Main"});
    CHOIVideoWall* pWall = pScene->GetVideoWalls().first();
    CHOIDev* pRx = m_pFixture->Mgr().FindDevByHostName("RA-2");
    // Each stored value is 1 and each typed one differs, so a field that Save left out would show
    // up in the comparison below.
    pScene->SetDevSetup(pRx, Setup({1, 1, 1, 1, 1}));
    CDialogDriver dlg(&Browse(pWall));
    dlg.Type("edtName", "Centre");
    dlg.Type("sbOW", "1950");
    dlg.Type("sbOH", "1110");
    dlg.Type("sbVW", "1920");
    dlg.Type("sbVH", "1080");
    dlg.Click("rbMutliHost");
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(dlg.Choose("cbDevList", "[RX] RA-2"));
    dlg.Click("rbHShiftleft");
    dlg.Type("sbHShift", "5");
    dlg.Click("rbVShiftDown");
    dlg.Type("sbVShift", "3");
    dlg.Type("sbHScale", "12");
    dlg.Type("sbVScale", "7");
    dlg.Type("sbTearingDelay", "250");
    dlg.Click("btnSave");

    QVERIFY(m_pDialog->isVisible());
    QCOMPARE(pWall->m_strName, QString("Centre"));
    QCOMPARE(QList<int>({pWall->m_nOw, pWall->m_nOh, pWall->m_nVw, pWall->m_nVh}),
             QList<int>({1950, 1110, 1920, 1080}));
    QCOMPARE(HoiTest::SceneWallsText(*pScene), QString("m0,0,1x2"));
    // Left with 5 is stored as -5 and down with 3 as +3; the scales and the delay are stored as
    // typed.
    QCOMPARE(Values(pScene->GetDevSetup(pRx)), QList<int>({-5, 3, 12, 7, 250}));
    QCOMPARE(dlg.Get<QTreeWidget>("twVidwoWall")->currentItem()->text(0), QString("Video Wall [Centre]"));
    // Checked right after the click: an apply started by Save would leave the scene busy.
    QVERIFY(!pScene->IsBusy());
}

void TestDlgVideoWall::okWithoutWallDoesNothing()
{
    BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2", "s0,0,1x2", {"Main"});
    // The scene has a wall, but a null argument must not make the dialog choose it.
    CDialogDriver dlg(&Browse(nullptr));
    QVERIFY(!dlg.Get<QWidget>("tabWidget")->isEnabled());
    QCOMPARE(dlg.Get<QTreeWidget>("twVidwoWall")->currentItem(), nullptr);
    CModalWatcher watcher;
    dlg.Click("btnOk");
    dlg.Click("btnSave");
    dlg.Click("btnApplyBasic");
    QVERIFY(m_pDialog->isVisible());
    // Not even the message about a missing name appears, although no wall has given the field a
    // name.
    QCOMPARE(watcher.Shown().size(), 0);
}

// Creation mode on a template over the first row of a 2 x 2 scene: OK stores the basic settings in the
// template alone, and only when accepted.
void TestDlgVideoWall::creationMode_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    QTest::newRow("OK") << "ok" << true << "New";
    QTest::newRow("Cancel") << "cancel" << false << "";
    QTest::newRow("the scene is removed") << "remove" << false << "";
}

void TestDlgVideoWall::creationMode()
{
    QFETCH(QString, action);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2 / . .", QString(), {});
    // The template belongs to this test and not to the scene. It can live on the stack because
    // EditVideoWall returns only after the dialog has closed.
    CHOIVideoWall wall;
    wall.m_nRowCount = 1;
    wall.m_nColCount = 2;
    QStringList listVisible;
    // Starts as true, the wrong answer, so the test fails if the steps below never run. The title
    // and the list are empty for the same reason.
    bool bAdvancedEnabled = true;
    QString strTitle;
    CModalWatcher watcher;
    // EditVideoWall blocks, so the steps are handed over beforehand and run while the dialog is
    // open. What they see is copied into locals because the dialog cannot be inspected once the
    // call has returned.
    watcher.Then([&](QWidget* pDialog) {
        CDialogDriver dlg(pDialog);
        strTitle = pDialog->windowTitle();
        for (const char* szName :
             {"twVidwoWall", "btnApplyBasic", "btnSave", "chkShowOSD", "btnOk", "btnClose", "rbMutliHost"}) {
            if (dlg.Get<QWidget>(szName)->isVisible())
                listVisible << szName;
        }
        auto* pTabs = dlg.Get<QTabWidget>("tabWidget");
        bAdvancedEnabled = pTabs->isTabEnabled(pTabs->indexOf(dlg.Get<QWidget>("tabAdvanced")));
        dlg.Type("edtName", "New");
        dlg.Type("sbOW", "1950");
        dlg.Click("rbMutliHost");
        // In the "remove" case no button is clicked: the removal itself has to close the dialog as
        // not accepted, or the call below would not return.
        if (action == "ok")
            dlg.Click("btnOk");
        else if (action == "cancel")
            dlg.Click("btnClose");
        else
            m_pFixture->Mgr().RemoveSceneAt(0);
    });
    QCOMPARE(CDlgVideoVallProp::EditVideoWall(pScene, &wall), accepted);
    QCOMPARE(strTitle, QString("Video Wall Properites"));
    QCOMPARE(listVisible, QStringList({"btnOk", "btnClose", "rbMutliHost"}));
    QVERIFY(!bAdvancedEnabled);
    QCOMPARE(wall.m_strName, name);
    // Without acceptance the typed 1950 and the multi-host click leave no trace, and the template
    // keeps its defaults of 0 and single host.
    QCOMPARE(wall.m_nOw, accepted ? 1950 : 0);
    QCOMPARE(wall.m_nMode,
             int(accepted ? CHOIVideoWall::E_VWM_MULTI_HOST : CHOIVideoWall::E_VWM_SINGLE_HOST));
    // After "remove" pScene points to a scene that no longer exists, so it must not be used.
    if (action != "remove") {
        QVERIFY(pScene->GetVideoWalls().isEmpty());
        QVERIFY(pScene->GetDevSetups().isEmpty());
    }
}

// The dialog shows wall Main of scene Hall with RA-1 chosen when the change comes.
void TestDlgVideoWall::goneWhileOpen_data()
{
    QTest::addColumn<SceneChange>("change");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("shown"); // the wall is still shown
    QTest::addColumn<QStringList>("devices");

    const QStringList listTree{"Hall", "Hall/Video Wall [Main]", "Other", "Other/Video Wall [Front]"};
    QTest::newRow("the wall is split") << SceneChange([](CConsoleFixture&, CHOIScene* pScene) {
        pScene->RemoveVideoWall(pScene->GetVideoWalls().first());
    }) << QStringList{"Hall", "Other", "Other/Video Wall [Front]"}
                                       << false << QStringList();
    QTest::newRow("the scene is deleted")
        << SceneChange([](CConsoleFixture& fixture, CHOIScene*) { fixture.Mgr().RemoveSceneAt(0); })
        << QStringList{"Other", "Other/Video Wall [Front]"} << false << QStringList();
    // The rebuilt wall has the same name and place, so the tree reads as before, but it is a new
    // object. The dialog must not take it for the one it was editing, hence no wall is shown.
    QTest::newRow("a restore rebuilds the scene") << SceneChange([](CConsoleFixture&, CHOIScene* pScene) {
        pScene->SetSize(0, 0);
        pScene->SetSize(1, 2);
        HoiTest::AddSceneWalls(*pScene, "s0,0,1x2", "Main");
    }) << listTree << false << QStringList();
    // The wall survives without RA-1, so the dialog goes on showing it; only the device list
    // shrinks and the choice is cleared.
    QTest::newRow("the chosen device is removed") << SceneChange([](CConsoleFixture& fixture, CHOIScene*) {
        fixture.Mgr().RemoveDevice(fixture.Mgr().FindDevByHostName("RA-1"));
    }) << listTree << true << QStringList{"[TX] TA-1", "[RX] RA-2"};
    QTest::newRow("a device of another scene is removed")
        << SceneChange([](CConsoleFixture& fixture, CHOIScene*) {
               fixture.Mgr().RemoveDevice(fixture.Mgr().FindDevByHostName("RB-1"));
           })
        << listTree << true << QStringList{"[TX] TA-1", "[RX] RA-1", "[RX] RA-2"};
}

void TestDlgVideoWall::goneWhileOpen()
{
    QFETCH(SceneChange, change);
    QFETCH(QStringList, tree);
    QFETCH(bool, shown);
    QFETCH(QStringList, devices);
    CHOIScene* pScene = BuildScene(*m_pFixture, "Hall", "TA-1>RA-1 TA-1>RA-2", "s0,0,1x2", {"Main"});
    BuildScene(*m_pFixture, "Other", ">RB-1 >RB-2", "s0,0,1x2", {"Front"});
    // Used only to open the dialog. Some changes destroy this wall, so the pointer must not be
    // read after the change.
    CHOIVideoWall* pMain = pScene->GetVideoWalls().first();
    CDialogDriver dlg(&Browse(pMain));
    dlg.Get<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(dlg.Choose("cbDevList", "[RX] RA-1"));
    // The checks follow without waiting for events, so the dialog has to bring itself up to date
    // during the change.
    change(*m_pFixture, pScene);

    QCOMPARE(CDialogDriver::TreeTexts(dlg.Get<QTreeWidget>("twVidwoWall")), tree);
    QCOMPARE(dlg.Get<QWidget>("tabWidget")->isEnabled(), shown);
    QCOMPARE(CDialogDriver::ComboTexts(dlg.Get<QWidget>("cbDevList")), devices);
    if (shown) {
        // RA-1 stands second, after the TX, hence index 1. If it is gone nothing is chosen:
        // settings meant for it must not move on to a neighbour in the list.
        QCOMPARE(dlg.Get<QComboBox>("cbDevList")->currentIndex(), devices.contains("[RX] RA-1") ? 1 : -1);
        return;
    }
    QCOMPARE(EnabledGroups(dlg), QStringList());
    // Nothing is left to store into.
    CModalWatcher watcher;
    dlg.Click("btnOk");
    dlg.Click("btnSave");
    QVERIFY(m_pDialog->isVisible());
    QCOMPARE(watcher.Shown().size(), 0);
}

// The class is declared in a .cpp file, so the code moc generates for it has to be included here,
// after the class.
HOI_TEST_MAIN(TestDlgVideoWall)
#include "tst_dlgvideowall.moc"
