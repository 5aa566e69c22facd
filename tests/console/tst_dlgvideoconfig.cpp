// The video settings dialog against the simulated demo installation, inside the sandbox: the inputs of
// each encoder interface, the forced resolutions, what OK sends with and without the advanced encoder
// settings, the failure texts, and a device that leaves the registry while the dialog is open.
#include "dialogfixture.h"
#include "dlgvideoconfig.h"
#include "hoidev/hoidev.h"
#include "modalwatcher.h"
#include "testmain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

using namespace HoiTest;

namespace {
const QString kTx1 = "ZTX100-0a1b2c000001";
const QString kQuad = "ZTX400-0a1b2c000004";
const QString kRx = "ZRX200-0a1b2c000011";

template <typename T> T* Child(const QWidget& parent, const char* szName)
{
    T* pChild = parent.findChild<T*>(szName);
    if (!pChild)
        qFatal("no child %s", szName);
    return pChild;
}

QList<QRadioButton*> Inputs(const QDialog& dlg)
{
    return Child<QGroupBox>(dlg, "gbVideoInput")->findChildren<QRadioButton*>();
}

QStringList Texts(const QList<QRadioButton*>& listButtons)
{
    QStringList listTexts;
    for (const QRadioButton* pButton : listButtons)
        listTexts << pButton->text();
    return listTexts;
}

QStringList Items(const QComboBox* pCombo)
{
    QStringList listItems;
    for (int i = 0; i < pCombo->count(); ++i)
        listItems << pCombo->itemText(i);
    return listItems;
}

bool IsAdvancedTabEnabled(const QDialog& dlg)
{
    auto* pTabs = Child<QTabWidget>(dlg, "tabWidget");
    return pTabs->isTabEnabled(pTabs->indexOf(Child<QWidget>(dlg, "tabAdvanced")));
}

void ClickOk(const QDialog& dlg)
{
    QTest::mouseClick(Child<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}
} // namespace

class TestDlgVideoConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheChoicesOfTheDevice_data();
    void showsTheChoicesOfTheDevice();
    void labelsOfInputsAndResolutions();
    void rateControlPagesAndQpRange();
    void okSendsTheSettings_data();
    void okSendsTheSettings();
    void okNeedsAnInput();
    void failuresAreNamed_data();
    void failuresAreNamed();
    void removedDeviceClosesTheDialog();
};

void TestDlgVideoConfig::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestDlgVideoConfig::showsTheChoicesOfTheDevice_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QStringList>("resolutions");
    QTest::addColumn<bool>("advanced");
    const QStringList listTx100 = {"1920x1080 (60fps)", "1280x720 (60fps)"};
    const QStringList listQuad = {"1920x1080 (60fps)", "1920x1080 (50fps)", "1280x720 (60fps)",
                                  "3840x2160 (30fps)"};
    QTest::newRow("one input, checked and fixed")
        << kTx1 << QStringList({"HDMI IN1"}) << "HDMI IN1" << listTx100 << true;
    QTest::newRow("interface 1 of four")
        << kQuad + ":1" << QStringList({"AUTO", "HDMI IN1", "VGA IN1"}) << "" << listQuad << true;
    QTest::newRow("interface 3 of four")
        << kQuad + ":3" << QStringList({"HDMI IN3", "LINE IN1"}) << "" << listQuad << true;
    QTest::newRow("decoder without inputs") << kRx << QStringList() << "" << listTx100 << false;
}

void TestDlgVideoConfig::showsTheChoicesOfTheDevice()
{
    QFETCH(QString, host);
    QFETCH(QStringList, inputs);
    QFETCH(QString, checked);
    QFETCH(QStringList, resolutions);
    QFETCH(bool, advanced);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = fixture.AddDev(host);
    QVERIFY(fixture.ReadBack(pDev));
    CDlgVideoConfig dlg(pDev);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("Video Settings"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(Child<QTabWidget>(dlg, "tabWidget")->currentWidget(), Child<QWidget>(dlg, "tabBasic"));
    QCOMPARE(Texts(Inputs(dlg)), inputs);
    QCOMPARE(Child<QGroupBox>(dlg, "gbVideoInput")->isVisible(), !inputs.isEmpty());
    QStringList listChecked;
    for (const QRadioButton* pButton : Inputs(dlg)) {
        if (pButton->isChecked())
            listChecked << pButton->text();
        QCOMPARE(pButton->isEnabled(), inputs.size() > 1);
    }
    QCOMPARE(listChecked.join(','), checked);
    auto* pResolutions = Child<QComboBox>(dlg, "cbVoResulotion");
    QCOMPARE(Items(pResolutions), resolutions);
    // The device reports the one it forces.
    QCOMPARE(pResolutions->currentData().toString(), pDev->GetFvo());
    QCOMPARE(pDev->GetFvo(), QString("1920x1080_60"));
    QCOMPARE(IsAdvancedTabEnabled(dlg), advanced);
    QVERIFY(!Child<QGroupBox>(dlg, "gbAdvance")->isChecked());
    // The encoder settings the device reported.
    QCOMPARE(Child<QComboBox>(dlg, "cbEncMode")->currentText(), QString("vbr"));
    QCOMPARE(Child<QSpinBox>(dlg, "sbVBRMaxBitrate")->value(), 12000);
    QCOMPARE(Child<QSpinBox>(dlg, "sbVBRMinQP")->value(), 20);
    QCOMPARE(Child<QSpinBox>(dlg, "sbVBRMaxQP")->value(), 40);
    QCOMPARE(Child<QSpinBox>(dlg, "sbCBRAvgBitrate")->value(), 8000);
    QCOMPARE(Child<QSpinBox>(dlg, "sbFixqpIQP")->value(), 26);
    QCOMPARE(Child<QSpinBox>(dlg, "sbFixqpPQP")->value(), 28);
    QCOMPARE(Child<QSpinBox>(dlg, "sbEncGOP")->value(), 60);
    QCOMPARE(Child<QSpinBox>(dlg, "sbEncFPS")->value(), 60);
    QCOMPARE(Child<QComboBox>(dlg, "cbTranType")->currentText(), QString("raw"));
    QVERIFY(ClippedWidgets(&dlg).isEmpty());
}

void TestDlgVideoConfig::labelsOfInputsAndResolutions()
{
    CConsoleFixture fixture("<hoiprod><product id=\"VT\" name=\"VT\" type=\"tx\" "
                            "tx_video_input=\"auto,Hdmi2,vga1,CVBS1,LineIn2,sdi1,,hdmix\" "
                            "force_resolution=\"1920x1080_60,800x600,_60,,3840x2160_29.97\"/></hoiprod>");
    QVERIFY(fixture.IsValid());
    CHOIDev* pDev = fixture.AddDev("VT-0a0000000001");
    pDev->SetFvo("800x600");
    CDlgVideoConfig dlg(pDev);
    QCOMPARE(Texts(Inputs(dlg)),
             QStringList({"AUTO", "HDMI IN2", "VGA IN1", "CVBS IN1", "LINE IN2", "sdi1", "HDMI INx"}));
    // Four buttons to a row.
    auto* pGrid = qobject_cast<QGridLayout*>(Child<QGroupBox>(dlg, "gbVideoInput")->layout());
    QCOMPARE(pGrid->objectName(), QString("gridLayoutVI"));
    int nRow = 0;
    int nColumn = 0;
    int nSpan = 0;
    pGrid->getItemPosition(pGrid->indexOf(Inputs(dlg).at(5)), &nRow, &nColumn, &nSpan, &nSpan);
    QCOMPARE(QPoint(nColumn, nRow), QPoint(1, 1));
    auto* pResolutions = Child<QComboBox>(dlg, "cbVoResulotion");
    QCOMPARE(Items(pResolutions),
             QStringList({"1920x1080 (60fps)", "800x600", "_60", "3840x2160 (29.97fps)"}));
    QCOMPARE(pResolutions->currentText(), QString("800x600"));

    // A product without forced resolutions leaves its box empty and disabled.
    CConsoleFixture bare("<hoiprod><product id=\"VB\" name=\"VB\" type=\"tx\"/></hoiprod>");
    CDlgVideoConfig empty(bare.AddDev("VB-0a0000000002"));
    QCOMPARE(Child<QComboBox>(empty, "cbVoResulotion")->count(), 0);
    QVERIFY(!Child<QComboBox>(empty, "cbVoResulotion")->isEnabled());
    QVERIFY(Child<QGroupBox>(empty, "gbVideoInput")->isHidden());
}

void TestDlgVideoConfig::rateControlPagesAndQpRange()
{
    CConsoleFixture fixture;
    QVERIFY(fixture.IsValid());
    CDlgVideoConfig dlg(fixture.AddDev(kTx1));
    auto* pMode = Child<QComboBox>(dlg, "cbEncMode");
    QCOMPARE(Items(pMode), QStringList({"vbr", "cbr", "fixqp"}));
    QCOMPARE(Items(Child<QComboBox>(dlg, "cbProfile")),
             QStringList({"H.264 High Profile", "H.264 Main Profile", "H.264 Baseline Profile"}));
    QCOMPARE(Items(Child<QComboBox>(dlg, "cbTranType")), QStringList({"raw", "ts"}));
    auto* pPages = Child<QStackedWidget>(dlg, "stackedWidget");
    const QStringList listPages = {"pgVBR", "pgCBR", "pgFixqp"};
    for (int i = 0; i < pMode->count(); ++i) {
        pMode->setCurrentIndex(i);
        QCOMPARE(pPages->currentWidget()->objectName(), listPages.at(i));
    }

    auto* pMin = Child<QSpinBox>(dlg, "sbVBRMinQP");
    auto* pMax = Child<QSpinBox>(dlg, "sbVBRMaxQP");
    pMax->setValue(10);
    pMin->setValue(30);
    QCOMPARE(pMax->minimum(), 30);
    QCOMPARE(pMax->maximum(), 51);
    QCOMPARE(pMax->value(), 30);
    QCOMPARE(Child<QLabel>(dlg, "lbVBRMaxQPTip")->text(), QString("30~51"));
    pMin->setValue(5);
    QCOMPARE(pMax->minimum(), 5);
    QCOMPARE(Child<QLabel>(dlg, "lbVBRMaxQPTip")->text(), QString("5~51"));
}

void TestDlgVideoConfig::okSendsTheSettings_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("configs");
    const QStringList listNone;
    const QStringList listVfo = {"vfo=1280x720_60"};
    QTest::newRow("one input, basic settings only")
        << kTx1 << ""
        << "" << QStringList({"vi=1 0a1b2c000001:hdmi1:-:-"}) << listVfo << listNone;
    QTest::newRow("decoder: no input to send") << kRx << ""
                                               << "" << listNone << listVfo << listNone;
    QTest::newRow("advanced settings of a decoder are never sent")
        << kRx << ""
        << "cbr" << listNone << listVfo << listNone;
    QTest::newRow("advanced, constant bit rate")
        << kQuad + ":2"
        << "HDMI IN2"
        << "cbr" << QStringList({"vi=2 0a1b2c000004:hdmi2:-:mp"}) << listVfo
        << QStringList({"--enc-rc-mode=cbr", "--cbr-avg-bitrate=5000", "--enc-gop=30", "--enc-fps=25",
                        "--transport-type=ts"});
    QTest::newRow("advanced, variable bit rate")
        << kQuad + ":1"
        << "VGA IN1"
        << "vbr" << QStringList({"vi=1 0a1b2c000004:vga1:-:mp"}) << listVfo
        << QStringList({"--enc-rc-mode=vbr", "--vbr-max-bitrate=9000", "--vbr-min-qp=22", "--vbr-max-qp=44",
                        "--enc-gop=30", "--enc-fps=25", "--transport-type=ts"});
    QTest::newRow("advanced, fixed quantisers")
        << kQuad + ":1"
        << "AUTO"
        << "fixqp" << QStringList({"vi=1 0a1b2c000004:auto:-:mp"}) << listVfo
        << QStringList({"--enc-rc-mode=fixqp", "--fixqp-iqp=31", "--fixqp-pqp=33", "--enc-gop=30",
                        "--enc-fps=25", "--transport-type=ts"});
}

void TestDlgVideoConfig::okSendsTheSettings()
{
    QFETCH(QString, host);
    QFETCH(QString, input);
    QFETCH(QString, mode);
    QFETCH(QStringList, options);
    QFETCH(QStringList, params);
    QFETCH(QStringList, configs);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = fixture.AddDev(host);
    QVERIFY(fixture.ReadBack(pDev));
    fixture.Mark();
    CDlgVideoConfig dlg(pDev);
    dlg.show();
    for (QRadioButton* pButton : Inputs(dlg)) {
        if (pButton->text() == input)
            QTest::mouseClick(pButton, Qt::LeftButton);
    }
    Child<QComboBox>(dlg, "cbVoResulotion")
        ->setCurrentIndex(Child<QComboBox>(dlg, "cbVoResulotion")->findText("1280x720 (60fps)"));
    // Every advanced field changed; only those of the mode chosen are sent, and only when asked.
    Child<QComboBox>(dlg, "cbProfile")->setCurrentIndex(1);
    Child<QSpinBox>(dlg, "sbCBRAvgBitrate")->setValue(5000);
    Child<QSpinBox>(dlg, "sbVBRMaxBitrate")->setValue(9000);
    Child<QSpinBox>(dlg, "sbVBRMinQP")->setValue(22);
    Child<QSpinBox>(dlg, "sbVBRMaxQP")->setValue(44);
    Child<QSpinBox>(dlg, "sbFixqpIQP")->setValue(31);
    Child<QSpinBox>(dlg, "sbFixqpPQP")->setValue(33);
    Child<QSpinBox>(dlg, "sbEncGOP")->setValue(30);
    Child<QSpinBox>(dlg, "sbEncFPS")->setValue(25);
    Child<QComboBox>(dlg, "cbTranType")->setCurrentText("ts");
    if (!mode.isEmpty()) {
        Child<QGroupBox>(dlg, "gbAdvance")->setChecked(true);
        Child<QComboBox>(dlg, "cbEncMode")->setCurrentText(mode);
    }

    CModalWatcher watcher;
    QSignalSpy finished(&dlg, &QDialog::finished);
    ClickOk(dlg);
    // The dialog waits for the device's report.
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.isEnabled());
    QVERIFY(finished.wait(kLongMs));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(watcher.BoxTexts(), QStringList());
    const auto Writes = [&](const QString& strKind) {
        QStringList listWrites;
        for (const QJsonObject& entry : fixture.Received(SimHost(host), strKind))
            listWrites << entry.value("name").toString() + "=" + entry.value("value").toString();
        return listWrites;
    };
    QCOMPARE(Writes("option_write"), options);
    QCOMPARE(Writes("param_write"), params);
    QCOMPARE(fixture.Received(SimHost(host), "config_write", "text"), configs);
    QCOMPARE(pDev->GetFvo(), QString("1280x720_60"));
}

void TestDlgVideoConfig::okNeedsAnInput()
{
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = fixture.AddDev(kQuad + ":1");
    QVERIFY(fixture.ReadBack(pDev));
    fixture.Mark();
    CDlgVideoConfig dlg(pDev);
    dlg.show();
    auto* pTabs = Child<QTabWidget>(dlg, "tabWidget");
    pTabs->setCurrentWidget(Child<QWidget>(dlg, "tabAdvanced"));
    CModalWatcher watcher;
    ClickOk(dlg);
    QCOMPARE(watcher.BoxTexts(), QStringList({"Select an video input to apply!"}));
    QVERIFY(watcher.Shown().first().bHasParent);
    QCOMPARE(pTabs->currentWidget(), Child<QWidget>(dlg, "tabBasic"));
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.isEnabled());
    QVERIFY(fixture.Received(kQuad, "command").isEmpty());
}

void TestDlgVideoConfig::failuresAreNamed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("encoder goes offline") << kTx1 << "faulty"
                                          << "apply to device failed." << false;
    QTest::newRow("decoder goes offline") << kRx << "faulty"
                                          << "apply to device failed." << false;
    QTest::newRow("encoder out of reach") << kTx1 << "unreachable"
                                          << "Failed to apply settings to devices." << true;
    QTest::newRow("decoder out of reach") << kRx << "unreachable"
                                          << "Failed to apply settings to devices." << true;
}

void TestDlgVideoConfig::failuresAreNamed()
{
    QFETCH(QString, host);
    QFETCH(QString, device);
    QFETCH(QString, box);
    QFETCH(bool, stillOpen);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = fixture.AddDev(host);
    QVERIFY(fixture.ReadBack(pDev));
    if (device == "faulty") {
        QVERIFY(fixture.SetFaults(host, {{"offline", true}}));
    } else {
        pDev->CloseChannel();
        pDev->SetMaxConnectCount(0);
    }
    CDlgVideoConfig dlg(pDev);
    dlg.show();
    CModalWatcher watcher;
    ClickOk(dlg);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.BoxTexts(), QStringList({box}), kLongMs);
    QVERIFY(watcher.Shown().first().bHasParent);
    QVERIFY(dlg.isEnabled());
    QCOMPARE(dlg.isVisible(), stillOpen);
    QCOMPARE(Child<QTabWidget>(dlg, "tabWidget")->currentWidget(), Child<QWidget>(dlg, "tabBasic"));
}

void TestDlgVideoConfig::removedDeviceClosesTheDialog()
{
    CConsoleFixture fixture;
    QVERIFY(fixture.IsValid());
    QPointer<CHOIDev> pDev = fixture.AddDev(kTx1);
    CDlgVideoConfig dlg(pDev);
    dlg.show();
    QVERIFY(fixture.Mgr().RemoveDevice(pDev));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QTRY_VERIFY_WITH_TIMEOUT(!pDev, kShortMs);
    // Nothing is left to apply to.
    CModalWatcher watcher;
    dlg.accept();
    QCOMPARE(watcher.BoxTexts(), QStringList());
}

HOI_TEST_MAIN(TestDlgVideoConfig)
#include "tst_dlgvideoconfig.moc"
