// The main window on a screen with a device pixel ratio of 2: laid out as at 1, icons drawn from images
// of twice the size.
#include "consolefixture.h"
#include "dlgirctrl.h"
#include "guiepolldispatcher.h"
#include "highdpi.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolBar>
#include <QtTest>

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void windowAndIconsAtRatioTwo();
    void irRemoteAtRatioTwo();
};

void TestHighDpi::windowAndIconsAtRatioTwo()
{
    CConsoleFixture fixture;
    fixture.AddScene("Lobby");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatioF(), 2.0);
    QCOMPARE(ClippedWidgets(&window), QStringList());

    // Every icon is drawn from an image of the doubled size, none blown up from a smaller one.
    auto* pToolBar = window.findChild<QToolBar*>("mainToolBar");
    QList<QPair<QString, QPair<QIcon, QSize>>> listIcons;
    for (const QAction* pAction : pToolBar->actions()) {
        if (!pAction->isSeparator())
            listIcons.append({pAction->objectName(), {pAction->icon(), pToolBar->iconSize()}});
    }
    for (const QAbstractButton* pButton : window.centralWidget()->findChildren<QAbstractButton*>()) {
        // Unnamed buttons are the style's (the filter field's clear button).
        if (!pButton->objectName().isEmpty() && !pButton->icon().isNull())
            listIcons.append({pButton->objectName(), {pButton->icon(), pButton->iconSize()}});
    }
    auto* pCombo = window.findChild<QComboBox*>("cbScenes");
    listIcons.append({"cbScenes", {pCombo->itemIcon(0), pCombo->iconSize()}});
    for (const auto& entry : qAsConst(listIcons)) {
        const QIcon& icon = entry.second.first;
        const QSize size = entry.second.second;
        const QPixmap pixmap = icon.pixmap(size);
        QVERIFY2(pixmap.devicePixelRatio() == 2.0 && pixmap.size() == 2 * size,
                 qPrintable(QString("%1: %2x%3 at %4")
                                .arg(entry.first)
                                .arg(pixmap.width())
                                .arg(pixmap.height())
                                .arg(pixmap.devicePixelRatio())));
    }
    const QPixmap status = window.findChild<QLabel*>("lbSceneStatusIcon")->pixmap(Qt::ReturnByValue);
    QCOMPARE(status.devicePixelRatio(), 2.0);
    QCOMPARE(status.size(), QSize(32, 32));
}

// The infrared remote keeps the size and the narrow keys it has at a ratio of 1.
void TestHighDpi::irRemoteAtRatioTwo()
{
    // The desktop's usual font size, as at a ratio of 1 in the dialog's own test.
    const QFont fontBefore = QApplication::font();
    QFont font = fontBefore;
    font.setPointSize(9);
    QApplication::setFont(font);
    const auto restore = qScopeGuard([fontBefore] { QApplication::setFont(fontBefore); });
    CConsoleFixture fixture;
    // The shared dialog goes before the devices it lists.
    const auto destroy = qScopeGuard([] { CDlgIrCtrl::DestroyDlg(); });
    CDlgIrCtrl* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    pDlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(pDlg));
    QCOMPARE(pDlg->devicePixelRatioF(), 2.0);
    QCOMPARE(pDlg->size(), QSize(708, 664));
    QCOMPARE(ClippedWidgets(pDlg), QStringList());
    const QList<QPushButton*> listButtons = pDlg->findChildren<QPushButton*>(QRegularExpression("^btnKey_"));
    QCOMPARE(listButtons.size(), 50);
    for (const QPushButton* pKey : listButtons) {
        QVERIFY2(pKey->width() <= 60, qPrintable(pKey->objectName()));
        QCOMPARE(pKey->iconSize(), QSize(10, 10));
    }
}

int main(int argc, char* argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    EnableHighDpi();
    InstallGuiEventDispatcher(argc, argv);
    QApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
