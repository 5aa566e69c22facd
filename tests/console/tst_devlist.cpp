// The device list panel with the real manager and registry; nothing here reaches the network (the
// operations that talk to devices are tested in tst_consolesandbox).
#include "consolefixture.h"
#include "framedevlist.h"
#include "modalwatcher.h"
#include "testmain.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QString kTx100 = "ZTX100-0a0000000001";
const QString kTx110 = "ZTX110-0a0000000002";
const QString kTx400 = "ZTX400-0a0000000003:1";
const QString kRx200 = "ZRX200-0a0000000004";
const QString kRx300 = "ZRX300-0b0000000005";
const QString kRx500 = "ZRX500-0a0000000006";
const QString kRx150 = "ZRX150-0a0000000007";
const QString kUnknown = "XX-1";
} // namespace

class TestDevList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fillRule();
    void columnsFitTheirTexts();
    void naturalSortOrder();
    void changesListedInSlices();
    void filter_data();
    void filter();
    void filterKeepsHiddenDevicesOutOfReach();
    void contextMenu_data();
    void contextMenu();
    void deleteSeveral_data();
    void deleteSeveral();
    void deleteKeyOnlyInTheList();
    void currentItemNamesTheDevice();

private:
    QTreeWidget* Tree() const { return m_pFrame->findChild<QTreeWidget*>("twDevices"); }
    QTreeWidgetItem* ItemOf(const QString& strHost) const;
    QStringList VisibleHosts() const;
    void Select(const QStringList& listHosts);
    void ContextMenuAt(const QPoint& pos);

    std::unique_ptr<CConsoleFixture> m_pFixture;
    std::unique_ptr<CFrameDevList> m_pFrame;
};

void TestDevList::init()
{
    m_pFixture = std::make_unique<CConsoleFixture>();
    QVERIFY(m_pFixture->IsValid());
    m_pFixture->AddDev(kTx100, "10.77.1.11", "Camera Left", "0a:00:00:00:00:01");
    m_pFixture->AddDev(kTx110, "10.77.1.12", "", "0a:00:00:00:00:02");
    m_pFixture->AddDev(kTx400, "10.77.1.13");
    m_pFixture->AddDev(kRx200, "10.77.1.24", "", "0a:00:00:00:00:04")->SetOnline(true);
    m_pFixture->AddDev(kRx300, "10.77.2.35", "Lobby", "0B:00:00:00:00:05");
    m_pFixture->AddDev(kRx500, "10.77.1.26");
    m_pFixture->AddDev(kRx150, "10.77.1.27");
    m_pFixture->AddDev(kUnknown, "10.77.1.99");
    m_pFrame = std::make_unique<CFrameDevList>();
    m_pFrame->resize(500, 600);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    m_pFrame->slotRefreshDeives();
}

void TestDevList::cleanup()
{
    m_pFrame.reset();
    m_pFixture.reset();
}

QTreeWidgetItem* TestDevList::ItemOf(const QString& strHost) const
{
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = Tree()->topLevelItem(i);
        if (CFrameDevList::DevOfItem(pItem)->GetHostName() == strHost)
            return pItem;
    }
    return nullptr;
}

QStringList TestDevList::VisibleHosts() const
{
    QStringList listHosts;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
        if (!Tree()->topLevelItem(i)->isHidden())
            listHosts << CFrameDevList::DevOfItem(Tree()->topLevelItem(i))->GetHostName();
    }
    listHosts.sort();
    return listHosts;
}

void TestDevList::Select(const QStringList& listHosts)
{
    Tree()->clearSelection();
    for (const QString& strHost : listHosts)
        ItemOf(strHost)->setSelected(true);
}

void TestDevList::ContextMenuAt(const QPoint& pos)
{
    QWidget* pViewport = Tree()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pViewport->mapToGlobal(pos));
    QApplication::sendEvent(pViewport, &event);
}

void TestDevList::fillRule()
{
    QCOMPARE(Tree()->topLevelItemCount(), m_pFixture->Mgr().DevCount());
    QCOMPARE(Tree()->headerItem()->text(0), QString("Alias"));
    QCOMPARE(Tree()->headerItem()->text(1), QString("Type"));
    QCOMPARE(Tree()->headerItem()->text(2), QString("Host Name"));
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QColor grey(100, 100, 100);

    const QTreeWidgetItem* pTx = ItemOf(kTx100);
    QCOMPARE(pTx->text(0), QString("Camera Left"));
    QCOMPARE(pTx->text(1), QString("TX"));
    QCOMPARE(pTx->text(2), QString("Zorvik TX-100-0a0000000001"));
    QCOMPARE(image(pTx->icon(0)), image(QIcon(":/images/offline.png")));
    QCOMPARE(pTx->foreground(0).color(), QColor(Qt::blue));
    QCOMPARE(pTx->foreground(1).color(), grey);
    QCOMPARE(pTx->foreground(2).color(), grey);
    QCOMPARE(pTx->toolTip(0), QString("Host Name: Zorvik TX-100-0a0000000001\nIP Address: 10.77.1.11"));

    const QTreeWidgetItem* pRx = ItemOf(kRx200);
    QCOMPARE(pRx->text(0), QString("Zorvik RX-200-0a0000000004"));
    QCOMPARE(pRx->text(1), QString("RX"));
    QCOMPARE(image(pRx->icon(0)), image(QIcon(":/images/online.png")));
    QCOMPARE(pRx->foreground(0).color(), QColor(Qt::black));

    QCOMPARE(ItemOf(kUnknown)->text(1), QString("Unknown"));
    QCOMPARE(ItemOf(kUnknown)->text(0), QString("XX-1"));
}

// Each column takes the width its texts need, up to a bound; the whole host name is in its tool tip.
void TestDevList::columnsFitTheirTexts()
{
    const QFontMetrics metrics(Tree()->font());
    QVERIFY(Tree()->columnWidth(1) > metrics.horizontalAdvance("Unknown"));
    QVERIFY(Tree()->columnWidth(2) > metrics.horizontalAdvance("Zorvik RX-200-0a0000000004"));
    const QString strLong(80, 'W');
    m_pFixture->Mgr().FindDevByHostName(kTx100)->SetAlias(strLong);
    m_pFrame->slotRefreshDeives();
    QVERIFY(Tree()->columnWidth(0) < metrics.horizontalAdvance(strLong));
    QVERIFY(Tree()->columnWidth(0) > metrics.horizontalAdvance("Camera Left"));
    QCOMPARE(ItemOf(kRx200)->toolTip(2), QString("Zorvik RX-200-0a0000000004"));
}

void TestDevList::naturalSortOrder()
{
    const QStringList listAliases{"Dev 10", "dev 2", "Dev 1", "Dev 02b", "Dev 100"};
    const QStringList listHosts{kTx100, kTx110, kTx400, kRx200, kRx300};
    for (int i = 0; i < listHosts.size(); ++i)
        m_pFixture->Mgr().FindDevByHostName(listHosts.at(i))->SetAlias(listAliases.at(i));
    m_pFrame->slotRefreshDeives();
    const auto fnDevAliases = [this] {
        QStringList listShown;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            if (Tree()->topLevelItem(i)->text(0).startsWith("dev", Qt::CaseInsensitive))
                listShown << Tree()->topLevelItem(i)->text(0);
        }
        return listShown;
    };
    QCOMPARE(fnDevAliases(), QStringList({"Dev 1", "dev 2", "Dev 02b", "Dev 10", "Dev 100"}));
    Tree()->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(fnDevAliases(), QStringList({"Dev 100", "Dev 10", "Dev 02b", "dev 2", "Dev 1"}));
}

// With a batch that takes one change at a time, the others follow turn by turn, and the list ends up
// with every change in its sorted place.
void TestDevList::changesListedInSlices()
{
    m_pFrame->SetBatchBudgetNs(0);
    const QStringList listHosts{kTx100, kTx110, kTx400, kRx200, kRx300};
    for (int i = 0; i < listHosts.size(); ++i) {
        CHOIDev* pDev = m_pFixture->Mgr().FindDevByHostName(listHosts.at(i));
        pDev->SetAlias(QString("Zone %1").arg(listHosts.size() - i));
        // as the manager relays the alias's write
        emit m_pFixture->Mgr().OnDevCmdCompleted(pDev, E_CO_COMMAND, E_CR_SUCCEED);
    }
    const auto fnZones = [this] {
        QStringList listShown;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            if (Tree()->topLevelItem(i)->text(0).startsWith("Zone"))
                listShown << Tree()->topLevelItem(i)->text(0);
        }
        return listShown;
    };
    QTRY_COMPARE(fnZones(), QStringList({"Zone 1", "Zone 2", "Zone 3", "Zone 4", "Zone 5"}));
}

void TestDevList::filter_data()
{
    QTest::addColumn<QString>("strFilter");
    QTest::addColumn<QStringList>("listShown");
    QTest::newRow("empty shows all") << ""
                                     << QStringList({kTx100, kTx110, kTx400, kRx200, kRx300, kRx500, kRx150,
                                                     kUnknown});
    QTest::newRow("alias, other case") << "CAMERA" << QStringList({kTx100});
    QTest::newRow("host name") << "zrx300" << QStringList({kRx300});
    QTest::newRow("product name of the host name") << "rx-200" << QStringList({kRx200});
    QTest::newRow("ip address") << "10.77.2." << QStringList({kRx300});
    QTest::newRow("mac address, other case") << "0b:00" << QStringList({kRx300});
    QTest::newRow("mac address") << "0a:00:00:00:00:0" << QStringList({kTx100, kTx110, kRx200});
    QTest::newRow("nothing matches") << "projector" << QStringList();
}

void TestDevList::filter()
{
    QFETCH(QString, strFilter);
    QFETCH(QStringList, listShown);
    listShown.sort();
    QTest::keyClicks(m_pFrame->findChild<QLineEdit*>("leFilter"), strFilter);
    QCOMPARE(VisibleHosts(), listShown);
    // The registry is untouched, and a rebuilt list obeys the filter too.
    QCOMPARE(m_pFixture->Mgr().DevCount(), 8);
    m_pFrame->slotRefreshDeives();
    QCOMPARE(VisibleHosts(), listShown);
}

void TestDevList::filterKeepsHiddenDevicesOutOfReach()
{
    Tree()->selectAll();
    QTest::keyClicks(m_pFrame->findChild<QLineEdit*>("leFilter"), "camera");
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Press(QMessageBox::Yes));
    QTest::mouseClick(m_pFrame->findChild<QPushButton*>("btnDelete"), Qt::LeftButton);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Are you sure you want to delete the selected devices?"}));
    QCOMPARE(m_pFixture->Mgr().DevCount(), 7);
    QVERIFY(!ItemOf(kTx100));
    m_pFrame->findChild<QLineEdit*>("leFilter")->clear();
    QCOMPARE(VisibleHosts().size(), 7);
}

void TestDevList::contextMenu_data()
{
    QTest::addColumn<QStringList>("listSelected");
    QTest::addColumn<QStringList>("listEntries");
    const auto entries = [](const QString& strConfig, const QString& strVideo, const QString& strVolume,
                            const QString& strOsd, const QString& strEdid) {
        return QStringList{strConfig + "Config",
                           strVideo + "Video Settings",
                           strVolume + "Volume Settings",
                           "Update",
                           "Delete",
                           "-",
                           strOsd + "Turn On OSD",
                           strOsd + "Turn Off OSD",
                           "-",
                           "Reset",
                           strEdid + "Reset EDID",
                           "Restart"};
    };
    const QString on;
    const QString off = "~";
    QTest::newRow("TX with video settings and EDID reset")
        << QStringList{kTx100} << entries(on, on, off, off, on);
    QTest::newRow("TX with audio ports") << QStringList{kTx110} << entries(on, off, on, off, on);
    QTest::newRow("TX without EDID reset") << QStringList{kTx400} << entries(on, on, on, off, off);
    QTest::newRow("RX with audio ports") << QStringList{kRx500} << entries(on, off, off, on, off);
    QTest::newRow("RX without OSD") << QStringList{kRx150} << entries(on, off, off, off, off);
    QTest::newRow("two devices") << QStringList{kTx100, kRx200} << entries(off, off, off, on, off);
    QTest::newRow("unknown device among them") << QStringList{kTx100, kUnknown} << QStringList();
    QTest::newRow("outside the items") << QStringList{kTx100} << QStringList();
}

void TestDevList::contextMenu()
{
    QFETCH(QStringList, listSelected);
    QFETCH(QStringList, listEntries);
    Select(listSelected);
    QPoint pos = Tree()->visualItemRect(ItemOf(listSelected.first())).center();
    if (QString(QTest::currentDataTag()) == "outside the items")
        pos = QPoint(10, Tree()->viewport()->height() - 5);
    CModalWatcher watcher;
    ContextMenuAt(pos);
    if (listEntries.isEmpty()) {
        QVERIFY(watcher.Shown().isEmpty());
        return;
    }
    QCOMPARE(watcher.Shown().size(), 1);
    QCOMPARE(watcher.Shown().first().listEntries, listEntries);
}

void TestDevList::deleteSeveral_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestDevList::deleteSeveral()
{
    QFETCH(int, answer);
    const QStringList listDeleted{kTx110, kRx200, kRx500};
    QList<QPointer<CHOIDev>> listDevs;
    for (const QString& strHost : listDeleted)
        listDevs << CFrameDevList::DevOfItem(ItemOf(strHost));
    Select(listDeleted);
    QSignalSpy notices(&m_pFixture->Mgr(), &CHOIDevMgr::OnDeviceNotify);
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Choose("Delete"));
    watcher.Then(CModalWatcher::Press(QMessageBox::StandardButton(answer)));
    ContextMenuAt(Tree()->visualItemRect(ItemOf(kRx200)).center());
    QCOMPARE(watcher.BoxTexts(), QStringList({"Are you sure you want to delete the selected devices?"}));
    const bool bYes = answer == QMessageBox::Yes;
    QCOMPARE(m_pFixture->Mgr().DevCount(), bYes ? 5 : 8);
    QCOMPARE(Tree()->topLevelItemCount(), bYes ? 5 : 8);
    QCOMPARE(notices.size(), bYes ? 3 : 0);
    for (int i = 0; i < notices.size(); ++i) {
        QCOMPARE(notices.at(i).at(1).value<E_DeviceNotify>(), E_DN_REMOVED);
        QVERIFY(listDevs.contains(notices.at(i).at(0).value<CHOIDev*>()));
    }
    for (const QString& strHost : listDeleted)
        QCOMPARE(ItemOf(strHost) == nullptr, bYes);
    // Once deleted, the devices leave nothing behind in the list.
    for (const QPointer<CHOIDev>& pDev : listDevs)
        QTRY_COMPARE(pDev.isNull(), bYes);
    QCOMPARE(Tree()->topLevelItemCount(), bYes ? 5 : 8);
}

void TestDevList::deleteKeyOnlyInTheList()
{
    Select({kRx300});
    CModalWatcher watcher;
    QLineEdit* pFilter = m_pFrame->findChild<QLineEdit*>("leFilter");
    pFilter->setFocus();
    QTest::keyClick(pFilter, Qt::Key_Delete);
    QVERIFY(watcher.Shown().isEmpty());

    Tree()->setFocus();
    watcher.Then(CModalWatcher::Press(QMessageBox::Yes));
    QTest::keyClick(Tree(), Qt::Key_Delete);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Are you sure you want to delete the selected devices?"}));
    QVERIFY(!ItemOf(kRx300));
    QCOMPARE(m_pFixture->Mgr().DevCount(), 7);
}

void TestDevList::currentItemNamesTheDevice()
{
    QSignalSpy changes(m_pFrame.get(), &CFrameDevList::onItemChange);
    Tree()->setCurrentItem(ItemOf(kRx300));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<CHOIDev*>()->GetHostName(), kRx300);
}

HOI_TEST_MAIN(TestDevList)
#include "tst_devlist.moc"
