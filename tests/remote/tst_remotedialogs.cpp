// The infrared, serial and CEC dialogs without devices to reach: which devices they list and check, the
// infrared keys each combination of controlled-device types enables, the type choice, and what happens
// on a key press that cannot reach anyone. Real widgets, the real manager and the infrared code database
// built from data/.
#include "consolefixture.h"
#include "devfiltergroupbox.h"
#include "devtreefixture.h"
#include "dialoghooks.h"
#include "dlgcecctrl.h"
#include "dlgirctrl.h"
#include "dlgschedule.h"
#include "dlgscheduleedit2.h"
#include "dlgserialmsg.h"
#include "hoidev/hoiscene.h"
#include "irkeybutton.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "scenetext.h"
#include "testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kTx1 = "ZTX100-0a0000000001";   // infrared, serial
const QString kTx4 = "ZTX400-0a0000000004";   // infrared, serial
const QString kRx200 = "ZRX200-0a0000000011"; // infrared, serial, CEC
const QString kRx300 = "ZRX300-0a0000000012"; // CEC
const QString kRx150 = "ZRX150-0a0000000013"; // serial
const QString kRx500 = "ZRX500-0a0000000014"; // infrared, CEC
const QMap<QString, QString> kAliases{{kTx1, "Cam 1"},       {kTx4, "Quad"},      {kRx200, "Lobby RX"},
                                      {kRx300, "Multiview"}, {kRx150, "Classic"}, {kRx500, "Wall RX"}};

const QString kTv = "Velmora_TV_LX40";
const QString kProjector = "Velmora_Projector_P2";
const QString kSoundBar = "Tessaly_Sound_Bar_S3";
const QString kCableBox = "Orrinth_Cable_STB_X1";

// The buttons of the projector's 15 keys.
const QStringList kProjectorKeys{
    "btnKey_ArrowDown", "btnKey_ArrowLeft", "btnKey_ArrowRight",  "btnKey_ArrowUp", "btnKey_Cancel",
    "btnKey_Input",     "btnKey_Menu",      "btnKey_Mute",        "btnKey_OK",      "btnKey_Power",
    "btnKey_Return",    "btnKey_Setup",     "btnKey_VideoSource", "btnKey_Vol_Dec", "btnKey_Vol_Inc"};

QList<QPushButton*> KeyButtons(QWidget* pDlg)
{
    QList<QPushButton*> listKeys;
    for (QPushButton* pButton : pDlg->findChildren<QPushButton*>()) {
        if (pButton->objectName().startsWith("btnKey_"))
            listKeys << pButton;
    }
    return listKeys;
}

QStringList EnabledKeys(QWidget* pDlg)
{
    QStringList listNames;
    for (QPushButton* pButton : KeyButtons(pDlg)) {
        if (pButton->isEnabled())
            listNames << pButton->objectName();
    }
    listNames.sort();
    return listNames;
}

QStringList MarkedKeys(QWidget* pDlg)
{
    QStringList listNames;
    for (QPushButton* pButton : KeyButtons(pDlg)) {
        if (!pButton->icon().isNull())
            listNames << pButton->objectName();
    }
    listNames.sort();
    return listNames;
}

QPushButton* TypeButton(QWidget* pDlg, const CHOIDev* pDev)
{
    return qobject_cast<QPushButton*>(DevTree(pDlg)->itemWidget(DevItem(pDlg, pDev), 1));
}

// Answers the type dialog by choosing the entry with the text (pressing OK), or by cancelling it.
CModalWatcher::Answer ChooseType(const QString& strEntry, bool bAccept = true)
{
    return [strEntry, bAccept](QWidget* pWidget) {
        auto* pList = pWidget->findChild<QListWidget*>("lwIrDev");
        auto* pCheckAll = pWidget->findChild<QCheckBox*>("chkAllmanufacturer");
        if (pCheckAll && !pCheckAll->isChecked())
            pCheckAll->click();
        const QList<QListWidgetItem*> listFound =
            pList ? pList->findItems(strEntry, Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (!listFound.isEmpty())
            pList->setCurrentItem(listFound.first());
        auto* pButtons = pWidget->findChild<QDialogButtonBox*>("buttonBox");
        if (bAccept && pButtons && pButtons->button(QDialogButtonBox::Ok)->isEnabled())
            pButtons->button(QDialogButtonBox::Ok)->click();
        else
            CModalWatcher::Dismiss()(pWidget);
    };
}
} // namespace

class TestRemoteDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listing_data();
    void listing();
    void allSwitchesBetweenTheSceneAndEveryDevice();
    void shortTypeName_data();
    void shortTypeName();
    void keysOfTheCheckedTypes_data();
    void keysOfTheCheckedTypes();
    void currentDeviceMarksItsKeys();
    void typeChoice();
    void typeDialogListsByManufacturerAndFilter();
    void sharedInstances();
    void toolBarOpensTheDialogs();
    void keyWithoutCheckedDeviceTellsSo();
    void deviceWithoutAddressFailsAtOnce();
    void removedDeviceLeavesTheTree();
    void nothingClipped_data();
    void nothingClipped();
    void cecButtonsSayWhatTheyDo();
    void irRemoteFitsBesideTheWindow_data();
    void irRemoteFitsBesideTheWindow();

private:
    CHOIDev* Dev(const QString& strHost) const { return m_mapDevs.value(strHost); }
    QDialog* Prepare(const QString& strKind, CHOIScene* pScene, CHOIDev* pDev);

    std::unique_ptr<CConsoleFixture> m_pFixture;
    QMap<QString, CHOIDev*> m_mapDevs;
    CHOIScene* m_pScene = nullptr;
};

void TestRemoteDialogs::init()
{
    m_pFixture = std::make_unique<CConsoleFixture>();
    QVERIFY(m_pFixture->IsValid());
    m_mapDevs.clear();
    // Registry order: the order of the list when every device is shown.
    for (const QString& strHost : {kTx1, kTx4, kRx200, kRx300, kRx150, kRx500})
        m_mapDevs.insert(strHost, m_pFixture->AddDev(strHost, QString(), kAliases.value(strHost)));
    // Cam 1 is the source of two cells and shares the last one with Quad.
    m_pScene = m_pFixture->AddScene("Lobby");
    QVERIFY(FillScene(*m_pScene, QString("%1>%2 %1>%3 / %4+%1>%5 .").arg(kTx1, kRx200, kRx300, kTx4, kRx500),
                      [this](const QString& strHost) { return Dev(strHost); }));
    m_pFixture->AddScene("Empty");
}

void TestRemoteDialogs::cleanup()
{
    DialogHooks::DestroySharedDialogs();
    m_pFixture.reset();
}

QDialog* TestRemoteDialogs::Prepare(const QString& strKind, CHOIScene* pScene, CHOIDev* pDev)
{
    if (strKind == "ir")
        return CDlgIrCtrl::PrepareDlg(pScene, pDev);
    if (strKind == "serial")
        return CDlgSerialMsg::PrepareDlg(pScene, pDev);
    return CDlgCECCtrl::PrepareDlg(pScene, pDev);
}

void TestRemoteDialogs::listing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fromScene");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("checked");

    const QStringList irHeaders{"Via TX/RX", "Controlled Device Type"};
    // From the tool bar: every capable device, none checked.
    QTest::newRow("ir, all") << "ir" << false << irHeaders
                             << QStringList{"Cam 1", "Quad", "Lobby RX", "Wall RX"} << QStringList();
    QTest::newRow("serial, all") << "serial" << false << QStringList{"Via TX/RX"}
                                 << QStringList{"Cam 1", "Quad", "Lobby RX", "Classic"} << QStringList();
    QTest::newRow("cec, all") << "cec" << false << QStringList{"RX"}
                              << QStringList{"Lobby RX", "Multiview", "Wall RX"} << QStringList();
    // From a cell: the scene's devices cell by cell, Cam 1 once, and the cell's RX checked.
    QTest::newRow("ir, scene") << "ir" << true << irHeaders
                               << QStringList{"Cam 1", "Lobby RX", "Quad", "Wall RX"}
                               << QStringList{"Wall RX"};
    QTest::newRow("serial, scene") << "serial" << true << QStringList{"Via TX/RX"}
                                   << QStringList{"Cam 1", "Lobby RX", "Quad"} << QStringList();
    QTest::newRow("cec, scene") << "cec" << true << QStringList{"RX"}
                                << QStringList{"Lobby RX", "Multiview", "Wall RX"} << QStringList{"Wall RX"};
}

void TestRemoteDialogs::listing()
{
    QFETCH(QString, kind);
    QFETCH(bool, fromScene);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, checked);
    QDialog* pDlg = Prepare(kind, fromScene ? m_pScene : nullptr, fromScene ? Dev(kRx500) : nullptr);
    QCOMPARE(ListedNames(pDlg), listed);
    QCOMPARE(CheckedNames(pDlg), checked);
    QTreeWidget* pTree = DevTree(pDlg);
    QStringList listHeaders;
    for (int i = 0; i < pTree->columnCount(); ++i)
        listHeaders << pTree->headerItem()->text(i);
    QCOMPARE(listHeaders, headers);
    auto* pAll = pDlg->findChild<QCheckBox*>("chkAllDevices");
    auto* pScenes = pDlg->findChild<QComboBox*>("cmbScenes");
    QCOMPARE(pAll->isChecked(), !fromScene);
    QCOMPARE(pScenes->isEnabled(), fromScene);
    QCOMPARE(pScenes->count(), 2);
    QCOMPARE(pScenes->currentText(), fromScene ? QString("Lobby") : pScenes->itemText(0));
    // Encoders are drawn blue.
    for (const QString& strHost : m_mapDevs.keys()) {
        if (DevItem(pDlg, Dev(strHost)))
            QCOMPARE(DevColor(pDlg, Dev(strHost)),
                     Dev(strHost)->GetType() == CHOIDev::E_DT_TX ? QColor(Qt::blue) : QColor(Qt::black));
    }
}

void TestRemoteDialogs::allSwitchesBetweenTheSceneAndEveryDevice()
{
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(m_pScene, Dev(kRx200));
    auto* pAll = pDlg->findChild<QCheckBox*>("chkAllDevices");
    auto* pScenes = pDlg->findChild<QComboBox*>("cmbScenes");
    pAll->click();
    QVERIFY(!pScenes->isEnabled());
    QCOMPARE(ListedNames(pDlg), QStringList({"Cam 1", "Quad", "Lobby RX", "Wall RX"}));
    QCOMPARE(CheckedNames(pDlg), QStringList{"Lobby RX"});
    pAll->click();
    QVERIFY(pScenes->isEnabled());
    QCOMPARE(ListedNames(pDlg), QStringList({"Cam 1", "Lobby RX", "Quad", "Wall RX"}));
    pScenes->setCurrentText("Empty");
    QCOMPARE(ListedNames(pDlg), QStringList());
}

void TestRemoteDialogs::shortTypeName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three parts") << kTv << "LX40";
    QTest::newRow("four parts") << kSoundBar << "Bar";
    QTest::newRow("A_B_C_D") << "A_B_C_D"
                             << "C";
    QTest::newRow("A_B_C") << "A_B_C"
                           << "C";
    QTest::newRow("one underscore") << "Arbex_Box"
                                    << "Arbex_Box";
    QTest::newRow("none") << "Plain"
                          << "Plain";
    QTest::newRow("nothing after the second") << "A_B_"
                                              << "A_B_";
}

void TestRemoteDialogs::shortTypeName()
{
    QFETCH(QString, type);
    QFETCH(QString, shown);
    QCOMPARE(CDlgIrCtrl::ShortTypeName(type), shown);
}

void TestRemoteDialogs::keysOfTheCheckedTypes_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("nothing checked") << QStringList() << QStringList();
    QTest::newRow("one device") << QStringList{kProjector} << kProjectorKeys;
    QTest::newRow("a type holding the other's keys") << QStringList{kTv, kProjector} << kProjectorKeys;
    QTest::newRow("sharing only Power") << QStringList{kSoundBar, kCableBox} << QStringList{"btnKey_Power"};
    QTest::newRow("three types") << QStringList{kTv, kProjector, kSoundBar}
                                 << QStringList{"btnKey_Cancel", "btnKey_Input", "btnKey_Mute",
                                                "btnKey_Power",  "btnKey_Setup", "btnKey_Vol_Dec",
                                                "btnKey_Vol_Inc"};
    QTest::newRow("a device without a type") << QStringList{kTv, QString()} << QStringList();
    QTest::newRow("without a type, first") << QStringList{QString(), kTv} << QStringList();
    QTest::newRow("a type the database lacks") << QStringList{kTv, "Nobody_Makes_This"} << QStringList();
}

void TestRemoteDialogs::keysOfTheCheckedTypes()
{
    QFETCH(QStringList, types);
    QFETCH(QStringList, enabled);
    const QList<CHOIDev*> listIrDevs{Dev(kTx1), Dev(kTx4), Dev(kRx200), Dev(kRx500)};
    QList<CHOIDev*> listChecked;
    for (int i = 0; i < types.size(); ++i) {
        listIrDevs.at(i)->SetIrDev(types.at(i));
        listChecked << listIrDevs.at(i);
    }
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    QCOMPARE(KeyButtons(pDlg).size(), 50);
    QCOMPARE(EnabledKeys(pDlg), QStringList());
    CheckDevices(pDlg, listChecked);
    QCOMPARE(EnabledKeys(pDlg), enabled);
    // Unchecking the devices again disables every key.
    CheckDevices(pDlg, {});
    QCOMPARE(EnabledKeys(pDlg), QStringList());
}

void TestRemoteDialogs::currentDeviceMarksItsKeys()
{
    Dev(kTx1)->SetIrDev(kProjector);
    Dev(kRx200)->SetIrDev(kTv);
    // A device checked where the dialog is opened enables its keys at once.
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(m_pScene, Dev(kTx1));
    QCOMPARE(EnabledKeys(pDlg), kProjectorKeys);
    QCOMPARE(MarkedKeys(pDlg), QStringList());
    DevTree(pDlg)->setCurrentItem(DevItem(pDlg, Dev(kTx1)));
    QCOMPARE(MarkedKeys(pDlg), kProjectorKeys);
    DevTree(pDlg)->setCurrentItem(DevItem(pDlg, Dev(kRx200)));
    QCOMPARE(MarkedKeys(pDlg).size(), 50);
    // Marking follows the current device; enabling follows the checked ones.
    QCOMPARE(EnabledKeys(pDlg), kProjectorKeys);
    DevTree(pDlg)->setCurrentItem(DevItem(pDlg, Dev(kTx4)));
    QCOMPARE(MarkedKeys(pDlg), QStringList());
}

void TestRemoteDialogs::typeChoice()
{
    Dev(kRx200)->SetIrDev(kTv);
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, Dev(kRx200));
    QCOMPARE(TypeButton(pDlg, Dev(kRx200))->text(), QString("LX40"));
    QCOMPARE(TypeButton(pDlg, Dev(kRx200))->toolTip(), kTv);
    QCOMPARE(TypeButton(pDlg, Dev(kTx1))->text(), QString("[Select Type...]"));
    QCOMPARE(EnabledKeys(pDlg).size(), 50);

    CModalWatcher watcher;
    // Cancelled: nothing changes.
    watcher.Then(ChooseType(kSoundBar, false));
    TypeButton(pDlg, Dev(kRx200))->click();
    QCOMPARE(Dev(kRx200)->GetIrDev(), kTv);
    // A new type for the checked device: its button, the marks and the enabled keys follow.
    watcher.Then(ChooseType(kSoundBar));
    TypeButton(pDlg, Dev(kRx200))->click();
    QCOMPARE(Dev(kRx200)->GetIrDev(), kSoundBar);
    QCOMPARE(TypeButton(pDlg, Dev(kRx200))->text(), QString("Bar"));
    QCOMPARE(TypeButton(pDlg, Dev(kRx200))->toolTip(), kSoundBar);
    QCOMPARE(EnabledKeys(pDlg).size(), 9);
    QCOMPARE(MarkedKeys(pDlg), EnabledKeys(pDlg));
    // A type with a single underscore is shown whole.
    watcher.Then(ChooseType("Arbex_Box"));
    TypeButton(pDlg, Dev(kTx1))->click();
    QCOMPARE(TypeButton(pDlg, Dev(kTx1))->text(), QString("Arbex_Box"));
    QCOMPARE(EnabledKeys(pDlg).size(), 9);
    // "[null]" clears the type, and a checked device without a type disables every key.
    watcher.Then(ChooseType("[null]"));
    TypeButton(pDlg, Dev(kRx200))->click();
    QCOMPARE(Dev(kRx200)->GetIrDev(), QString());
    QCOMPARE(TypeButton(pDlg, Dev(kRx200))->text(), QString("[Select Type...]"));
    QCOMPARE(TypeButton(pDlg, Dev(kRx200))->toolTip(), QString());
    QCOMPARE(EnabledKeys(pDlg), QStringList());
    QCOMPARE(MarkedKeys(pDlg), QStringList());
    QCOMPARE(watcher.Shown().size(), 4);
    QCOMPARE(watcher.Shown().first().strTitle, QString("Select Controlled Device Type"));
    QVERIFY(watcher.Shown().first().bHasParent);
}

void TestRemoteDialogs::typeDialogListsByManufacturerAndFilter()
{
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    CModalWatcher watcher;
    QStringList listManufacturers, listFirst, listAll, listFiltered, listOther;
    bool bOkWithoutChoice = true;
    watcher.Then([&](QWidget* pWidget) {
        auto* pCombo = pWidget->findChild<QComboBox*>("cmbManfacturer");
        auto* pList = pWidget->findChild<QListWidget*>("lwIrDev");
        auto* pAll = pWidget->findChild<QCheckBox*>("chkAllmanufacturer");
        auto* pFilter = pWidget->findChild<QLineEdit*>("edtIrDevFilter");
        const auto texts = [pList] {
            QStringList listTexts;
            for (int i = 0; i < pList->count(); ++i)
                listTexts << pList->item(i)->text();
            return listTexts;
        };
        for (int i = 0; i < pCombo->count(); ++i)
            listManufacturers << pCombo->itemText(i);
        listFirst = texts();
        bOkWithoutChoice =
            pWidget->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled();
        pAll->click();
        listAll = texts();
        pFilter->setText("SOUND");
        listFiltered = texts();
        // Another manufacturer lists with no filter, whatever the filter box shows.
        pAll->click();
        pCombo->setCurrentText("Orrinth");
        listOther = texts();
        CModalWatcher::Dismiss()(pWidget);
    });
    TypeButton(pDlg, Dev(kTx1))->click();
    QCOMPARE(listManufacturers, QStringList({"Velmora", "Quintel", "Arbex", "Tessaly", "Orrinth"}));
    QCOMPARE(listFirst, QStringList({"[null]", kTv, kProjector}));
    QVERIFY(!bOkWithoutChoice);
    QCOMPARE(listAll.size(), 7);
    QCOMPARE(listFiltered, QStringList({"[null]", kSoundBar}));
    QCOMPARE(listOther, QStringList({"[null]", kCableBox}));
}

void TestRemoteDialogs::sharedInstances()
{
    CModalWatcher watcher;
    DialogHooks::ShowIrCtrl(nullptr, nullptr);
    const QPointer<CDlgIrCtrl> pFirst = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    DialogHooks::ShowIrCtrl(m_pScene, Dev(kRx200));
    QCOMPARE(CDlgIrCtrl::PrepareDlg(nullptr, nullptr), pFirst.data());
    DialogHooks::ShowSerialMsg(nullptr, nullptr);
    DialogHooks::ShowCecCtrl(nullptr, nullptr);
    QStringList listTitles;
    for (const CModalWatcher::T_Shown& shown : watcher.Shown())
        listTitles << shown.strClass + " " + shown.strTitle;
    QCOMPARE(listTitles, QStringList({"CDlgIrCtrl IR Remote Control", "CDlgIrCtrl IR Remote Control",
                                      "CDlgSerialMsg Send message to serial", "CDlgCECCtrl CEC "}));
    const QPointer<CDlgSerialMsg> pSerial = CDlgSerialMsg::PrepareDlg(nullptr, nullptr);
    const QPointer<CDlgCECCtrl> pCec = CDlgCECCtrl::PrepareDlg(nullptr, nullptr);
    DialogHooks::DestroySharedDialogs();
    QVERIFY(!pFirst && !pSerial && !pCec);
    // A parent window that goes takes its dialog along, and the next use makes a new one.
    auto pWindow = std::make_unique<QWidget>();
    pWindow->show();
    QApplication::setActiveWindow(pWindow.get());
    QTRY_COMPARE(QApplication::activeWindow(), pWindow.get());
    const QPointer<CDlgCECCtrl> pOwned = CDlgCECCtrl::PrepareDlg(nullptr, nullptr);
    QCOMPARE(pOwned->parentWidget(), pWindow.get());
    pWindow.reset();
    QVERIFY(!pOwned);
    QVERIFY(CDlgCECCtrl::PrepareDlg(nullptr, nullptr));
}

// The window's tool bar opens each dialog over the window, the remote dialogs with every device listed;
// the window takes the shared ones along when it goes.
void TestRemoteDialogs::toolBarOpensTheDialogs()
{
    auto pWindow = std::make_unique<MainWindow>();
    pWindow->show();
    pWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pWindow.get()));
    CModalWatcher watcher;
    QStringList listAll;
    const auto noteAll = [&listAll](QWidget* pDlg) {
        listAll << QString::number(pDlg->findChild<QCheckBox*>("chkAllDevices")->isChecked());
        CModalWatcher::Dismiss()(pDlg);
    };
    watcher.Then(noteAll);
    watcher.Then(noteAll);
    watcher.Then(noteAll);
    for (const char* szAction : {"actionIrControl", "actionSerial", "actionCECControl", "actionSchedule"})
        pWindow->findChild<QAction*>(szAction)->trigger();
    QStringList listShown;
    for (const CModalWatcher::T_Shown& shown : watcher.Shown())
        listShown << shown.strClass + (shown.bHasParent ? " over the window" : "");
    QCOMPARE(listShown, QStringList({"CDlgIrCtrl over the window", "CDlgSerialMsg over the window",
                                     "CDlgCECCtrl over the window", "CDlgSchedule over the window"}));
    QCOMPARE(listAll, QStringList({"1", "1", "1"}));
    const QPointer<CDlgIrCtrl> pIr = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    QCOMPARE(pIr->parentWidget(), pWindow.get());
    pWindow.reset();
    QVERIFY(!pIr);
}

void TestRemoteDialogs::keyWithoutCheckedDeviceTellsSo()
{
    Dev(kRx200)->SetIrDev(kTv);
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, Dev(kRx200));
    auto* pPower = pDlg->findChild<QPushButton*>("btnKey_Power");
    QVERIFY(pPower->isEnabled());
    CheckDevices(pDlg, {});
    // A key enabled by other means still finds no device to send to.
    pPower->setEnabled(true);
    CModalWatcher watcher;
    pPower->click();
    QCOMPARE(watcher.BoxTexts(), QStringList{"No controlled device was selected."});
    QVERIFY(watcher.Shown().first().bHasParent);
    QVERIFY(pDlg->isEnabled());
}

// A device whose address is not known cannot be reached: its key fails at once instead of leaving the
// dialog disabled for good.
void TestRemoteDialogs::deviceWithoutAddressFailsAtOnce()
{
    Dev(kRx200)->SetIrDev(kTv);
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, Dev(kRx200));
    pDlg->findChild<QPushButton*>("btnKey_Power")->click();
    QCOMPARE(DevColor(pDlg, Dev(kRx200)), QColor(Qt::red));
    QVERIFY(pDlg->isEnabled());
}

void TestRemoteDialogs::removedDeviceLeavesTheTree()
{
    Dev(kTx1)->SetIrDev(kSoundBar);
    Dev(kRx200)->SetIrDev(kTv);
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    CheckDevices(pDlg, {Dev(kTx1), Dev(kRx200)});
    QCOMPARE(EnabledKeys(pDlg).size(), 9);
    QVERIFY(m_pFixture->Mgr().RemoveDevice(Dev(kTx1)));
    QCOMPARE(ListedNames(pDlg), QStringList({"Quad", "Lobby RX", "Wall RX"}));
    QCOMPARE(EnabledKeys(pDlg).size(), 50);
    // A device that goes while its type is being chosen takes its item and button along.
    CModalWatcher watcher;
    watcher.Then([this](QWidget* pWidget) {
        QVERIFY(m_pFixture->Mgr().RemoveDevice(Dev(kRx200)));
        ChooseType(kProjector)(pWidget);
    });
    TypeButton(pDlg, Dev(kRx200))->click();
    QCOMPARE(ListedNames(pDlg), QStringList({"Quad", "Wall RX"}));
    QCOMPARE(EnabledKeys(pDlg), QStringList());
}

void TestRemoteDialogs::nothingClipped_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* szKind : {"ir", "serial", "cec", "schedules", "schedule edit"})
        QTest::newRow(szKind) << szKind;
}

// As each dialog opens: its buttons, with the device list's type buttons, and labels have the room their
// texts need, with a device known only by its long host name and a schedule in the list.
void TestRemoteDialogs::nothingClipped()
{
    QFETCH(QString, kind);
    Dev(kRx500)->SetAlias(QString());
    Dev(kTx1)->SetIrDev(kTv);
    T_Schedule schedule;
    schedule.nType = E_SCHT_DAILY;
    schedule.execTime.nHour = 8;
    schedule.pScene = m_pScene;
    QCOMPARE(m_pFixture->Mgr().AddSchedule(schedule), 0);
    std::unique_ptr<QDialog> pOwned;
    QDialog* pDlg = nullptr;
    if (kind == "schedules")
        pOwned = std::make_unique<CDlgSchedule>();
    else if (kind == "schedule edit")
        pOwned = std::make_unique<CDlgScheduleEdit2>(&schedule);
    pDlg = pOwned ? pOwned.get() : Prepare(kind, nullptr, nullptr);
    pDlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(pDlg));
    QCOMPARE(ClippedWidgets(pDlg), QStringList());
}

// The labels stay as the devices' makers wrote them; tool tips and accessible names say it in English.
void TestRemoteDialogs::cecButtonsSayWhatTheyDo()
{
    CDlgCECCtrl* pDlg = CDlgCECCtrl::PrepareDlg(nullptr, nullptr);
    const auto* pPlay = pDlg->findChild<QPushButton*>("btnOpenMsg");
    const auto* pStandby = pDlg->findChild<QPushButton*>("btnCloseMsg");
    QCOMPARE(pPlay->text(), QString("一键播放"));
    QCOMPARE(pStandby->text(), QString("暂停"));
    QCOMPARE(pPlay->accessibleName(), QString("One-touch play"));
    QCOMPARE(pStandby->accessibleName(), QString("Standby"));
    QVERIFY(pPlay->toolTip().startsWith("One-touch play"));
    QVERIFY(pStandby->toolTip().startsWith("Standby"));
    DialogHooks::DestroySharedDialogs();
}

void TestRemoteDialogs::irRemoteFitsBesideTheWindow_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("labelsWhole");
    // The desktop's usual font: every label whole, the dialog at its usual size beside a 1280 x 800
    // window. A larger font: the dialog grows to what it needs, the keys stay narrow and elide.
    QTest::newRow("9 pt") << 9 << true;
    QTest::newRow("12 pt") << 12 << false;
}

void TestRemoteDialogs::irRemoteFitsBesideTheWindow()
{
    QFETCH(int, pointSize);
    QFETCH(bool, labelsWhole);
    const QFont fontBefore = QApplication::font();
    QFont font = fontBefore;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
    const auto restore = qScopeGuard([fontBefore] { QApplication::setFont(fontBefore); });
    Dev(kRx500)->SetAlias(QString());
    Dev(kTx1)->SetIrDev(kTv);
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    pDlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(pDlg));
    QCOMPARE(pDlg->size(), QSize(708, 664).expandedTo(pDlg->minimumSizeHint()));
    if (labelsWhole)
        QVERIFY(pDlg->width() <= 720 && pDlg->height() <= 680);

    const QStringList listNavigation{"btnKey_ArrowUp", "btnKey_ArrowDown", "btnKey_ArrowLeft",
                                     "btnKey_ArrowRight", "btnKey_OK"};
    QMap<QString, QRect> mapGeometry;
    for (QPushButton* pKey : KeyButtons(pDlg)) {
        const QString strName = pKey->objectName();
        mapGeometry.insert(strName, pKey->geometry());
        if (listNavigation.contains(strName)) {
            QVERIFY2(pKey->width() <= 50 && pKey->height() >= 50, qPrintable(strName));
        } else if (strName == "btnKey_Return" || strName == "btnKey_Menu") {
            QVERIFY2(pKey->width() <= 50 && pKey->height() == 40, qPrintable(strName));
        } else {
            QVERIFY2(pKey->width() <= 60, qPrintable(strName));
        }
        // However it is shown, the key's whole name is at hand.
        const QString strFull = strName == "btnKey_VolChannel"    ? QString("Volume channel")
                                : strName == "btnKey_VideoSource" ? QString("Video source")
                                                                  : pKey->text();
        QCOMPARE(pKey->toolTip(), strFull);
        QCOMPARE(pKey->accessibleName(), strFull);
    }
    const auto elidedKeys = [pDlg] {
        QStringList listNames;
        for (QPushButton* pKey : KeyButtons(pDlg)) {
            if (qobject_cast<CIrKeyButton*>(pKey)->IsElided())
                listNames << pKey->objectName();
        }
        return listNames;
    };
    QCOMPARE(elidedKeys().isEmpty(), labelsWhole);
    // Every key marked: nothing moves, and no label is cut for the mark.
    const QStringList listElided = elidedKeys();
    DevTree(pDlg)->setCurrentItem(DevItem(pDlg, Dev(kTx1)));
    QCOMPARE(MarkedKeys(pDlg).size(), 50);
    QCOMPARE(elidedKeys(), listElided);
    for (QPushButton* pKey : KeyButtons(pDlg))
        QCOMPARE(pKey->geometry(), mapGeometry.value(pKey->objectName()));

    // The type column stays whole beside the names, also with the dialog at its smallest.
    QTreeWidget* pTree = DevTree(pDlg);
    for (const QSize& size : {pDlg->size(), pDlg->minimumSizeHint()}) {
        pDlg->resize(size);
        QTRY_COMPARE(pDlg->size(), size);
        const QHeaderView* pHeader = pTree->header();
        QVERIFY(pHeader->sectionSize(0) >= pHeader->sectionSizeHint(0));
        QVERIFY(pHeader->sectionViewportPosition(1) + pHeader->sectionSize(1) <= pTree->viewport()->width());
        QVERIFY(pHeader->sectionSize(1) >= TypeButton(pDlg, Dev(kTx4))->sizeHint().width());
        QVERIFY(pHeader->sectionSize(1) >= pHeader->sectionSizeHint(1));
        QVERIFY(!pTree->horizontalScrollBar()->isVisible());
    }
}

HOI_TEST_MAIN(TestRemoteDialogs)

#include "tst_remotedialogs.moc"
