// The volume settings dialog, its channel boxes and the suppressor prompt against the simulated demo
// installation, inside the sandbox: the boxes each product gets, the level scale, the quiet time before a
// change is sent, mute, gain steps, phantom power, the suppressor, and what happens to changes still
// waiting when the dialog closes or its device leaves the registry.
#include "dialogfixture.h"
#include "dlgsuppressor.h"
#include "dlgvolumeconfig.h"
#include "gaingroupbox.h"
#include "hoidev/hoidev.h"
#include "modalwatcher.h"
#include "testmain.h"
#include "volumegroupbox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QtTest>

using namespace HoiTest;

namespace {
// Three products with different channel sets, as the rows of boxesOfTheProduct show: kQuad has two
// of each channel and gains of 0 to 30, kAudio four line inputs and one microphone with gains of 6
// to 24, kWallRx one line output and no gain box. kQuad is added to the registry as kQuad + ":1",
// while the simulator and its journal are asked for it without the suffix.
const QString kQuad = "ZTX400-0a1b2c000004";
const QString kAudio = "ZTX110-0a1b2c000005";
const QString kWallRx = "ZRX500-0a1b2c000017";
// Long enough that no quiet time ends while a test looks at what waits.
constexpr int kNeverMs = 600000;
// Short enough for a test to wait it out. The tests that must prove a change was sent by something
// other than this timer set kNeverMs instead.
constexpr int kQuietMs = 150;

// Finds a descendant at any depth by its object name. A missing name ends the whole run through
// qFatal, because QVERIFY cannot be used in a function that returns a value; callers therefore use
// the result without a null check.
template <typename T> T* Child(const QWidget& parent, const char* szName)
{
    T* pChild = parent.findChild<T*>(szName);
    if (!pChild)
        qFatal("no child %s", szName);
    return pChild;
}

// Lists the titles in the order of the child tree, so a comparison with the result checks the
// order of the boxes as well as their presence.
template <typename T> QStringList Titles(const QWidget& tab)
{
    QStringList listTitles;
    for (const T* pBox : tab.findChildren<T*>())
        listTitles << pBox->title();
    return listTitles;
}

// Picks a channel box by type and title. The type matters: "Line In 1" is the title of both a
// CVolumeGroupBox and a CGainGroupBox in the same dialog.
template <typename T> T* Box(const QDialog& dlg, const QString& strTitle)
{
    for (T* pBox : dlg.findChildren<T*>()) {
        if (pBox->title() == strTitle)
            return pBox;
    }
    qFatal("no box %s", qPrintable(strTitle));
    return nullptr;
}

// Types a number into a field and confirms it with Enter.
void Enter(QSpinBox* pField, const QString& strNumber)
{
    pField->setFocus();
    // The typed digits have to replace the number shown, not be inserted into it.
    pField->selectAll();
    QTest::keyClicks(pField, strNumber);
    QTest::keyClick(pField, Qt::Key_Enter);
}

// QSlider fills its style option in a protected method, so the same fields are set here by hand
// and the style is asked where the handle lies. The result is in the slider's own coordinates.
QPoint HandleCentre(QSlider* pSlider)
{
    QStyleOptionSlider option;
    option.initFrom(pSlider);
    option.orientation = pSlider->orientation();
    option.minimum = pSlider->minimum();
    option.maximum = pSlider->maximum();
    option.sliderPosition = pSlider->sliderPosition();
    option.sliderValue = pSlider->value();
    option.singleStep = pSlider->singleStep();
    option.pageStep = pSlider->pageStep();
    option.tickPosition = pSlider->tickPosition();
    // This is how QSlider sets the flag for a vertical slider; a horizontal one would also depend
    // on the layout direction.
    option.upsideDown = !pSlider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return pSlider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, pSlider)
        .center();
}

// Drags a vertical slider's handle by the mouse, in small moves, nPixels upwards.
void Drag(QSlider* pSlider, int nPixels)
{
    // The press has to hit the handle itself. On the groove the style may page or jump instead of
    // starting a drag.
    QPoint pos = HandleCentre(pSlider);
    QMouseEvent press(QEvent::MouseButtonPress, pos, pSlider->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pSlider, &press);
    // Each move covers 2 pixels, so an odd distance is rounded up: 5 pixels give three moves, 6
    // pixels in all. Screen y grows downwards, hence -2 for a drag upwards.
    for (int i = 0; i < qAbs(nPixels); i += 2) {
        pos.ry() += nPixels > 0 ? -2 : 2;
        // A move carries no button of its own, but the left button has to be in the set of held
        // buttons, or the slider does not treat it as part of the drag.
        QMouseEvent move(QEvent::MouseMove, pos, pSlider->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pSlider, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, pos, pSlider->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pSlider, &release);
}
} // namespace

class TestDlgVolumeConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void boxesOfTheProduct_data();
    void boxesOfTheProduct();
    void levelScale_data();
    void levelScale();
    void dragSendsOnceAfterTheQuietTime();
    void muteCancelsTheWaitingLevel();
    void waitingChangesAreSentWhenTheDialogCloses_data();
    void waitingChangesAreSentWhenTheDialogCloses();
    void gainSnapsToTheStep_data();
    void gainSnapsToTheStep();
    void phantomPowerAndMuteAreSentAtOnce();
    void suppressorModeLearnAndClear();
    void suppressorQuestionsAndFailures_data();
    void suppressorQuestionsAndFailures();
    void removedDeviceClosesTheDialog();

private:
    // The dialog for a device read back from the simulator, shown.
    std::unique_ptr<CDlgVolumeConfig> Open(CDialogFixture& fixture, const QString& strHost, CHOIDev** ppDev);
    // Waits until the simulated device has received nCount configuration writes since the fixture's mark.
    static bool WaitForWrites(CDialogFixture& fixture, const QString& strHost, int nCount);
};

void TestDlgVolumeConfig::initTestCase()
{
    // A failure here makes Qt Test skip all test functions, so none of them runs outside the
    // sandbox.
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestDlgVolumeConfig::init()
{
    // The delay is static and shared by all channel boxes, and some tests raise it to kNeverMs. It
    // is set again before each test function and each data row, so no test inherits it from the
    // one before.
    CAudioChannelBox::SetApplyDelayMs(kQuietMs);
}

// Adds the device, reads its state from the simulator and only then builds the dialog, so the
// boxes start from known values. On a failed read it returns null and leaves *ppDev untouched, so
// callers check the dialog first. Callers declare the fixture before the dialog, which means the
// dialog is destroyed first.
std::unique_ptr<CDlgVolumeConfig> TestDlgVolumeConfig::Open(CDialogFixture& fixture, const QString& strHost,
                                                            CHOIDev** ppDev)
{
    CHOIDev* pDev = fixture.AddDev(strHost);
    if (!fixture.ReadBack(pDev))
        return nullptr;
    // The mark comes after the read-back, so the traffic of that read does not count as something
    // the dialog sent.
    fixture.Mark();
    auto pDlg = std::make_unique<CDlgVolumeConfig>(pDev);
    pDlg->show();
    *ppDev = pDev;
    return pDlg;
}

bool TestDlgVolumeConfig::WaitForWrites(CDialogFixture& fixture, const QString& strHost, int nCount)
{
    // Returns as soon as nCount writes are there and does not reject more. Callers compare the
    // full list of texts afterwards, which catches a surplus or wrong write that has arrived by
    // then.
    return WaitUntil([&] { return fixture.Received(strHost, "config_write").size() >= nCount; }, kLongMs);
}

void TestDlgVolumeConfig::boxesOfTheProduct_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<QStringList>("gains");
    QTest::addColumn<QString>("gainRange");
    QTest::newRow("two of each, gain on line inputs and microphones")
        << kQuad + ":1" << QStringList({"Line In 1", "Line In 2", "Line Out 1", "Line Out 2", "All Mic"})
        << QStringList({"Line In 1", "Line In 2", "Mic 1", "Mic 2"}) << "0~30";
    QTest::newRow("four line inputs, the fourth a mixer")
        << kAudio << QStringList({"Line In 1", "Line In 2", "Line In 3", "Mixer In", "Line Out 1", "All Mic"})
        << QStringList({"Line In 1", "Line In 2", "Line In 3", "Mixer In", "Mic 1"}) << "6~24";
    // With no gain boxes the loop over them does not run, so the empty range is not compared with
    // anything.
    QTest::newRow("no microphones, still a box for all of them")
        << kWallRx << QStringList({"Line Out 1", "All Mic"}) << QStringList() << "";
}

// Uses the plain console fixture and reads nothing back: the boxes and ranges come from the
// product alone, and the suppressor state stays unknown.
void TestDlgVolumeConfig::boxesOfTheProduct()
{
    QFETCH(QString, host);
    QFETCH(QStringList, levels);
    QFETCH(QStringList, gains);
    QFETCH(QString, gainRange);
    CConsoleFixture fixture;
    QVERIFY(fixture.IsValid());
    CDlgVolumeConfig dlg(fixture.AddDev(host));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("Volume Settings"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(Child<QTabWidget>(dlg, "tabWidget")->currentWidget(), Child<QWidget>(dlg, "tabBasic"));
    QCOMPARE(Titles<CVolumeGroupBox>(*Child<QWidget>(dlg, "tabBasic")), levels);
    QCOMPARE(Titles<CGainGroupBox>(*Child<QWidget>(dlg, "tabtAdvanced")), gains);
    for (const CVolumeGroupBox* pBox : dlg.findChildren<CVolumeGroupBox*>()) {
        QCOMPARE(Child<QSpinBox>(*pBox, "sbVolume")->toolTip(), QString("0~100"));
        QCOMPARE(Child<QSlider>(*pBox, "hsVolume")->maximum(), 10);
    }
    for (const CGainGroupBox* pBox : dlg.findChildren<CGainGroupBox*>()) {
        QCOMPARE(Child<QSpinBox>(*pBox, "sbGain")->toolTip(), gainRange);
        QVERIFY(Child<QSlider>(*pBox, "hsGain")->isEnabled());
        // Only microphones have phantom power.
        QCOMPARE(Child<QCheckBox>(*pBox, "chkPower")->isEnabled(), pBox->title().startsWith("Mic"));
    }
    // Nothing known of the suppressor: neither mode, and no learning.
    QVERIFY(!Child<QRadioButton>(dlg, "rbSuppressorDisable")->isChecked());
    QVERIFY(!Child<QRadioButton>(dlg, "rbSuppressorEnable")->isChecked());
    QVERIFY(!Child<QWidget>(dlg, "widget")->isEnabled());
    QVERIFY(ClippedWidgets(&dlg).isEmpty());
}

// The rows pin down points of a table that is not linear: positions 0, 1, 2, 5, 6, 7, 9 and 10
// stand for -100, -24, -12, -3, 0, 3, 9 and 12 dB. A stored level shows the nearest point, the
// lower one on a tie: -60 is 36 from -24 but 40 from -100, so it shows 10 %. Typed percentages
// round to the nearest ten, with 45 going up to 50.
void TestDlgVolumeConfig::levelScale_data()
{
    QTest::addColumn<int>("storedDb");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("sent");
    QTest::newRow("1 dB is nearest to 0 dB; position 7 is 3 dB") << 1 << 60 << "slider 7" << 7 << "3";
    QTest::newRow("-18 dB lies midway, the lower point; position 0 is -100 dB")
        << -18 << 10 << "slider 0" << 0 << "-100";
    QTest::newRow("-62 dB lies midway between -100 and -24") << -62 << 0 << "slider 2" << 2 << "-12";
    QTest::newRow("-60 dB is nearer to -24 dB") << -60 << 10 << "slider 9" << 9 << "9";
    QTest::newRow("above 12 dB is 100 %") << 20 << 100 << "slider 1" << 1 << "-24";
    QTest::newRow("below -100 dB is 0 %") << -120 << 0 << "slider 10" << 10 << "12";
    QTest::newRow("typed 47 moves the slider to 5") << 0 << 60 << "type 47" << 5 << "-3";
    QTest::newRow("typed 45 rounds up") << 0 << 60 << "type 45" << 5 << "-3";
    QTest::newRow("typed 4 rounds down") << 12 << 100 << "type 4" << 0 << "-100";
    QTest::newRow("typed 58 stays on the slider's step: nothing sent") << 0 << 60 << "type 58" << 6 << "";
}

void TestDlgVolumeConfig::levelScale()
{
    QFETCH(int, storedDb);
    QFETCH(int, shown);
    QFETCH(QString, action);
    QFETCH(int, position);
    QFETCH(QString, sent);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    // The level is the third word of the channel's value. It has to be stored in the simulator
    // before Open, which reads it back into the dialog.
    const QJsonObject request{{"cmd", "set"},
                              {"host", kQuad},
                              {"config", QJsonObject{{"--line-in=1", QString("12 n %1 n").arg(storedDb)}}}};
    QVERIFY(fixture.Sim().Control(request).value("ok").toBool());
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    auto* pBox = Box<CVolumeGroupBox>(*pDlg, "Line In 1");
    auto* pField = Child<QSpinBox>(*pBox, "sbVolume");
    auto* pSlider = Child<QSlider>(*pBox, "hsVolume");
    QCOMPARE(pField->value(), shown);
    QCOMPARE(pSlider->value(), shown / 10);

    // The action is a verb and a number, "slider 7" or "type 47". For the slider the number is a
    // position from 0 to 10, for the field a percentage.
    const int nNumber = action.section(' ', 1).toInt();
    // Enter confirms the number and presses no button of the dialog.
    CModalWatcher watcher;
    if (action.startsWith("slider"))
        pSlider->setSliderPosition(nNumber);
    else
        Enter(pField, QString::number(nNumber));
    QCOMPARE(watcher.Shown().size(), 0);
    // Field and slider have to agree after either kind of input. Typing 47 moves the slider to 5,
    // and the field is then corrected to 50.
    QCOMPARE(pSlider->value(), position);
    QCOMPARE(pField->value(), position * 10);
    // Only a changed slider position starts the quiet time. With 0 dB stored the slider is at 6,
    // and typing 58 rounds to 6 again, so nothing waits and the row ends here.
    QCOMPARE(pBox->IsSendPending(), !sent.isEmpty());
    if (sent.isEmpty())
        return;
    QVERIFY(WaitForWrites(fixture, kQuad, 1));
    // A level is sent in dB and carries --mute=n with it, so setting a level also unmutes the
    // channel on the device.
    QCOMPARE(fixture.Received(kQuad, "config_write", "text"),
             QStringList({QString("--line-in=1 --level-control=%1 --mute=n").arg(sent)}));
}

void TestDlgVolumeConfig::dragSendsOnceAfterTheQuietTime()
{
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    auto* pBox = Box<CVolumeGroupBox>(*pDlg, "Line Out 2");
    auto* pSlider = Child<QSlider>(*pBox, "hsVolume");
    QCOMPARE(pSlider->value(), 6);
    // Both spies are set up before the drag: one counts the steps the slider passes through, the
    // other the commands completed for the device.
    QSignalSpy moves(pSlider, &QSlider::valueChanged);
    QSignalSpy reports(pDev, &CHOIDev::OnCmdCompleted);
    // Dragging by the full height overshoots from any start, and the slider stops at its maximum
    // of 10.
    Drag(pSlider, pSlider->height());
    QCOMPARE(pSlider->value(), 10);
    // The way from 6 to 10 has four steps, so at least four changes show that the handle really
    // moved through them. The single report and single write below then prove that they were
    // gathered into one command.
    QVERIFY(moves.size() >= 4);
    QCOMPARE(Child<QSpinBox>(*pBox, "sbVolume")->value(), 100);
    QVERIFY(pBox->IsSendPending());
    // The event loop runs here, which lets the quiet time end and the write go out.
    QVERIFY(reports.wait(kLongMs));
    QVERIFY(!pBox->IsSendPending());
    QCOMPARE(reports.size(), 1);
    QCOMPARE(fixture.Received(kQuad, "config_write", "text"),
             QStringList({"--line-out=2 --level-control=12 --mute=n"}));
}

void TestDlgVolumeConfig::muteCancelsTheWaitingLevel()
{
    // With this delay the waiting level cannot go out by itself, so when it stops waiting, the
    // click on mute must be the cause.
    CAudioChannelBox::SetApplyDelayMs(kNeverMs);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    auto* pBox = Box<CVolumeGroupBox>(*pDlg, "Line In 2");
    auto* pMute = Child<QCheckBox>(*pBox, "chkMute");
    Child<QSlider>(*pBox, "hsVolume")->setSliderPosition(8);
    QVERIFY(pBox->IsSendPending());
    QTest::mouseClick(pMute, Qt::LeftButton);
    QVERIFY(pMute->isChecked());
    QVERIFY(!pBox->IsSendPending());
    QVERIFY(WaitForWrites(fixture, kQuad, 1));
    // The level of position 8 is missing from the list: it was dropped, not sent ahead of the
    // mute.
    QCOMPARE(fixture.Received(kQuad, "config_write", "text"), QStringList({"--line-in=2 --mute=y"}));
    // A new level unmutes.
    Child<QSlider>(*pBox, "hsVolume")->setSliderPosition(3);
    // The box clears the mark at once, before anything is sent, in line with the --mute=n that
    // goes out with a level.
    QVERIFY(!pMute->isChecked());
    QVERIFY(pBox->IsSendPending());
}

void TestDlgVolumeConfig::waitingChangesAreSentWhenTheDialogCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("slider, dialog rejected") << "reject";
    QTest::newRow("slider, dialog closed") << "close";
    QTest::newRow("number typed, not confirmed, dialog closed") << "typed";
}

void TestDlgVolumeConfig::waitingChangesAreSentWhenTheDialogCloses()
{
    QFETCH(QString, how);
    // The quiet time cannot end during the test, so both writes can only come from closing the
    // dialog.
    CAudioChannelBox::SetApplyDelayMs(kNeverMs);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    // A number that is typed but not confirmed is taken over when the field loses the focus, and
    // the field can only have the focus in an active window.
    QApplication::setActiveWindow(pDlg.get());
    QVERIFY(QTest::qWaitForWindowActive(pDlg.get()));
    auto* pLevel = Box<CVolumeGroupBox>(*pDlg, "All Mic");
    auto* pGain = Box<CGainGroupBox>(*pDlg, "Mic 2");
    // Mic 2 has gain steps of 3 from 0, so position 7 is a gain of 21.
    Child<QSlider>(*pGain, "hsGain")->setSliderPosition(7);
    if (how == "typed") {
        auto* pField = Child<QSpinBox>(*pLevel, "sbVolume");
        pField->setFocus();
        pField->selectAll();
        QTest::keyClicks(pField, "30");
        // Typing alone starts no quiet time, so in this row the level does not count as waiting
        // until the dialog closes.
        QVERIFY(!pLevel->IsSendPending());
    } else {
        Child<QSlider>(*pLevel, "hsVolume")->setSliderPosition(3);
    }
    if (how == "reject")
        pDlg->reject();
    else
        pDlg->close();
    QVERIFY(!pDlg->isVisible());
    // Both boxes have handed over their changes by the time reject or close returns; the wait
    // below is only for their arrival at the device.
    QVERIFY(!pLevel->IsSendPending() && !pGain->IsSendPending());
    QVERIFY(WaitForWrites(fixture, kQuad, 2));
    // "All Mic" is addressed as channel 0 and "Mic 2" as channel 2. Position 3 and a typed 30 are
    // the same level, -9 dB, so all rows expect the same text. The comparison also fixes the
    // order, gain before level.
    QCOMPARE(fixture.Received(kQuad, "config_write", "text"),
             QStringList({"--mic=2 --gain=21", "--mic=0 --level-control=-9 --mute=n"}));
}

// Unlike a level, a gain is not rounded to the nearest step but always down: 29 becomes 27
// although 30 is nearer, and 2 becomes 0.
void TestDlgVolumeConfig::gainSnapsToTheStep_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("sent");
    QTest::newRow("7 snaps down to 6") << "7" << 6 << "6";
    QTest::newRow("29 snaps down to 27") << "29" << 27 << "27";
    QTest::newRow("the top") << "30" << 30 << "30";
    QTest::newRow("2 snaps down to the bottom") << "2" << 0 << "0";
    QTest::newRow("13 snaps back to the gain set: nothing sent") << "13" << 12 << "";
}

void TestDlgVolumeConfig::gainSnapsToTheStep()
{
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(QString, sent);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    // The gain boxes are on the second tab, which has to be in front before a field on it can take
    // the focus and keys.
    Child<QTabWidget>(*pDlg, "tabWidget")->setCurrentWidget(Child<QWidget>(*pDlg, "tabtAdvanced"));
    // Gain steps of 3 from 0 to 30; the device reports 12.
    auto* pBox = Box<CGainGroupBox>(*pDlg, "Mic 1");
    auto* pField = Child<QSpinBox>(*pBox, "sbGain");
    auto* pSlider = Child<QSlider>(*pBox, "hsGain");
    QCOMPARE(pField->value(), 12);
    QCOMPARE(pSlider->value(), 4);
    QCOMPARE(pSlider->maximum(), 10);
    CModalWatcher watcher;
    Enter(pField, typed);
    QCOMPARE(watcher.Shown().size(), 0);
    QCOMPARE(pField->value(), shown);
    // The slider counts steps, not gain. The range starts at 0, so the position is gain / 3: a
    // typed 7 shows 6 at position 2.
    QCOMPARE(pSlider->value(), shown / 3);
    // Typing 13 snaps back to the 12 already set. The slider stays at 4, so there is nothing to
    // send.
    QCOMPARE(pBox->IsSendPending(), !sent.isEmpty());
    if (sent.isEmpty())
        return;
    QVERIFY(WaitForWrites(fixture, kQuad, 1));
    QCOMPARE(fixture.Received(kQuad, "config_write", "text"), QStringList({"--mic=1 --gain=" + sent}));
}

void TestDlgVolumeConfig::phantomPowerAndMuteAreSentAtOnce()
{
    // A change that went through the quiet time would not arrive before WaitForWrites gives up, so
    // the two writes show that these check boxes bypass it.
    CAudioChannelBox::SetApplyDelayMs(kNeverMs);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kAudio, &pDev);
    QVERIFY(pDlg);
    Child<QTabWidget>(*pDlg, "tabWidget")->setCurrentWidget(Child<QWidget>(*pDlg, "tabtAdvanced"));
    QTest::mouseClick(Child<QCheckBox>(*Box<CGainGroupBox>(*pDlg, "Mic 1"), "chkPower"), Qt::LeftButton);
    Child<QTabWidget>(*pDlg, "tabWidget")->setCurrentWidget(Child<QWidget>(*pDlg, "tabBasic"));
    QTest::mouseClick(Child<QCheckBox>(*Box<CVolumeGroupBox>(*pDlg, "Mixer In"), "chkMute"), Qt::LeftButton);
    QVERIFY(WaitForWrites(fixture, kAudio, 2));
    // "Mixer In" is the title of the fourth line input, hence --line-in=4. Neither write repeats
    // the channel's gain or level.
    QCOMPARE(fixture.Received(kAudio, "config_write", "text"),
             QStringList({"--mic=1 --phantom-power=y", "--line-in=4 --mute=y"}));
    // What was sent is what the device keeps.
    const QJsonObject state =
        fixture.Sim().Control({{"cmd", "state"}, {"host", kAudio}}).value("device").toObject();
    const QJsonObject config = state.value("config").toObject();
    // The words of a channel's value are gain, phantom power, level and mute. One click changed
    // the second word of the microphone, the other the fourth word of the mixer input, and the
    // rest kept their values.
    QCOMPARE(config.value("--mic=1").toString(), QString("12 y 0 n"));
    QCOMPARE(config.value("--line-in=4").toString(), QString("12 n 0 y"));
}

void TestDlgVolumeConfig::suppressorModeLearnAndClear()
{
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    Child<QTabWidget>(*pDlg, "tabWidget")->setCurrentWidget(Child<QWidget>(*pDlg, "tabtAdvanced"));
    // The device reports its suppressor on.
    QVERIFY(Child<QRadioButton>(*pDlg, "rbSuppressorEnable")->isChecked());
    auto* pLearnAndClear = Child<QWidget>(*pDlg, "widget");
    QVERIFY(pLearnAndClear->isEnabled());
    // Each change of mode is sent on its own. Disabling sets the bypass to y and enabling sets it
    // to n, and learning and clearing are only available while the suppressor is on.
    QTest::mouseClick(Child<QRadioButton>(*pDlg, "rbSuppressorDisable"), Qt::LeftButton);
    QVERIFY(!pLearnAndClear->isEnabled());
    QTest::mouseClick(Child<QRadioButton>(*pDlg, "rbSuppressorEnable"), Qt::LeftButton);
    QVERIFY(pLearnAndClear->isEnabled());
    QVERIFY(WaitForWrites(fixture, kQuad, 2));

    CModalWatcher watcher;
    // Answers are queued in the order the windows appear and before the click that opens them,
    // because the click does not return until the modal windows are closed.
    watcher.Then(CModalWatcher::Press(QMessageBox::Yes));
    QStringList listWhileLearning;
    // Runs while the prompt is open. The third write, after the two mode changes, is the one that
    // starts learning. The texts are only collected here and compared later, since a failing
    // QCOMPARE would leave just this lambda.
    watcher.Then([&](QWidget* pPrompt) {
        // The suppressor learns while the prompt is shown.
        WaitUntil([&] { return fixture.Received(kQuad, "config_write").size() == 3; }, kLongMs);
        listWhileLearning = fixture.Received(kQuad, "config_write", "text");
        Child<QDialogButtonBox>(*pPrompt, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseClick(Child<QPushButton>(*pDlg, "btnSuppressorSettings"), Qt::LeftButton);
    watcher.Then(CModalWatcher::Press(QMessageBox::Yes));
    QTest::mouseClick(Child<QPushButton>(*pDlg, "btnReset"), Qt::LeftButton);
    // Five writes in all: two changes of mode, the start and the end of learning, and the reset.
    QVERIFY(WaitForWrites(fixture, kQuad, 5));

    QCOMPARE(watcher.Shown().size(), 3);
    QCOMPARE(watcher.Shown().at(0).strText, QString("Sure to Learn Acoustic Feedback Parameters ?"));
    QCOMPARE(watcher.Shown().at(1).strClass, QString("CDlgSuppressor"));
    QCOMPARE(watcher.Shown().at(1).strTitle, QString("Howling detect"));
    QCOMPARE(watcher.Shown().at(2).strText, QString("Sure to Clear All Acoustic Feedback Parameters ?"));
    const QStringList listSent = {"--suppressor-bypass=y", "--suppressor-bypass=n", "--suppressor-fix=n"};
    // The snapshot ends with --suppressor-fix=n, so --suppressor-fix=y is sent only once the
    // prompt is confirmed with Ok.
    QCOMPARE(listWhileLearning, listSent);
    QCOMPARE(fixture.Received(kQuad, "config_write", "text"),
             listSent + QStringList({"--suppressor-fix=y", "--suppressor-reset"}));
}

// "boxes" lists the message texts in the order shown. Learning and clearing ask first, so their
// failure message is the second box; a change of mode asks nothing and shows only the failure.
void TestDlgVolumeConfig::suppressorQuestionsAndFailures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QStringList>("boxes");
    const QString strLearn = "Sure to Learn Acoustic Feedback Parameters ?";
    const QString strClear = "Sure to Clear All Acoustic Feedback Parameters ?";
    const QString strFailed = "Fails to connect device.";
    QTest::newRow("Learn, answered No")
        << "btnSuppressorSettings" << int(QMessageBox::No) << true << QStringList({strLearn});
    QTest::newRow("Clear, answered No")
        << "btnReset" << int(QMessageBox::No) << true << QStringList({strClear});
    QTest::newRow("Learn, device out of reach: no prompt")
        << "btnSuppressorSettings" << int(QMessageBox::Yes) << false << QStringList({strLearn, strFailed});
    QTest::newRow("Clear, device out of reach")
        << "btnReset" << int(QMessageBox::Yes) << false << QStringList({strClear, strFailed});
    QTest::newRow("mode, device out of reach")
        << "rbSuppressorDisable" << int(QMessageBox::Yes) << false << QStringList({strFailed});
}

void TestDlgVolumeConfig::suppressorQuestionsAndFailures()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(bool, reachable);
    QFETCH(QStringList, boxes);
    CDialogFixture fixture;
    QVERIFY2(fixture.Error().isEmpty(), qPrintable(fixture.Error()));
    CHOIDev* pDev = nullptr;
    const auto pDlg = Open(fixture, kQuad + ":1", &pDev);
    QVERIFY(pDlg);
    Child<QTabWidget>(*pDlg, "tabWidget")->setCurrentWidget(Child<QWidget>(*pDlg, "tabtAdvanced"));
    if (!reachable) {
        // Open has already talked to the device, so its channel has to be closed too. The limit of
        // 0 connection attempts then keeps it from being opened again.
        pDev->CloseChannel();
        pDev->SetMaxConnectCount(0);
    }
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Press(QMessageBox::StandardButton(answer)));
    QTest::mouseClick(Child<QAbstractButton>(*pDlg, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(watcher.BoxTexts(), boxes);
    // Shown also records windows that are not message boxes, such as CDlgSuppressor. Equal counts
    // therefore prove that the learning prompt did not appear.
    QCOMPARE(watcher.Shown().size(), boxes.size());
    for (const CModalWatcher::T_Shown& shown : watcher.Shown())
        QVERIFY(shown.bHasParent);
    // Holds for both kinds of row: after No nothing is sent, and without a connection nothing
    // arrives.
    QVERIFY(fixture.Received(kQuad, "command").isEmpty());
}

void TestDlgVolumeConfig::removedDeviceClosesTheDialog()
{
    CAudioChannelBox::SetApplyDelayMs(kNeverMs);
    CConsoleFixture fixture;
    QVERIFY(fixture.IsValid());
    // The pointer clears itself when the device is destroyed, which lets the test see that moment
    // below.
    QPointer<CHOIDev> pDev = fixture.AddDev(kQuad + ":1");
    CDlgVolumeConfig dlg(pDev);
    dlg.show();
    auto* pBox = Box<CVolumeGroupBox>(dlg, "Line In 1");
    Child<QSlider>(*pBox, "hsVolume")->setSliderPosition(9);
    QVERIFY(pBox->IsSendPending());
    // The dialog closes within this call, while the device object itself may live on until the
    // event loop has run.
    QVERIFY(fixture.Mgr().RemoveDevice(pDev));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // What waited is dropped with the device, and nothing later reaches it.
    QVERIFY(!pBox->IsSendPending());
    QVERIFY(!pBox->isEnabled());
    // Waits for the device object to be gone, so that the calls after it run against a box and a
    // dialog whose device no longer exists.
    QTRY_VERIFY_WITH_TIMEOUT(!pDev, kShortMs);
    // Moving the slider, sending what waits and ending the dialog a second time are the ways a box
    // could still reach for its device. The test passes if they do nothing harmful.
    Child<QSlider>(*pBox, "hsVolume")->setSliderPosition(2);
    pBox->SendPending();
    dlg.done(QDialog::Rejected);
}

HOI_TEST_MAIN(TestDlgVolumeConfig)
#include "tst_dlgvolumeconfig.moc"
