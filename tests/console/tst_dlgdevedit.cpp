// The device settings dialog and its address fields against the simulated demo installation, inside the
// sandbox: typing an address keystroke by keystroke, the IP modes, applying with Apply and OK while the
// device answers, fails or cannot be reached, and devices that leave the registry while it is open.
#include "dialogfixture.h"
#include "dlgdevedit.h"
#include "hoidev/hoidev.h"
#include "ipaddrwidget.h"
#include "modalwatcher.h"
#include "testmain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace HoiTest;

namespace {
const QString kTx1 = "ZTX100-0a1b2c000001";
const QString kTx2 = "ZTX100-0a1b2c000002";

template <typename T> T* Child(const QWidget& parent, const char* szName)
{
    T* pChild = parent.findChild<T*>(szName);
    if (!pChild)
        qFatal("no child %s", szName);
    return pChild;
}

QSpinBox* Field(const QIPAddrWidget& widget, int nField)
{
    return widget.findChild<QSpinBox*>(QString("sbField%1").arg(nField));
}

QString FieldTexts(const QIPAddrWidget& widget)
{
    QStringList listTexts;
    for (int i = 1; i <= 4; ++i)
        listTexts << Field(widget, i)->text();
    return listTexts.join('.');
}

int FocusedField(const QIPAddrWidget& widget)
{
    for (int i = 1; i <= 4; ++i) {
        if (Field(widget, i)->hasFocus())
            return i;
    }
    return 0;
}

// Keystrokes to whatever has the focus, as a person types them: characters, and <Left>, <Right>, <End>.
void Type(const QString& strKeys)
{
    static const QMap<QString, Qt::Key> kKeys = {
        {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"End", Qt::Key_End}};
    for (int i = 0; i < strKeys.size(); ++i) {
        if (strKeys.at(i) == '<') {
            const int nEnd = strKeys.indexOf('>', i);
            QTest::keyClick(QApplication::focusWidget(), kKeys.value(strKeys.mid(i + 1, nEnd - i - 1)));
            i = nEnd;
        } else {
            QTest::keyClick(QApplication::focusWidget(), strKeys.at(i).toLatin1());
        }
    }
}

bool ShowActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}
} // namespace

class TestDlgDevEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addressFollowsTheKeystrokes_data();
    void addressFollowsTheKeystrokes();
    void addressTypedAfterAClick_data();
    void addressTypedAfterAClick();
    void showsTheDeviceSettings_data();
    void showsTheDeviceSettings();
    void modesAndDevicesChangeTheFields();
    void applyWaitsForTheDevice_data();
    void applyWaitsForTheDevice();
    void removedDeviceLeavesTheDialog_data();
    void removedDeviceLeavesTheDialog();
};

void TestDlgDevEdit::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestDlgDevEdit::addressFollowsTheKeystrokes_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<int>("focused");
    QTest::newRow("an address, field by field") << "0.0.0.0"
                                                << "192.168.1.10"
                                                << "192.168.1.10" << 4;
    QTest::newRow("three digits move on") << "0.0.0.0"
                                          << "192"
                                          << "192.0.0.0" << 2;
    QTest::newRow("a dot moves on") << "0.0.0.0"
                                    << "1."
                                    << "1.0.0.0" << 2;
    QTest::newRow("a fourth digit goes to the next field") << "0.0.0.0"
                                                           << "2555"
                                                           << "255.5.0.0" << 2;
    QTest::newRow("the last field keeps its digits") << "0.0.0.0"
                                                     << "<Right><Right><Right>255"
                                                     << "0.0.0.255" << 4;
    QTest::newRow("the right arrow stops at the last field") << "1.2.3.4"
                                                             << "<Right><Right><Right><Right>"
                                                             << "1.2.3.4" << 4;
    QTest::newRow("the left arrow goes back") << "1.2.3.4"
                                              << "<Right><Right><Left>"
                                              << "1.2.3.4" << 2;
    QTest::newRow("the left arrow stops at the first field") << "1.2.3.4"
                                                             << "<Left>"
                                                             << "1.2.3.4" << 1;
    QTest::newRow("a field entered is replaced") << "1.5.0.0"
                                                 << "<Right>9"
                                                 << "1.9.0.0" << 2;
    QTest::newRow("a lone zero is replaced") << "0.0.0.0"
                                             << "<End>7"
                                             << "7.0.0.0" << 1;
    QTest::newRow("a digit after another is added") << "3.0.0.0"
                                                    << "<End>7"
                                                    << "37.0.0.0" << 1;
}

void TestDlgDevEdit::addressFollowsTheKeystrokes()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, texts);
    QFETCH(int, focused);
    QIPAddrWidget widget;
    widget.SetText(start);
    QVERIFY(ShowActive(widget));
    Field(widget, 1)->setFocus();
    Type(keys);
    QCOMPARE(FieldTexts(widget), texts);
    QCOMPARE(widget.GetText(), texts);
    QCOMPARE(FocusedField(widget), focused);
}

void TestDlgDevEdit::addressTypedAfterAClick_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("clickedField");
    QTest::addColumn<double>("clickedAt");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("texts");
    QTest::newRow("into a lone zero") << "0.0.0.0" << 1 << 0.5 << "192.168.1.10"
                                      << "192.168.1.10";
    QTest::newRow("between two digits") << "10.77.1.11" << 1 << 0.5 << "192.168.1.10"
                                        << "192.168.1.10";
    QTest::newRow("at the left edge") << "10.77.1.11" << 1 << 0.05 << "192.168.1.10"
                                      << "192.168.1.10";
    QTest::newRow("at the right edge") << "10.77.1.11" << 1 << 0.95 << "192.168.1.10"
                                       << "192.168.1.10";
    QTest::newRow("into a later field") << "10.77.1.11" << 3 << 0.5 << "5.20"
                                        << "10.77.5.20";
}

// A click into a field selects its text as Tab does, wherever in the field it lands.
void TestDlgDevEdit::addressTypedAfterAClick()
{
    QFETCH(QString, start);
    QFETCH(int, clickedField);
    QFETCH(double, clickedAt);
    QFETCH(QString, keys);
    QFETCH(QString, texts);
    QIPAddrWidget widget;
    widget.SetText(start);
    QVERIFY(ShowActive(widget));
    auto* pText = Field(widget, clickedField)->findChild<QLineEdit*>();
    QTest::mouseClick(pText, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(pText->width() * clickedAt), pText->height() / 2));
    QCOMPARE(FocusedField(widget), clickedField);
    Type(keys);
    QCOMPARE(widget.GetText(), texts);
}

void TestDlgDevEdit::showsTheDeviceSettings_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("addressEnabled");
    QTest::newRow("auto") << int(CHOIDev::E_IM_AUTOIP) << "rbAutoIP" << false;
    QTest::newRow("DHCP") << int(CHOIDev::E_IM_DHCP) << "rbDHCP" << false;
    QTest::newRow("static") << int(CHOIDev::E_IM_STATIC) << "rbStaticIP" << true;
}

void TestDlgDevEdit::showsTheDeviceSettings()
{
    QFETCH(int, mode);
    QFETCH(QString, checked);
    QFETCH(bool, addressEnabled);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    fixture.AddDev(kTx2);
    CHOIDev* pDev = fixture.AddDev(kTx1);
    QVERIFY(fixture.ReadBack(pDev));
    pDev->SetIpMode(CHOIDev::IPMode(mode));
    CDlgDevEdit dlg(pDev);
    QVERIFY(ShowActive(dlg));
    QCOMPARE(dlg.windowTitle(), QString("Device Settings"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(Child<QComboBox>(dlg, "cbDevices")->count(), 2);
    QCOMPARE(Child<QComboBox>(dlg, "cbDevices")->currentText(), QString("Camera 1"));
    QCOMPARE(Child<QLineEdit>(dlg, "edtName")->text(), QString("Camera 1"));
    QCOMPARE(Child<QLineEdit>(dlg, "edtHostnameID")->text(), QString("0a1b2c000001"));
    QVERIFY(Child<QLineEdit>(dlg, "edtHostnameID")->isReadOnly());
    QVERIFY(Child<QRadioButton>(dlg, qPrintable(checked))->isChecked());
    QCOMPARE(Child<QIPAddrWidget>(dlg, "edtIPAddr")->GetText(), QString("10.77.1.11"));
    QCOMPARE(Child<QIPAddrWidget>(dlg, "edtNetmask")->GetText(), QString("255.255.0.0"));
    QCOMPARE(Child<QIPAddrWidget>(dlg, "edtIPAddr")->isEnabled(), addressEnabled);
    QCOMPARE(Child<QIPAddrWidget>(dlg, "edtNetmask")->isEnabled(), addressEnabled);
    QVERIFY(ClippedWidgets(&dlg).isEmpty());
}

void TestDlgDevEdit::modesAndDevicesChangeTheFields()
{
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDhcp = fixture.AddDev(kTx1);
    pDhcp->SetIpMode(CHOIDev::E_IM_DHCP);
    CHOIDev* pStatic = fixture.AddDev(kTx2);
    pStatic->SetAlias("Stage");
    pStatic->SetIpMode(CHOIDev::E_IM_STATIC);
    pStatic->SetNetmask("255.255.255.0");
    CDlgDevEdit dlg(pDhcp);
    QVERIFY(ShowActive(dlg));
    auto* pAddress = Child<QIPAddrWidget>(dlg, "edtIPAddr");
    auto* pNetmask = Child<QIPAddrWidget>(dlg, "edtNetmask");
    QVERIFY(!pAddress->isEnabled() && !pNetmask->isEnabled());
    QTest::mouseClick(Child<QRadioButton>(dlg, "rbStaticIP"), Qt::LeftButton);
    QVERIFY(pAddress->isEnabled() && pNetmask->isEnabled());
    QTest::mouseClick(Child<QRadioButton>(dlg, "rbDHCP"), Qt::LeftButton);
    QVERIFY(!pAddress->isEnabled() && !pNetmask->isEnabled());

    // Another device reloads every field.
    Child<QComboBox>(dlg, "cbDevices")->setCurrentIndex(1);
    QCOMPARE(Child<QLineEdit>(dlg, "edtName")->text(), QString("Stage"));
    QCOMPARE(Child<QLineEdit>(dlg, "edtHostnameID")->text(), QString("0a1b2c000002"));
    QVERIFY(Child<QRadioButton>(dlg, "rbStaticIP")->isChecked());
    QCOMPARE(pAddress->GetText(), QString("10.77.1.12"));
    QCOMPARE(pNetmask->GetText(), QString("255.255.255.0"));
    QVERIFY(pAddress->isEnabled() && pNetmask->isEnabled());
}

void TestDlgDevEdit::applyWaitsForTheDevice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("stillOpen");
    const QStringList listNone;
    const QStringList listFailed = {"apply to device failed."};
    const QStringList listRefused = {"Failed to apply settings to devices."};
    QTest::newRow("Apply, device answers") << "Apply"
                                           << "answers" << listNone << true;
    QTest::newRow("OK, device answers") << "OK"
                                        << "answers" << listNone << false;
    QTest::newRow("Apply, device goes offline") << "Apply"
                                                << "faulty" << listFailed << true;
    QTest::newRow("OK, device goes offline") << "OK"
                                             << "faulty" << listFailed << false;
    QTest::newRow("Apply, device out of reach") << "Apply"
                                                << "unreachable" << listRefused << true;
    QTest::newRow("OK, device out of reach") << "OK"
                                             << "unreachable" << listRefused << true;
}

void TestDlgDevEdit::applyWaitsForTheDevice()
{
    QFETCH(QString, button);
    QFETCH(QString, device);
    QFETCH(QStringList, boxes);
    QFETCH(bool, stillOpen);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = fixture.AddDev(kTx1);
    QVERIFY(fixture.ReadBack(pDev));
    if (device == "faulty")
        QVERIFY(fixture.SetFaults(kTx1, {{"offline", true}}));
    if (device == "unreachable") {
        pDev->CloseChannel();
        pDev->SetMaxConnectCount(0);
    }
    fixture.Mark();

    CDlgDevEdit dlg(pDev);
    QVERIFY(ShowActive(dlg));
    QSignalSpy changes(&dlg, &CDlgDevEdit::onDevChanged);
    QSignalSpy reports(pDev, &CHOIDev::OnCmdCompleted);
    auto* pName = Child<QLineEdit>(dlg, "edtName");
    pName->setFocus();
    pName->selectAll();
    // Spaces, signs and letters beyond ASCII: the device is sent them percent-encoded.
    QTest::keyClicks(pName, "Front #1 ");
    QTest::sendKeyEvent(QTest::Click, pName, Qt::Key_Odiaeresis, QString(QChar(0xf6)), Qt::NoModifier);
    QTest::mouseClick(Child<QRadioButton>(dlg, "rbStaticIP"), Qt::LeftButton);
    Child<QIPAddrWidget>(dlg, "edtNetmask")->SetText("0.0.0.0");

    CModalWatcher watcher;
    auto* pButtons = Child<QDialogButtonBox>(dlg, "buttonBox");
    QTest::mouseClick(pButtons->button(button == "OK" ? QDialogButtonBox::Ok : QDialogButtonBox::Apply),
                      Qt::LeftButton);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<CHOIDev*>(), pDev);
    QCOMPARE(pDev->GetAlias(), QString("Front #1 %1").arg(QChar(0xf6)));
    QCOMPARE(Child<QComboBox>(dlg, "cbDevices")->currentText(), pDev->GetAlias());
    if (device != "unreachable") {
        // Nothing can be changed while the device works.
        QVERIFY(!dlg.isEnabled());
        QVERIFY(dlg.isVisible());
        QVERIFY(reports.wait(kLongMs));
    }
    QTRY_COMPARE_WITH_TIMEOUT(watcher.BoxTexts(), boxes, kMediumMs);
    QVERIFY(dlg.isEnabled());
    QCOMPARE(dlg.isVisible(), stillOpen);
    if (!stillOpen)
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const QStringList listNames = fixture.Received(kTx1, "param_write", "name");
    const QStringList listValues = fixture.Received(kTx1, "param_write", "value");
    if (device == "answers") {
        QCOMPARE(listNames, QStringList({"name", "ip_mode", "ipaddr", "netmask"}));
        QCOMPARE(listValues, QStringList({"Front%20%231%20%C3%B6", "static", "10.77.1.11", ""}));
        QCOMPARE(fixture.Received(kTx1, "param_save").size(), 1);
    } else {
        QCOMPARE(listNames, QStringList());
    }
}

void TestDlgDevEdit::removedDeviceLeavesTheDialog_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("while the dialog shows it") << false;
    QTest::newRow("while OK waits for its report") << true;
}

void TestDlgDevEdit::removedDeviceLeavesTheDialog()
{
    QFETCH(bool, waiting);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    QPointer<CHOIDev> pGone = fixture.AddDev(kTx1);
    CHOIDev* pOther = fixture.AddDev(kTx2);
    CDlgDevEdit dlg(pGone);
    QVERIFY(ShowActive(dlg));
    if (waiting) {
        // The device keeps its answer back while it is removed.
        QVERIFY(fixture.SetFaults(kTx1, {{"reply_delay_ms", 60000}}));
        QTest::mouseClick(Child<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QVERIFY(!dlg.isEnabled());
    }
    QVERIFY(fixture.Mgr().RemoveDevice(pGone));
    QTRY_VERIFY_WITH_TIMEOUT(!pGone, kMediumMs);
    auto* pCombo = Child<QComboBox>(dlg, "cbDevices");
    QCOMPARE(pCombo->count(), 1);
    QCOMPARE(pCombo->itemText(0), pOther->GetName());
    QVERIFY(dlg.isEnabled());
    QCOMPARE(dlg.isVisible(), !waiting);
    if (waiting)
        return;
    // No other device takes the removed one's place unasked.
    QCOMPARE(pCombo->currentIndex(), -1);
    QVERIFY(!Child<QLineEdit>(dlg, "edtName")->isEnabled());
    QVERIFY(Child<QLineEdit>(dlg, "edtName")->text().isEmpty());
    QVERIFY(!Child<QGroupBox>(dlg, "gbIPAddr")->isEnabled());
    CModalWatcher watcher;
    QSignalSpy changes(&dlg, &CDlgDevEdit::onDevChanged);
    QTest::mouseClick(Child<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Apply),
                      Qt::LeftButton);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(watcher.BoxTexts(), QStringList());
    pCombo->setCurrentIndex(0);
    QCOMPARE(Child<QLineEdit>(dlg, "edtName")->text(), pOther->GetName());
}

HOI_TEST_MAIN(TestDlgDevEdit)
#include "tst_dlgdevedit.moc"
