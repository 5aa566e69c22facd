// The main window on a screen with a device pixel ratio of 2: laid out as at 1, icons drawn from images
// of twice the size.
#include "consolefixture.h"
#include "guiepolldispatcher.h"
#include "highdpi.h"
#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QtTest>

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void windowAndIconsAtRatioTwo();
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
