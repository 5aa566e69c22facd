// The log, device information and about panels, driven as the user and the manager drive them.
#include "about.h"
#include "consolefixture.h"
#include "devinfowidget.h"
#include "hoidev/logfolder.h"
#include "logwidget.h"
#include "modalwatcher.h"
#include "testmain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

namespace {
// Takes the URLs the program opens with the desktop's handler for files.
class CUrlCatcher : public QObject
{
    Q_OBJECT

public:
    CUrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~CUrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> listUrls;

public slots:
    void Open(const QUrl& url) { listUrls << url; }
};
} // namespace

class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    void logShowsEveryLineInOrder();
    void logMenuIsClearAndCopy();
    void logMenuOpensLogFolder();
    void logKeepsTheNewestLines();
    void logFollowsUntilScrolledUp();
    void logHidesTrafficButKeepsIt();
    void devinfoText_data();
    void devinfoText();
    void devinfoLetsGoOfADeviceThatLeaves_data();
    void devinfoLetsGoOfADeviceThatLeaves();
    void aboutTexts();
    void buildDate_data();
    void buildDate();

private:
    static QTextEdit* LogEdit(CLogWidget& log) { return log.findChild<QTextEdit*>("teLog"); }
    static QString Info(CDevinfoWidget& info)
    {
        return info.findChild<QTextEdit*>("textEdit")->toPlainText();
    }
};

void TestPanels::logShowsEveryLineInOrder()
{
    CConsoleFixture fixture;
    QVERIFY(fixture.IsValid());
    CLogWidget log;
    fixture.Mgr().EmitProgressLog("first");
    fixture.Mgr().EmitProgressLog("<b>Device('x') recv data [a & b]</b>");
    // Lines logged while the panel is hidden are there when it is shown.
    QTextDocument* pDoc = LogEdit(log)->document();
    QTRY_COMPARE(pDoc->blockCount(), 2);
    log.show();
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ");
    QVERIFY(stamp.match(pDoc->firstBlock().text()).hasMatch());
    QVERIFY(pDoc->firstBlock().text().endsWith(" - first"));
    // Text from devices is shown as it came, never read as markup.
    QVERIFY(pDoc->lastBlock().text().endsWith(" - <b>Device('x') recv data [a & b]</b>"));
}

void TestPanels::logMenuIsClearAndCopy()
{
    CConsoleFixture fixture;
    CLogWidget log;
    log.show();
    QTextEdit* pEdit = LogEdit(log);
    fixture.Mgr().EmitProgressLog("shown line");
    QTRY_COMPARE(pEdit->document()->blockCount(), 1);
    fixture.Mgr().EmitProgressLog("line not shown yet");
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Choose("Clear"));
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pEdit->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(pEdit->viewport(), &event);
    QCOMPARE(watcher.Shown().size(), 1);
    QCOMPARE(watcher.Shown().first().listEntries, QStringList({"Clear", "Copy", "Open log folder"}));
    QVERIFY(pEdit->document()->isEmpty());

    // Clear takes the lines logged before it, also those not shown yet.
    fixture.Mgr().EmitProgressLog("new line");
    QTRY_VERIFY(pEdit->toPlainText().endsWith(" - new line"));
    QCOMPARE(pEdit->document()->blockCount(), 1);
    pEdit->selectAll();
    watcher.Then(CModalWatcher::Choose("Copy"));
    QApplication::sendEvent(pEdit->viewport(), &event);
    QCOMPARE(QApplication::clipboard()->text(), pEdit->toPlainText());
    // Clearing keeps the bound.
    QCOMPARE(pEdit->document()->maximumBlockCount(), CLogWidget::kMaxLines);
}

void TestPanels::logMenuOpensLogFolder()
{
    CConsoleFixture fixture;
    CLogWidget log;
    log.show();
    QTextEdit* pEdit = LogEdit(log);
    CUrlCatcher catcher;
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Choose("Open log folder"));
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pEdit->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(pEdit->viewport(), &event);
    QCOMPARE(catcher.listUrls, QList<QUrl>{QUrl::fromLocalFile(CLogFolder::DefaultPath())});
}

void TestPanels::logKeepsTheNewestLines()
{
    CConsoleFixture fixture;
    CLogWidget log;
    log.show();
    QTextDocument* pDoc = LogEdit(log)->document();
    // More than the bound in one burst, and more again once those are shown.
    const int nLines = CLogWidget::kMaxLines + 5;
    for (int i = 0; i < nLines; ++i)
        log.slotOnProgressLog(QString("line %1").arg(i));
    QTRY_COMPARE(pDoc->lastBlock().text(), QString("line %1").arg(nLines - 1));
    QCOMPARE(pDoc->blockCount(), CLogWidget::kMaxLines);
    QCOMPARE(pDoc->firstBlock().text(), QString("line 5"));
    for (int i = 0; i < 7; ++i)
        log.slotOnProgressLog(QString("more %1").arg(i));
    QTRY_COMPARE(pDoc->lastBlock().text(), QString("more 6"));
    QCOMPARE(pDoc->blockCount(), CLogWidget::kMaxLines);
    QCOMPARE(pDoc->firstBlock().text(), QString("line 12"));
    QVERIFY(!pDoc->isUndoAvailable());
}

void TestPanels::logFollowsUntilScrolledUp()
{
    CConsoleFixture fixture;
    CLogWidget log;
    log.resize(575, 143);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QTextEdit* pEdit = LogEdit(log);
    QScrollBar* pBar = pEdit->verticalScrollBar();
    auto* pNewLines = log.findChild<QPushButton*>("btnNewLines");
    for (int i = 0; i < 300; ++i)
        fixture.Mgr().EmitProgressLog(QString("line %1").arg(i));
    QTRY_COMPARE(pEdit->document()->blockCount(), 300);
    QVERIFY(pBar->maximum() > 0);
    QCOMPARE(pBar->value(), pBar->maximum());
    QVERIFY(!pNewLines->isVisible());

    // Scrolled up, the view stays where the operator put it and says that more came.
    pBar->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int nReading = pBar->value();
    QVERIFY(nReading < pBar->maximum());
    fixture.Mgr().EmitProgressLog("newest");
    QTRY_VERIFY(pEdit->document()->lastBlock().text().endsWith(" - newest"));
    QCOMPARE(pBar->value(), nReading);
    QVERIFY(pNewLines->isVisible());

    // The marker leads back to the end, and the view follows again.
    QTest::mouseClick(pNewLines, Qt::LeftButton);
    QCOMPARE(pBar->value(), pBar->maximum());
    QVERIFY(!pNewLines->isVisible());
    fixture.Mgr().EmitProgressLog("after");
    QTRY_VERIFY(pEdit->document()->lastBlock().text().endsWith(" - after"));
    QCOMPARE(pBar->value(), pBar->maximum());

    // Lines that came while the panel was hidden show the newest when it opens again.
    log.hide();
    for (int i = 0; i < 300; ++i)
        fixture.Mgr().EmitProgressLog(QString("hidden %1").arg(i));
    QTRY_VERIFY(pEdit->document()->lastBlock().text().endsWith(" - hidden 299"));
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QTRY_COMPARE(pBar->value(), pBar->maximum());
}

void TestPanels::logHidesTrafficButKeepsIt()
{
    CConsoleFixture fixture;
    CLogWidget log;
    log.show();
    QTextEdit* pEdit = LogEdit(log);
    fixture.Mgr().EmitProgressLog("Device('Camera') connected.");
    fixture.Mgr().EmitProgressLog("Device('Camera') send data succeed [e_reboot]");
    fixture.Mgr().EmitProgressLog("Device('Screen') recv data [/ # ]");
    fixture.Mgr().EmitProgressLog("Scene('Lobby') is applied.");
    const auto fnShown = [pEdit] {
        QStringList listLines = pEdit->toPlainText().split('\n');
        for (QString& strLine : listLines)
            strLine = strLine.mid(strLine.indexOf(" - ") + 3);
        return listLines;
    };
    QTRY_COMPARE(fnShown(), QStringList({"Device('Camera') connected.", "Scene('Lobby') is applied."}));

    auto* pTraffic = log.findChild<QCheckBox*>("ckbShowTraffic");
    QCOMPARE(pTraffic->text(), QString("Show device traffic"));
    pTraffic->click();
    QTRY_COMPARE(fnShown().size(), 4);
    QCOMPARE(fnShown().at(1), QString("Device('Camera') send data succeed [e_reboot]"));

    log.findChild<QLineEdit*>("leLogFilter")->setText("camera");
    QTRY_COMPARE(fnShown(), QStringList({"Device('Camera') connected.",
                                         "Device('Camera') send data succeed [e_reboot]"}));
    pTraffic->click();
    QTRY_COMPARE(fnShown(), QStringList({"Device('Camera') connected."}));

    // Copy without a selection takes every kept line, the hidden ones too.
    CModalWatcher watcher;
    watcher.Then(CModalWatcher::Choose("Copy"));
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pEdit->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(pEdit->viewport(), &event);
    QCOMPARE(QApplication::clipboard()->text().count('\n'), 3);
    QVERIFY(QApplication::clipboard()->text().contains("recv data [/ # ]"));
}

void TestPanels::devinfoText_data()
{
    QTest::addColumn<QString>("strHost");
    QTest::addColumn<QString>("strAlias");
    QTest::addColumn<QString>("strExpected");
    QTest::newRow("tx with alias")
        << "ZTX100-0a0000000001"
        << "Camera"
        << "Alias: Camera\nDevive Type: TX\nHost Name: Zorvik TX-100-0a0000000001\n"
           "IP Address: 10.77.1.1\nSinkInfo: ";
    QTest::newRow("rx without alias")
        << "ZRX200-0a0000000002"
        << ""
        << "Alias: Zorvik RX-200-0a0000000002\nDevive Type: RX\n"
           "Host Name: Zorvik RX-200-0a0000000002\nIP Address: 10.77.1.1\nSinkInfo: ";
    QTest::newRow("unknown type") << "XX-1"
                                  << ""
                                  << "Alias: XX-1\nDevive Type: RX\nHost Name: XX-1\nIP Address: 10.77.1.1\n"
                                     "SinkInfo: ";
}

void TestPanels::devinfoText()
{
    QFETCH(QString, strHost);
    QFETCH(QString, strAlias);
    QFETCH(QString, strExpected);
    CConsoleFixture fixture;
    CHOIDev* pDev = fixture.AddDev(strHost, "10.77.1.1", strAlias);
    CDevinfoWidget info;
    info.slotShowDevDetail(pDev);
    QCOMPARE(info.GetCurDev(), pDev);
    QCOMPARE(Info(info), strExpected);
    QVERIFY(info.findChild<QTextEdit*>("textEdit")->isReadOnly());

    info.slotShowDevDetail(nullptr);
    QCOMPARE(info.GetCurDev(), nullptr);
    QCOMPARE(Info(info), QString());
}

void TestPanels::devinfoLetsGoOfADeviceThatLeaves_data()
{
    QTest::addColumn<bool>("bClearAll");
    QTest::newRow("removed from the registry") << false;
    QTest::newRow("registry cleared") << true;
}

void TestPanels::devinfoLetsGoOfADeviceThatLeaves()
{
    QFETCH(bool, bClearAll);
    CConsoleFixture fixture;
    const QPointer<CHOIDev> pDev = fixture.AddDev("ZTX100-0a0000000001", "10.77.1.1");
    CHOIDev* pOther = fixture.AddDev("ZRX200-0a0000000002", "10.77.1.2");
    CDevinfoWidget info;
    info.slotShowDevDetail(pDev);
    if (bClearAll)
        fixture.Mgr().ClearAll();
    else
        QVERIFY(fixture.Mgr().RemoveDevice(pDev));
    QCOMPARE(info.GetCurDev(), nullptr);
    QCOMPARE(Info(info), QString());
    QTRY_VERIFY(pDev.isNull());
    // It shows the next device as before.
    if (!bClearAll) {
        info.slotShowDevDetail(pOther);
        QVERIFY(Info(info).startsWith("Alias: Zorvik RX-200-0a0000000002\n"));
    }
}

void TestPanels::aboutTexts()
{
    About about;
    // No version resource on this platform: the default title.
    QCOMPARE(about.windowTitle(), QString("About REVA diva RA Zevuror"));
    QCOMPARE(about.findChild<QLabel*>("labelAppVer")->text(), QString("REVA diva RA Zevuror V2.5.4"));
    const QString strBuild = about.findChild<QLabel*>("labelBuildDate")->text();
    QVERIFY2(QRegularExpression("^Build \\d{4}-\\d\\d-\\d\\d$").match(strBuild).hasMatch(),
             qPrintable(strBuild));
    // The window's library may have been built on an earlier day than this test: no exact date here.
    QVERIFY(!(about.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(about.size(), QSize(418, 111));
}

void TestPanels::buildDate_data()
{
    QTest::addColumn<QString>("strCompiler");
    QTest::addColumn<QString>("strShown");
    QTest::newRow("two-digit day") << "Jul 28 2014"
                                   << "2014-07-28";
    QTest::newRow("single-digit day") << "Jul  8 2014"
                                      << "2014-07-08";
    QTest::newRow("not a date") << "Jux  8 2014"
                                << "Jux  8 2014";
}

void TestPanels::buildDate()
{
    QFETCH(QString, strCompiler);
    QFETCH(QString, strShown);
    QCOMPARE(About::BuildDateText(strCompiler), strShown);
}

HOI_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
