// The main window with the real manager, catalogue and project files; nothing here reaches the network
// (applies that reach devices are tested in tst_consolesandbox).
#include "consolefixture.h"
#include "devinfowidget.h"
#include "dialoghooks.h"
#include "framedevlist.h"
#include "hoidev/hoiscene.h"
#include "hoidev/projectbackups.h"
#include "hoidev/projectfile.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/hoiglobal.h"
#include "hoiwidget/tablegraphicsview.h"
#include "logwidget.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "testmain.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QString kTx = "ZTX100-0a0000000001";
const QString kRx = "ZRX200-0a0000000002";

// Products without infrared, serial and CEC; the second catalogue gives the decoder CEC.
const QByteArray kPlainCatalogue = R"(<hoiprod>
    <product id="ZTX100" name="Zorvik TX-100" type="tx"/>
    <product id="ZRX200" name="Zorvik RX-200" type="rx" tx="ZTX100"/>
</hoiprod>)";
const QByteArray kCecCatalogue = R"(<hoiprod>
    <product id="ZTX100" name="Zorvik TX-100" type="tx"/>
    <product id="ZRX200" name="Zorvik RX-200" type="rx" tx="ZTX100" cec_enable="true"/>
</hoiprod>)";

// A schedule that never runs.
T_Schedule IdleSchedule(CHOIScene* pScene)
{
    T_Schedule schedule;
    schedule.nType = E_SCHT_ONCE;
    schedule.activited = false;
    schedule.pScene = pScene;
    return schedule;
}

QByteArray ProjectWithUnknownProduct()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<hoi ver="1.0" custom_multicast_ip="0">
    <devices>
        <item name="Camera" ir_dev="" comm_type="E_CT_TELNET" ip_mode="E_IM_AUTOIP" ethaddr="" hostname_id=""
              hostname="ZTX100-0a0000000009" ipaddr="10.77.1.9" netmask="" serial="" multicast_ip="" ch_select=""
              scene="" sinkinfo="" vi="" ai="" vo="" fvo=""/>
        <item name="Odd" ir_dev="" comm_type="E_CT_TELNET" ip_mode="E_IM_AUTOIP" ethaddr="" hostname_id=""
              hostname="QQ100-0a0000000008" ipaddr="10.77.1.8" netmask="" serial="" multicast_ip="" ch_select=""
              scene="" sinkinfo="" vi="" ai="" vo="" fvo=""/>
    </devices>
    <scenes>
        <item name="Imported" auto_apply="0" row_count="1" col_count="1">
            <devices>
                <item pos_row="0" pos_col="0" tx="QQ100-0a0000000008|ZTX100-0a0000000009|"/>
            </devices>
            <video_walls/>
            <dev_setup/>
        </item>
    </scenes>
    <schedules/>
</hoi>
)";
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void fitToWindow();
    void layoutKeptAcrossRuns();
    void emptyStartShowsTheHint();
    void title_data();
    void title();
    void deviceActions_data();
    void deviceActions();
    void unknownDeviceDisablesTheSceneGroup_data();
    void unknownDeviceDisablesTheSceneGroup();
    void importRefusedFileKeepsTheConfiguration_data();
    void importRefusedFileKeepsTheConfiguration();
    void importSkipsUnknownProducts();
    void importKeepsWhatItReplaces();
    void exportWritesTheConfiguration();
    void fileShortcuts();
    void closeAsksWhileSchedulesExist_data();
    void closeAsksWhileSchedulesExist();
    void deleteSceneAsks_data();
    void deleteSceneAsks();
    void withoutScenesTheButtonsDoNothing();
    void failureBoxOnlyForManualApply();
    void statusDisplay_data();
    void statusDisplay();
    void activeScenesMarked();
    void autoApplyFollowsTheScene();
    void panels();
    void gridAsksForItsDialogs_data();
    void gridAsksForItsDialogs();
    void nothingClipped();

private:
    static QStringList VisibleToolBar(MainWindow& window);
    template <typename T> static T* Child(MainWindow& window, const QString& strName)
    {
        return window.findChild<T*>(strName);
    }
    static QAction* Action(MainWindow& window, const QString& strName)
    {
        return Child<QAction>(window, strName);
    }
    static QImage Image(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
    static QImage Image(const QPixmap& pixmap) { return pixmap.toImage(); }
};

QStringList TestMainWindow::VisibleToolBar(MainWindow& window)
{
    QStringList listEntries;
    for (const QAction* pAction : Child<QToolBar>(window, "mainToolBar")->actions()) {
        if (pAction->isVisible())
            listEntries << (pAction->isSeparator() ? QString("-") : pAction->text());
    }
    return listEntries;
}

void TestMainWindow::title_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("strTitle");
    QTest::newRow("no key") << QByteArray("telnet_user=root\n") << "REVA diva RA Zevuror V2.5.4";
    QTest::newRow("true") << QByteArray("appendver=true\n") << "REVA diva RA Zevuror V2.5.4";
    QTest::newRow("false") << QByteArray("appendver=false\n") << "REVA diva RA Zevuror";
    QTest::newRow("zero") << QByteArray("appendver=0\n") << "REVA diva RA Zevuror";
}

void TestMainWindow::title()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, strTitle);
    CConsoleFixture fixture;
    QCOMPARE(MainWindow::ComposeTitle(CAppSettings(fixture.WriteFile("app.ini", ini))), strTitle);
    // The window takes the settings beside the program, which append the version.
    MainWindow window;
    QCOMPARE(window.windowTitle(), QString("REVA diva RA Zevuror V2.5.4"));
}

void TestMainWindow::deviceActions_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QStringList>("listToolBar");
    QTest::newRow("infrared, serial and CEC")
        << QByteArray() << QStringList{"Import",   "Export", "-",           "IR",  "Serial", "CEC", "-",
                                       "Schedule", "-",      "Information", "Log", "-",      "Help"};
    QTest::newRow("CEC only") << kCecCatalogue
                              << QStringList{"Import", "Export",      "-",   "CEC", "-",   "Schedule",
                                             "-",      "Information", "Log", "-",   "Help"};
    QTest::newRow("none") << kPlainCatalogue << QStringList{"Import",      "Export", "-", "Schedule", "-",
                                                            "Information", "Log",    "-", "Help"};
}

void TestMainWindow::deviceActions()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QStringList, listToolBar);
    CConsoleFixture fixture(catalogue);
    QVERIFY(fixture.IsValid());
    MainWindow window;
    QCOMPARE(VisibleToolBar(window), listToolBar);
    for (const char* szName : {"actionIrControl", "actionSerial", "actionCECControl"}) {
        QAction* pAction = Action(window, szName);
        QCOMPARE(pAction->isEnabled(), pAction->isVisible());
    }
}

void TestMainWindow::unknownDeviceDisablesTheSceneGroup_data()
{
    QTest::addColumn<bool>("bUnknown");
    QTest::newRow("known devices") << false;
    QTest::newRow("a device of unknown type") << true;
}

void TestMainWindow::unknownDeviceDisablesTheSceneGroup()
{
    QFETCH(bool, bUnknown);
    CConsoleFixture fixture;
    fixture.AddDev(kTx, "10.77.1.1");
    if (bUnknown)
        fixture.AddDev("XX-1", "10.77.1.2");
    MainWindow window;
    QCOMPARE(Child<QGroupBox>(window, "gbScene")->isEnabled(), !bUnknown);
    for (const char* szName : {"actionIrControl", "actionSerial", "actionCECControl"})
        QCOMPARE(Action(window, szName)->isEnabled(), !bUnknown);
    QVERIFY(Action(window, "actionImport")->isEnabled());
    QVERIFY(Child<QGroupBox>(window, "gbDevice")->isEnabled());
}

void TestMainWindow::importRefusedFileKeepsTheConfiguration_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("another root element") << QByteArray("<?xml version=\"1.0\"?>\n<config ver=\"1.0\"/>\n");
    QTest::newRow("not XML") << QByteArray("\x01\x02 garbage <<<");
    QTest::newRow("empty") << QByteArray();
}

void TestMainWindow::importRefusedFileKeepsTheConfiguration()
{
    QFETCH(QByteArray, content);
    CConsoleFixture fixture;
    CHOIDev* pTx = fixture.AddDev(kTx, "10.77.1.1");
    CHOIDev* pRx = fixture.AddDev(kRx, "10.77.1.2");
    CHOIScene* pScene = fixture.AddScene("Keep", 1, 1);
    QVERIFY(pScene->RestoreCell(0, 0, {pTx}, pRx));
    QCOMPARE(fixture.Mgr().AddSchedule(IdleSchedule(pScene)), 0);
    MainWindow window;
    window.show();

    CModalWatcher watcher;
    watcher.Then(CModalWatcher::ChooseFile(fixture.WriteFile("bad.hoi", content)));
    Action(window, "actionImport")->trigger();
    QCOMPARE(watcher.BoxTexts(), QStringList({"Failed to import."}));
    QVERIFY(watcher.Shown().last().bHasParent);
    QCOMPARE(fixture.Mgr().DevCount(), 2);
    QCOMPARE(fixture.Mgr().DevAt(0), pTx);
    QCOMPARE(fixture.Mgr().SceneAt(0), pScene);
    QCOMPARE(pScene->GetCell(0, 0).pRx, pRx);
    QCOMPARE(fixture.Mgr().Schedules().GetSchedules().size(), 1);
    QCOMPARE(Child<QTreeWidget>(window, "twDevices")->topLevelItemCount(), 2);
    QCOMPARE(Child<QComboBox>(window, "cbScenes")->currentText(), QString("Keep"));
}

void TestMainWindow::importSkipsUnknownProducts()
{
    CConsoleFixture fixture;
    fixture.AddDev(kTx, "10.77.1.1");
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::ChooseFile(fixture.WriteFile("project.hoi", ProjectWithUnknownProduct())));
    Action(window, "actionImport")->trigger();
    QCOMPARE(watcher.Shown().first().strClass, QString("QFileDialog"));
    QCOMPARE(watcher.Shown().first().strTitle, QString("Import"));
    QCOMPARE(watcher.BoxTexts(), QStringList({"Imported successfully."}));
    QVERIFY(watcher.Shown().last().bHasParent);

    QCOMPARE(fixture.Mgr().DevCount(), 1);
    CHOIDev* pCamera = fixture.Mgr().DevAt(0);
    QCOMPARE(pCamera->GetHostName(), QString("ZTX100-0a0000000009"));
    QTreeWidget* pTree = Child<QTreeWidget>(window, "twDevices");
    QCOMPARE(pTree->topLevelItemCount(), 1);
    QCOMPARE(CFrameDevList::DevOfItem(pTree->topLevelItem(0)), pCamera);
    QCOMPARE(Child<QComboBox>(window, "cbScenes")->count(), 1);
    QCOMPARE(Child<QComboBox>(window, "cbScenes")->currentText(), QString("Imported"));
    QCOMPARE(fixture.Mgr().SceneAt(0)->GetCell(0, 0).listTx, QList<CHOIDev*>({pCamera}));
    QVERIFY(Child<QGroupBox>(window, "gbScene")->isEnabled());
    QVERIFY(Action(window, "actionIrControl")->isEnabled());
    QCOMPARE(fixture.Mgr().GetLastImportPath(), fixture.FilePath("project.hoi"));
}

// Kept at once, though nothing is saved: the home folder has no project file to save over yet.
void TestMainWindow::importKeepsWhatItReplaces()
{
    HoiTest::CTempHome home;
    CConsoleFixture fixture;
    fixture.AddDev(kTx, "10.77.1.1", "Replaced");
    const QByteArray replaced = CProjectWriter(fixture.Mgr()).Document();
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::ChooseFile(fixture.WriteFile("in.hoi", ProjectWithUnknownProduct())));
    Action(window, "actionImport")->trigger();
    QCOMPARE(watcher.BoxTexts(), QStringList({"Imported successfully."}));
    const QVector<CProjectBackups::T_Backup> vecBackups =
        CProjectBackups(CProjectBackups::DefaultPath()).List();
    QCOMPARE(vecBackups.size(), 1);
    QFile backup(vecBackups.first().strPath);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), replaced);
    QVERIFY(replaced.contains("name=\"Replaced\""));
}

void TestMainWindow::exportWritesTheConfiguration()
{
    CConsoleFixture fixture;
    fixture.AddDev(kTx, "10.77.1.1", "Camera");
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    const QString strPath = fixture.FilePath("exported.hoi");
    watcher.Then(CModalWatcher::ChooseFile(strPath));
    Action(window, "actionExport")->trigger();
    QCOMPARE(watcher.Shown().first().strTitle, QString("Export"));
    QCOMPARE(watcher.BoxTexts(), QStringList({"Exported successfully."}));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.contains("<hoi ver=\"1.0\""));
    QVERIFY(content.contains("hostname=\"" + kTx.toUtf8() + "\""));
}

void TestMainWindow::fileShortcuts()
{
    CConsoleFixture fixture;
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    for (QKeySequence::StandardKey key : {QKeySequence::Open, QKeySequence::Save}) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keySequence(&window, QKeySequence(key));
    }
    QCOMPARE(watcher.Shown().size(), 2);
    QCOMPARE(watcher.Shown().at(0).strTitle, QString("Import"));
    QCOMPARE(watcher.Shown().at(1).strTitle, QString("Export"));
    QCOMPARE(fixture.Mgr().DevCount(), 0);
}

void TestMainWindow::closeAsksWhileSchedulesExist_data()
{
    QTest::addColumn<bool>("bSchedule");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("bClosed");
    QTest::newRow("no schedule") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("schedule, no") << true << int(QMessageBox::No) << false;
    QTest::newRow("schedule, yes") << true << int(QMessageBox::Yes) << true;
}

void TestMainWindow::closeAsksWhileSchedulesExist()
{
    QFETCH(bool, bSchedule);
    QFETCH(int, answer);
    QFETCH(bool, bClosed);
    CConsoleFixture fixture;
    if (bSchedule) {
        QCOMPARE(fixture.Mgr().AddSchedule(IdleSchedule(fixture.AddScene("Night"))), 0);
    }
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Press(QMessageBox::StandardButton(answer)));
    window.close();
    QCOMPARE(watcher.BoxTexts(),
             bSchedule ? QStringList({"The schedule will not execute when program exit, sure to exit?"})
                       : QStringList());
    QCOMPARE(window.isVisible(), !bClosed);
}

void TestMainWindow::deleteSceneAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no") << int(QMessageBox::No);
    QTest::newRow("yes") << int(QMessageBox::Yes);
}

void TestMainWindow::deleteSceneAsks()
{
    QFETCH(int, answer);
    CConsoleFixture fixture;
    const QPointer<CHOIScene> pFirst = fixture.AddScene("First");
    CHOIScene* pSecond = fixture.AddScene("Second");
    MainWindow window;
    window.show();
    QComboBox* pCombo = Child<QComboBox>(window, "cbScenes");
    QCOMPARE(pCombo->currentText(), QString("First"));
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Press(QMessageBox::StandardButton(answer)));
    QTest::mouseClick(Child<QPushButton>(window, "btnRemoveScene"), Qt::LeftButton);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Are you sure you want to delete 'First'?"}));
    if (answer == QMessageBox::No) {
        QCOMPARE(fixture.Mgr().SceneCount(), 2);
        QCOMPARE(pCombo->count(), 2);
        return;
    }
    QVERIFY(pFirst.isNull());
    QCOMPARE(fixture.Mgr().SceneCount(), 1);
    QCOMPARE(fixture.Mgr().SceneAt(0), pSecond);
    QCOMPARE(pCombo->count(), 1);
    QCOMPARE(pCombo->currentText(), QString("Second"));
}

void TestMainWindow::withoutScenesTheButtonsDoNothing()
{
    CConsoleFixture fixture;
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    for (const char* szButton : {"btnModifyScene", "btnRemoveScene", "btnApplyScene"})
        QTest::mouseClick(Child<QPushButton>(window, szButton), Qt::LeftButton);
    QVERIFY(watcher.Shown().isEmpty());
    QVERIFY(window.centralWidget()->isEnabled());
    QVERIFY(Child<QProgressBar>(window, "progressBar")->isHidden());
}

void TestMainWindow::failureBoxOnlyForManualApply()
{
    CConsoleFixture fixture;
    // Scenes without devices fail at once: nothing to send.
    fixture.AddScene("Manual");
    CHOIScene* pScheduled = fixture.AddScene("Scheduled");
    MainWindow window;
    window.show();
    CModalWatcher watcher;
    QTest::mouseClick(Child<QPushButton>(window, "btnApplyScene"), Qt::LeftButton);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Failed to apply."}));
    QVERIFY(!watcher.Shown().first().bHasParent);
    QCOMPARE(Child<QLabel>(window, "lbSceneStatus")->text(), QString("Failed to apply"));
    QVERIFY(window.centralWidget()->isEnabled());
    QVERIFY(Action(window, "actionImport")->isEnabled());

    // The schedule checker shows its scene and applies it: the failure shows only in the status.
    watcher.Clear();
    T_Schedule schedule;
    schedule.nType = E_SCHT_DAILY;
    schedule.execTime = {8, 0, 0};
    schedule.pScene = pScheduled;
    QCOMPARE(fixture.Mgr().AddSchedule(schedule), 0);
    QSignalSpy statuses(&fixture.Mgr(), &CHOIDevMgr::OnSceneStatusChange);
    fixture.Mgr().Schedules().SetClock([] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0, 20)); });
    fixture.Mgr().Schedules().SetInterval(10);
    QVERIFY(statuses.wait(HoiTest::kMediumMs));
    QCOMPARE(Child<QComboBox>(window, "cbScenes")->currentText(), QString("Scheduled"));
    QCOMPARE(Child<QLabel>(window, "lbSceneStatus")->text(), QString("Failed to apply"));
    QVERIFY(watcher.Shown().isEmpty());
    QVERIFY(window.centralWidget()->isEnabled());
}

void TestMainWindow::statusDisplay_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strIcon");
    QTest::newRow("edit") << int(E_SS_EDIT) << "Edit"
                          << ":/images/matrix_edit.ico";
    QTest::newRow("updated") << int(E_SS_UPDATED) << "Updated"
                             << ":/images/matrix_updated.ico";
    QTest::newRow("applied") << int(E_SS_APPLIED) << "Applied successfully"
                             << ":/images/matrix_apply_ok.ico";
    QTest::newRow("failed") << int(E_SS_FAILED) << "Failed to apply"
                            << ":/images/matrix_apply_err.ico";
}

void TestMainWindow::statusDisplay()
{
    QFETCH(int, status);
    QFETCH(QString, strText);
    QFETCH(QString, strIcon);
    CConsoleFixture fixture;
    fixture.AddScene("First");
    fixture.AddScene("Second")->SetStatus(E_SceneStatus(status));
    MainWindow window;
    window.show();
    QComboBox* pCombo = Child<QComboBox>(window, "cbScenes");
    pCombo->setCurrentIndex(1);
    QCOMPARE(Child<QLabel>(window, "lbSceneStatus")->text(), strText);
    const QImage expected = Image(QIcon(strIcon));
    QCOMPARE(Image(Child<QLabel>(window, "lbSceneStatusIcon")->pixmap(Qt::ReturnByValue)), expected);
    QCOMPARE(Image(pCombo->itemIcon(1)), expected);
}

// The scene list marks the scenes the installation shows, as the routing model says.
void TestMainWindow::activeScenesMarked()
{
    CConsoleFixture fixture;
    CHOIDev* pTx = fixture.AddDev(kTx, "10.77.1.1", "Camera");
    CHOIDev* pRx = fixture.AddDev(kRx, "10.77.1.2", "Screen");
    CHOIScene* pScene = fixture.AddScene("Lobby");
    pScene->SetSize(1, 1);
    QVERIFY(pScene->RestoreCell(0, 0, {pTx}, pRx));
    fixture.AddScene("Other");
    MainWindow window;
    window.show();
    QComboBox* pCombo = Child<QComboBox>(window, "cbScenes");
    QCOMPARE(pCombo->itemText(0), QString("Lobby"));
    T_Route route;
    route.eSource = T_Route::E_RS_REPORTED;
    route.pTx = pTx;
    route.nInput = 1;
    fixture.Mgr().Routing().SetRoute(pRx, route);
    QCOMPARE(pCombo->itemText(0), QString("Lobby (active)"));
    QCOMPARE(pCombo->itemText(1), QString("Other"));
    fixture.Mgr().Routing().SetRoute(pRx, T_Route());
    QCOMPARE(pCombo->itemText(0), QString("Lobby"));
}

void TestMainWindow::autoApplyFollowsTheScene()
{
    CConsoleFixture fixture;
    fixture.AddScene("Auto")->SetAutoApply(true);
    CHOIScene* pManual = fixture.AddScene("Manual");
    MainWindow window;
    window.show();
    QCheckBox* pCheck = Child<QCheckBox>(window, "cbAutoApply");
    QVERIFY(pCheck->isChecked());
    Child<QComboBox>(window, "cbScenes")->setCurrentIndex(1);
    QVERIFY(!pCheck->isChecked());
    QTest::mouseClick(pCheck, Qt::LeftButton);
    QVERIFY(pManual->IsAutoApply());
    QVERIFY(fixture.Mgr().SceneAt(0)->IsAutoApply());
}

void TestMainWindow::panels()
{
    CConsoleFixture fixture;
    CHOIDev* pTx = fixture.AddDev(kTx, "10.77.1.1", "Camera");
    MainWindow window;
    window.show();
    auto* pLog = window.findChild<CLogWidget*>();
    auto* pInfo = window.findChild<CDevinfoWidget*>();
    QVERIFY(pLog->isHidden() && pInfo->isHidden());
    Action(window, "actionViewLog")->trigger();
    Action(window, "actionDevInfo")->trigger();
    QVERIFY(pLog->isVisible() && pInfo->isVisible());
    QCOMPARE(window.dockWidgetArea(pLog), Qt::BottomDockWidgetArea);
    QCOMPARE(window.dockWidgetArea(pInfo), Qt::BottomDockWidgetArea);
    QVERIFY(pInfo->geometry().right() < pLog->geometry().left());

    // The information panel shows the list's current device, and shows it again when it is renamed.
    QTreeWidget* pTree = Child<QTreeWidget>(window, "twDevices");
    pTree->setCurrentItem(pTree->topLevelItem(0));
    QCOMPARE(pInfo->GetCurDev(), pTx);
    pTx->SetAlias("Stage");
    QVERIFY(pInfo->findChild<QTextEdit*>("textEdit")->toPlainText().startsWith("Alias: Stage\n"));

    pLog->close();
    QVERIFY(!Action(window, "actionViewLog")->isChecked());
    QVERIFY(Action(window, "actionDevInfo")->isChecked());
}

void TestMainWindow::gridAsksForItsDialogs_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("infrared") << "ir"
                              << "CDlgIrCtrl";
    QTest::newRow("serial") << "serial"
                            << "CDlgSerialMsg";
    QTest::newRow("CEC") << "cec"
                         << "CDlgCECCtrl";
    QTest::newRow("wall edit") << "wall edit"
                               << "CDlgVideoVallProp";
    QTest::newRow("wall browse") << "wall browse"
                                 << "CDlgVideoVallProp";
}

// The grid only asks for its dialogs; the window opens the one asked for, and a wall editor closed
// without OK tells the grid so.
void TestMainWindow::gridAsksForItsDialogs()
{
    QFETCH(QString, wanted);
    QFETCH(QString, dialog);
    CConsoleFixture fixture;
    CHOIDev* pRx = fixture.AddDev(kRx, "10.77.1.2", "Screen");
    CHOIScene* pScene = fixture.AddScene("Hall");
    MainWindow window;
    window.show();
    auto* pView = window.findChild<CTableGraphicsView*>("tbwScene");
    QVERIFY(pView);
    CModalWatcher watcher;
    CHOIVideoWall wall;
    bool bAccepted = true;
    if (wanted == "ir")
        emit pView->OnIrCtrlWanted(pScene, pRx);
    else if (wanted == "serial")
        emit pView->OnSerialMsgWanted(pScene, pRx);
    else if (wanted == "cec")
        emit pView->OnCecCtrlWanted(pScene, pRx);
    else if (wanted == "wall edit")
        emit pView->OnVideoWallEditWanted(pScene, &wall, &bAccepted);
    else
        emit pView->OnVideoWallBrowseWanted(&wall);
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.Shown().isEmpty(), HoiTest::kShortMs);
    QCOMPARE(watcher.Shown().first().strClass, dialog);
    QCOMPARE(bAccepted, wanted != "wall edit");
    DialogHooks::DestroySharedDialogs();
}

void TestMainWindow::nothingClipped()
{
    CConsoleFixture fixture;
    fixture.AddScene("Lobby");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ClippedWidgets(&window), QStringList());
}

// Control+0 scales a grid larger than the view down until all of it shows, and back to full size.
void TestMainWindow::fitToWindow()
{
    CConsoleFixture fixture;
    fixture.AddScene("Stadium", 16, 16);
    CHOIScene* pSmall = fixture.AddScene("Small", 1, 1);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* pView = window.findChild<CTableGraphicsView*>("tbwScene");
    const auto fnGridShown = [pView] {
        return pView->viewport()->rect().contains(
            pView->mapFromScene(pView->scene()->sceneRect()).boundingRect());
    };
    QVERIFY(!fnGridShown());
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(pView->FitAction()->isChecked());
    QVERIFY(fnGridShown());
    QVERIFY(pView->transform().m11() < 1.0);
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(pView->transform().m11(), 1.0);

    auto* pCombo = window.findChild<QComboBox*>("cbScenes");
    pCombo->setCurrentIndex(1);
    QCOMPARE(pView->GetScene(), pSmall);
    QVERIFY(fnGridShown());
    QVERIFY(pView->itemAt(pView->mapFromScene(pView->scene()->sceneRect().center())));

    // A grid that fits anyway keeps its tiles at full size, and shows them.
    pCombo->setCurrentIndex(0);
    pView->FitAction()->setChecked(true);
    pCombo->setCurrentIndex(1);
    QCOMPARE(pView->transform().m11(), 1.0);
    QVERIFY(fnGridShown());
    QVERIFY(pView->itemAt(pView->mapFromScene(pView->scene()->sceneRect().center())));
}

void TestMainWindow::emptyStartShowsTheHint()
{
    CConsoleFixture fixture;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.findChild<QWidget*>("widget")->isVisible());
    const QImage empty = window.findChild<CTableGraphicsView*>("tbwScene")->viewport()->grab().toImage();
    fixture.AddScene("Lobby");
    QMetaObject::invokeMethod(&window, "slotRefreshSceneComoboBox");
    QVERIFY(window.findChild<QWidget*>("widget")->isVisible());
    QVERIFY(window.findChild<CTableGraphicsView*>("tbwScene")->viewport()->grab().toImage() != empty);
}

// Size, splitter and panels come back as the last window left them, from a file of the data folder.
void TestMainWindow::layoutKeptAcrossRuns()
{
    CConsoleFixture fixture;
    QList<int> listShares;
    QSize size;
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        size = window.size() + QSize(40, 80);
        window.resize(size);
        window.findChild<QAction*>("actionViewLog")->trigger();
        auto* pSplitter = window.findChild<QSplitter*>("splitter");
        pSplitter->setSizes({pSplitter->sizes().value(0) + 20, pSplitter->sizes().value(1) - 20});
        listShares = pSplitter->sizes();
    }
    QVERIFY(QFile::exists(GetWindowStateFilePath()));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), size);
    QVERIFY(window.findChild<CLogWidget*>()->isVisible());
    QVERIFY(window.findChild<QAction*>("actionViewLog")->isChecked());
    QVERIFY(!window.findChild<CDevinfoWidget*>()->isVisible());
    QCOMPARE(window.findChild<QSplitter*>("splitter")->sizes(), listShares);
}

HOI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
