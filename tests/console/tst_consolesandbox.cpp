// The main window and its device list against the simulated demo installation, inside the sandbox: a
// search with Restore, online changes, device operations from the list's menu, and applies with their
// busy state and failure box. Each case runs its own simulator.
#include "consolefixture.h"
#include "framedevlist.h"
#include "hoidev/hoiscene.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "simfixture.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kTx1 = "ZTX100-0a1b2c000001";
const QString kRx200 = "ZRX200-0a1b2c000011";
const QString kRx150 = "ZRX150-0a1b2c000014";
constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 2000;
} // namespace

class TestConsoleSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void searchWithRestore();
    void onlineChangesRefreshTheList();
    void osdReachesOnlyDevicesWithOsd();
    void updateShowsTheNewAliasInOrder();
    void applyIsBusyUntilTheCurrentSceneReports();
    void failedManualApplyShowsTheBox();
    void checkShowsAndReappliesDrift();
    void layoutStaysPutThroughSearchApplyAndFailure();
    void outsideOperationsReportInTheStatusBar();

private:
    void Search(bool bRestore);
    QTreeWidget* Tree() const { return m_pWindow->findChild<QTreeWidget*>("twDevices"); }
    QTreeWidgetItem* ItemOf(const QString& strHost) const;
    bool SetFaults(const QString& strHost, const QJsonObject& faults);
    bool IsBusy() const { return !m_pWindow->centralWidget()->isEnabled(); }
    // The window's size, the splitter's shares and where the scene row's widgets are, once laid out.
    QStringList Layout(const QStringList& listRow) const;

    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CConsoleFixture> m_pFixture;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CModalWatcher> m_pWatcher;
};

void TestConsoleSandbox::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestConsoleSandbox::init()
{
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), CSandboxEnv::Config(), {}, &strError),
             qPrintable(strError));
    m_pFixture = std::make_unique<CConsoleFixture>();
    m_pFixture->SetTimeoutsMs(kRetryMs, kReplyTimeoutMs);
    QVERIFY(m_pFixture->IsValid());
    m_pWatcher = std::make_unique<CModalWatcher>();
    m_pWindow = std::make_unique<MainWindow>();
    m_pWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pWindow.get()));
}

void TestConsoleSandbox::cleanup()
{
    m_pWindow.reset();
    m_pWatcher.reset();
    m_pFixture.reset();
    m_pSim->Stop();
    m_pSim.reset();
}

void TestConsoleSandbox::Search(bool bRestore)
{
    m_pWindow->findChild<QCheckBox*>("ckbRestoreScene")->setChecked(bRestore);
    m_pWatcher->Then(CModalWatcher::Press(QMessageBox::Ok));
    m_pWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pWindow.get()));
    QSignalSpy starts(&m_pFixture->Mgr(), &CHOIDevMgr::OnSearchStart);
    QSignalSpy stops(&m_pFixture->Mgr(), &CHOIDevMgr::OnSearchStop);
    // The shortcut clicks the Search button (after the button's short press animation).
    QTest::keyClick(m_pWindow.get(), Qt::Key_F5);
    QVERIFY(starts.wait(kMediumMs));
    // The window is busy and shows its progress.
    QVERIFY(IsBusy());
    QVERIFY(m_pWindow->findChild<QProgressBar*>("progressBar")->isVisible());
    QVERIFY(stops.wait(kLongMs));
    QTRY_COMPARE_WITH_TIMEOUT(m_pWatcher->BoxTexts().size(), 1, kMediumMs);
}

QTreeWidgetItem* TestConsoleSandbox::ItemOf(const QString& strHost) const
{
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
        if (CFrameDevList::DevOfItem(Tree()->topLevelItem(i))->GetHostName() == strHost)
            return Tree()->topLevelItem(i);
    }
    return nullptr;
}

bool TestConsoleSandbox::SetFaults(const QString& strHost, const QJsonObject& faults)
{
    return m_pSim->Control({{"cmd", "faults"}, {"host", strHost}, {"set", faults}}).value("ok").toBool();
}

void TestConsoleSandbox::searchWithRestore()
{
    Search(true);
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    QVERIFY(mgr.DevCount() > 10);
    QCOMPARE(m_pWatcher->BoxTexts(),
             QStringList({QString("The search is complete. %1 devices found.").arg(mgr.DevCount())}));
    QCOMPARE(Tree()->topLevelItemCount(), mgr.DevCount());
    const QImage online = QIcon(":/images/online.png").pixmap(16, 16).toImage();
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        QCOMPARE(Tree()->topLevelItem(i)->icon(0).pixmap(16, 16).toImage(), online);
    // The aliases the devices reported.
    QCOMPARE(ItemOf(kTx1)->text(0), QString("Camera 1"));

    auto* pCombo = m_pWindow->findChild<QComboBox*>("cbScenes");
    QCOMPARE(pCombo->count(), 2);
    // The devices show the scenes they were rebuilt from.
    QCOMPARE(pCombo->itemText(0), QString("Lobby (active)"));
    QCOMPARE(pCombo->itemText(1), QString("Wall (active)"));
    QCOMPARE(pCombo->currentText(), QString("Lobby (active)"));
    QCOMPARE(m_pWindow->findChild<QLabel*>("lbSceneStatus")->text(), QString("Updated"));
    QCOMPARE(pCombo->itemIcon(1).pixmap(16, 16).toImage(),
             QIcon(":/images/matrix_updated.ico").pixmap(16, 16).toImage());
    QVERIFY(!IsBusy());
    QVERIFY(m_pWindow->findChild<QProgressBar*>("progressBar")->isHidden());
}

void TestConsoleSandbox::onlineChangesRefreshTheList()
{
    Search(false);
    const QImage online = QIcon(":/images/online.png").pixmap(16, 16).toImage();
    const QImage offline = QIcon(":/images/offline.png").pixmap(16, 16).toImage();
    QVERIFY(ItemOf(kRx200));
    QCOMPARE(ItemOf(kRx200)->icon(0).pixmap(16, 16).toImage(), online);
    QVERIFY(SetFaults(kRx200, {{"offline", true}}));
    // A check runs three probe rounds, a second apart; a shorter repeat would restart it before it ends.
    m_pFixture->Mgr().SetOnlineCheckIntervalsMs(10, CHOIDevMgr::kOnlineCheckMs);
    m_pFixture->Mgr().StartOnlineCheck();
    QTRY_COMPARE_WITH_TIMEOUT(ItemOf(kRx200)->icon(0).pixmap(16, 16).toImage(), offline, kLongMs);
    QCOMPARE(ItemOf(kTx1)->icon(0).pixmap(16, 16).toImage(), online);
    QVERIFY(SetFaults(kRx200, {{"offline", QJsonValue()}}));
    QTRY_COMPARE_WITH_TIMEOUT(ItemOf(kRx200)->icon(0).pixmap(16, 16).toImage(), online, kLongMs);
    // The online check is silent: no box, no busy window.
    QCOMPARE(m_pWatcher->BoxTexts().size(), 1);
    QVERIFY(!IsBusy());
}

void TestConsoleSandbox::osdReachesOnlyDevicesWithOsd()
{
    Search(false);
    Tree()->clearSelection();
    for (const QString& strHost : {kTx1, kRx200, kRx150})
        ItemOf(strHost)->setSelected(true);
    CHOIDev* pRx = CFrameDevList::DevOfItem(ItemOf(kRx200));
    QSignalSpy completions(&m_pFixture->Mgr(), &CHOIDevMgr::OnDevCmdCompleted);
    m_pWatcher->Then(CModalWatcher::Choose("Turn On OSD"));
    const QPoint pos = Tree()->visualItemRect(ItemOf(kRx200)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, Tree()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(Tree()->viewport(), &event);
    QCOMPARE(m_pWatcher->Shown().last().strClass, QString("QMenu"));
    QTRY_VERIFY_WITH_TIMEOUT(!completions.isEmpty(), kMediumMs);
    QCOMPARE(completions.size(), 1);
    QCOMPARE(completions.first().first().value<CHOIDev*>(), pRx);
    QCOMPARE(completions.first().last().value<E_CommResult>(), E_CR_SUCCEED);
    m_pSim->Journal().Refresh();
    QCOMPARE(m_pSim->Journal().Select(kRx200, "osd").size(), 1);
    QVERIFY(m_pSim->Journal().Select(kRx200, "osd").first().value("on").toBool());
    QCOMPARE(m_pSim->Journal().Select(QString(), "osd").size() +
                 m_pSim->Journal().Select(kTx1, "osd").size() +
                 m_pSim->Journal().Select(kRx150, "osd").size(),
             0);
}

void TestConsoleSandbox::updateShowsTheNewAliasInOrder()
{
    Search(false);
    QCOMPARE(ItemOf(kRx200)->text(0), QString("Lobby left"));
    QVERIFY(
        m_pSim
            ->Control(
                {{"cmd", "set"}, {"host", kRx200}, {"if", 1}, {"params", QJsonObject{{"name", "aardvark"}}}})
            .value("ok")
            .toBool());
    Tree()->clearSelection();
    ItemOf(kRx200)->setSelected(true);
    m_pWatcher->Then(CModalWatcher::Choose("Update"));
    const QPoint pos = Tree()->visualItemRect(ItemOf(kRx200)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, Tree()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(Tree()->viewport(), &event);
    QTRY_COMPARE_WITH_TIMEOUT(ItemOf(kRx200)->text(0), QString("aardvark"), kLongMs);
    // Sorted by alias, without regard to case.
    QTRY_COMPARE(Tree()->topLevelItem(0), ItemOf(kRx200));
    QStringList listAliases;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        listAliases << Tree()->topLevelItem(i)->text(0);
    QStringList listSorted = listAliases;
    std::sort(listSorted.begin(), listSorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(listAliases, listSorted);
}

void TestConsoleSandbox::applyIsBusyUntilTheCurrentSceneReports()
{
    Search(true);
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    CHOIScene* pLobby = mgr.FindScene("Lobby");
    QVERIFY(pLobby);
    // One slow device keeps the apply running while another scene reports.
    QVERIFY(SetFaults(kRx200, {{"reply_delay_ms", 200}, {"match", "param save"}}));
    QSignalSpy statuses(&mgr, &CHOIDevMgr::OnSceneStatusChange);
    QTest::mouseClick(m_pWindow->findChild<QPushButton*>("btnApplyScene"), Qt::LeftButton);
    QVERIFY(IsBusy());
    QVERIFY(!m_pWindow->findChild<QAction*>("actionImport")->isEnabled());
    QVERIFY(!m_pWindow->findChild<QAction*>("actionIrControl")->isEnabled());

    CHOIScene* pEmpty = mgr.AddScene("Empty");
    QVERIFY(!pEmpty->Apply(E_ApplyMode::E_AM_BY_SCHEDULE));
    QCOMPARE(statuses.size(), 1);
    QVERIFY(IsBusy());

    QTRY_VERIFY_WITH_TIMEOUT(!IsBusy(), kLongMs);
    QCOMPARE(statuses.last().first().value<CHOIScene*>(), pLobby);
    QCOMPARE(statuses.last().last().value<E_SceneStatus>(), E_SS_APPLIED);
    QCOMPARE(m_pWindow->findChild<QLabel*>("lbSceneStatus")->text(), QString("Applied successfully"));
    QCOMPARE(m_pWindow->findChild<QComboBox*>("cbScenes")->itemIcon(0).pixmap(16, 16).toImage(),
             QIcon(":/images/matrix_apply_ok.ico").pixmap(16, 16).toImage());
    QVERIFY(m_pWindow->findChild<QAction*>("actionImport")->isEnabled());
    QVERIFY(m_pWindow->findChild<QAction*>("actionIrControl")->isEnabled());
    QCOMPARE(m_pWatcher->BoxTexts().size(), 1);
}

QStringList TestConsoleSandbox::Layout(const QStringList& listRow) const
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto* pSplitter = m_pWindow->findChild<QSplitter*>("splitter");
    QStringList listLayout{
        QString("window %1x%2").arg(m_pWindow->width()).arg(m_pWindow->height()),
        QString("splitter %1 %2").arg(pSplitter->sizes().value(0)).arg(pSplitter->sizes().value(1))};
    for (const QString& strName : listRow) {
        const auto* pWidget = m_pWindow->findChild<QWidget*>(strName);
        const QRect rect(pWidget->mapTo(m_pWindow.get(), QPoint()), pWidget->size());
        listLayout << QString("%1 %2,%3 %4x%5")
                          .arg(strName)
                          .arg(rect.x())
                          .arg(rect.y())
                          .arg(rect.width())
                          .arg(rect.height());
    }
    return listLayout;
}

// Nothing the operator aims at moves: not the window, not the splitter, not the scene row, whatever the
// list and the status show.
void TestConsoleSandbox::layoutStaysPutThroughSearchApplyAndFailure()
{
    const QStringList listRow{"cbScenes",       "btnAddScene",   "btnModifyScene",
                              "btnRemoveScene", "btnApplyScene", "widget"};
    const QStringList listStatusRow{"cbAutoApply", "label", "lbSceneStatusIcon", "lbSceneStatus"};
    const QStringList start = Layout(listRow);
    // On a screen narrower than the window would like, the list still gets its minimum width.
    QVERIFY(Tree()->width() >= Tree()->minimumSizeHint().width());
    Search(true);
    QCOMPARE(Layout(listRow), start);
    const QStringList afterSearch = Layout(listRow + listStatusRow);

    QTest::mouseClick(m_pWindow->findChild<QPushButton*>("btnApplyScene"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!IsBusy(), kLongMs);
    QCOMPARE(m_pWindow->findChild<QLabel*>("lbSceneStatus")->text(), QString("Applied successfully"));
    QCOMPARE(Layout(listRow + listStatusRow), afterSearch);

    QVERIFY(SetFaults("*", {{"offline", true}}));
    QTest::mouseClick(m_pWindow->findChild<QPushButton*>("btnApplyScene"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!IsBusy(), kLongMs);
    QCOMPARE(m_pWindow->findChild<QLabel*>("lbSceneStatus")->text(), QString("Failed to apply"));
    QVERIFY(m_pWatcher->BoxTexts().last().startsWith("Failed to apply.\n\n"));
    QCOMPARE(Layout(listRow + listStatusRow), afterSearch);
}

// A search or an apply the control API starts (through the manager and the scene, as it does) ends in
// the status bar and the log: nobody may be at the console to close a box.
void TestConsoleSandbox::outsideOperationsReportInTheStatusBar()
{
    CHOIDevMgr& mgr = m_pFixture->Mgr();
    QSignalSpy logs(&mgr, &CHOIDevMgr::OnProgressLog);
    QSignalSpy stops(&mgr, &CHOIDevMgr::OnSearchStop);
    QVERIFY(mgr.StartSearch(true));
    QVERIFY(stops.wait(kLongMs));
    const QString strFound = QString("The search is complete. %1 devices found.").arg(mgr.DevCount());
    QTRY_COMPARE(m_pWindow->statusBar()->currentMessage(), strFound);
    QVERIFY(logs.last().first().toString().endsWith(" - " + strFound));

    QVERIFY(SetFaults("*", {{"offline", true}}));
    CHOIScene* pLobby = mgr.FindScene("Lobby");
    QVERIFY(pLobby);
    QVERIFY(pLobby->Apply(E_ApplyMode::E_AM_BY_HAND));
    QTRY_COMPARE_WITH_TIMEOUT(m_pWindow->statusBar()->currentMessage(),
                              QString("Scene 'Lobby': Failed to apply"), kLongMs);
    QVERIFY(m_pWatcher->Shown().isEmpty());
}

void TestConsoleSandbox::failedManualApplyShowsTheBox()
{
    Search(true);
    QVERIFY(SetFaults("*", {{"offline", true}}));
    QVERIFY(SetFaults(kTx1, {{"offline", QJsonValue()}, {"incorrect_password", true}}));
    QSignalSpy statuses(&m_pFixture->Mgr(), &CHOIDevMgr::OnSceneStatusChange);
    QTest::mouseClick(m_pWindow->findChild<QPushButton*>("btnApplyScene"), Qt::LeftButton);
    QVERIFY(IsBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!IsBusy(), kLongMs);
    QCOMPARE(statuses.last().last().value<E_SceneStatus>(), E_SS_FAILED);
    // One box: the failure, then each device of the lobby with its reason.
    QCOMPARE(m_pWatcher->BoxTexts().size(), 2);
    QStringList listLines = m_pWatcher->BoxTexts().last().split('\n');
    QCOMPARE(listLines.mid(0, 2), QStringList({"Failed to apply.", ""}));
    listLines = listLines.mid(2);
    listLines.sort();
    QCOMPARE(listLines,
             QStringList({"Camera 1: refused login", "Camera 2: offline", "Lobby classic: offline",
                          "Lobby left: offline", "Lobby multiview: offline", "Lobby right: offline",
                          "Quad input 1: offline", "Quad input 2: offline"}));
    QVERIFY(!m_pWatcher->Shown().last().bHasParent);
    QCOMPARE(m_pWindow->findChild<QLabel*>("lbSceneStatus")->text(), QString("Failed to apply"));
}

// The check of the current scene opens its result; the button re-applies what drifted.
void TestConsoleSandbox::checkShowsAndReappliesDrift()
{
    Search(true);
    CHOIScene* pLobby = m_pFixture->Mgr().FindScene("Lobby");
    QVERIFY(
        m_pSim->Control({{"cmd", "reroute"}, {"host", kRx200}, {"tx", QJsonValue()}}).value("ok").toBool());
    auto* pCheck = m_pWindow->findChild<QPushButton*>("btnCheckScene");
    QStringList listRows;
    bool bReapply = true;
    const auto readAndAnswer = [&](QWidget* pDialog) {
        listRows.clear();
        auto* pTable = pDialog->findChild<QTableWidget*>("twDrift");
        for (int r = 0; r < pTable->rowCount(); ++r)
            listRows << pTable->item(r, 0)->text() + " | " + pTable->item(r, 4)->text();
        auto* pReapply = pDialog->findChild<QPushButton*>("pbReapply");
        QTest::mouseClick(bReapply && pReapply->isEnabled()
                              ? pReapply
                              : pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close),
                          Qt::LeftButton);
    };
    QSignalSpy statuses(pLobby, &CHOIScene::OnStatusChange);
    m_pWatcher->Then(readAndAnswer);
    QTest::mouseClick(pCheck, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(listRows.size(), 1, kLongMs);
    QCOMPARE(listRows.first(), m_pFixture->Mgr().FindDevByHostName(kRx200)->GetName() + " | none");
    // The re-apply may have ended before the rows were read here.
    QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), kLongMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_pWindow->findChild<QComboBox*>("cbScenes")->currentText(),
                              QString("Lobby (active)"), kLongMs);

    bReapply = false;
    listRows << "not checked";
    m_pWatcher->Then(readAndAnswer);
    QTest::mouseClick(pCheck, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(listRows, QStringList(), kLongMs);
}

HOI_TEST_MAIN(TestConsoleSandbox)
#include "tst_consolesandbox.moc"
