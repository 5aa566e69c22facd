// The scene edit dialog typed into and clicked like a person would, with the real manager: the name rules
// and their messages, the size boxes, scenes larger than the boxes offer, a scene that goes away while the
// dialog is open, and the window's Create and Modify buttons opening it.
#include "consolefixture.h"
#include "dlgsceneedit.h"
#include "hoidev/hoiscene.h"
#include "keystrokes.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "testmain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The text expected in the message box, with the refused name put in place of %1: for "Hall" it
// reads Name "Hall" exists. Use another name.
const QString kExists = "Name \"%1\" exists. Use another name.";

// Looked up by object name at any depth below the dialog. The result is null if the field is
// renamed, and the callers use it unchecked, so a rename in the form ends the run with a crash
// instead of a failed comparison.
QLineEdit* NameField(QWidget* pDialog)
{
    return pDialog->findChild<QLineEdit*>("edtName");
}

QComboBox* Box(QWidget* pDialog, const char* szName)
{
    return pDialog->findChild<QComboBox*>(szName);
}

// Goes through ReplaceText() instead of QLineEdit::setText(), because setText() ignores a
// validator, and typedNames() is about what the field filters out of the input.
void TypeName(QWidget* pDialog, const QString& strText)
{
    ReplaceText(NameField(pDialog), strText);
}

// The count must be an entry of the box. findText() returns -1 for one that is missing, and
// setCurrentIndex(-1) then clears the selection without any failure here.
void ChooseCount(QWidget* pDialog, const char* szBox, int nCount)
{
    QComboBox* pBox = Box(pDialog, szBox);
    pBox->setCurrentIndex(pBox->findText(QString::number(nCount)));
}

// The click is handled before this returns. If it brings up a modal box, the call comes back after
// that box has closed, so a CModalWatcher has to exist, and any Then() has to be set, before this
// is called.
void ClickOk(QWidget* pDialog)
{
    QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Names in the manager's order, so a comparison checks positions too: renaming Lobby must give
// "Atrium", "Hall", with the new name still in first place.
QStringList SceneNames(CHOIDevMgr& mgr)
{
    QStringList listNames;
    for (int i = 0; i < mgr.SceneCount(); ++i)
        listNames << mgr.SceneAt(i)->GetName();
    return listNames;
}

// Rows come first: "3x4" is 3 rows by 4 columns.
QString SizeOf(const CHOIScene* pScene)
{
    return QString("%1x%2").arg(pScene->GetRowCount()).arg(pScene->GetColCount());
}

QStringList Items(const QComboBox* pBox)
{
    QStringList listItems;
    for (int i = 0; i < pBox->count(); ++i)
        listItems << pBox->itemText(i);
    return listItems;
}
} // namespace

// Qt Test runs each slot once per row of its _data partner, or once if it has none. A fresh
// CConsoleFixture is built every time, so scenes made by one row don't count as used names in the
// next.
class TestDlgSceneEdit : public QObject
{
    Q_OBJECT

private slots:
    void form_data();
    void form();
    void nameRules_data();
    void nameRules();
    void typedNames_data();
    void typedNames();
    void sizeOutsideTheBoxesIsKept_data();
    void sizeOutsideTheBoxesIsKept();
    void sceneRemovedWhileOpen();
    void sceneRemovedWhileTheBoxIsShown();
    void windowButtonsOpenIt();
};

// The "add" row expects an empty name and 1 by 1 although a 3 by 16 scene exists, so values of an
// existing scene must not show up in a new one.
void TestDlgSceneEdit::form_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("cols");
    QTest::newRow("add") << false << "Add Scene"
                         << ""
                         << "1"
                         << "1";
    QTest::newRow("modify") << true << "Modify Scene"
                            << "Lobby"
                            << "3"
                            << "16";
}

void TestDlgSceneEdit::form()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, rows);
    QFETCH(QString, cols);
    QFETCH(bool, modify);
    CConsoleFixture fixture;
    QVERIFY(fixture.IsValid());
    // Created for both rows; the "add" row passes nullptr to the dialog and leaves this scene in
    // the background.
    CHOIScene* pLobby = fixture.AddScene("Lobby", 3, 16);
    CDlgSceneEdit dialog(modify ? pLobby : nullptr);
    QCOMPARE(dialog.windowTitle(), title);
    // Qt can give dialogs a context help button by default, so this holds when the dialog has
    // taken the hint off.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(NameField(&dialog)->text(), name);
    QCOMPARE(NameField(&dialog)->maxLength(), 40);
    QCOMPARE(Box(&dialog, "cbRowCount")->currentText(), rows);
    QCOMPARE(Box(&dialog, "cbColCount")->currentText(), cols);
    // The numbers 1 to 16 in rising order. Both boxes must offer exactly these, and the 16 columns
    // of Lobby are the last entry, so no extra one is added for it.
    QStringList listCounts;
    for (int i = 1; i <= 16; ++i)
        listCounts << QString::number(i);
    QCOMPARE(Items(Box(&dialog, "cbRowCount")), listCounts);
    QCOMPARE(Items(Box(&dialog, "cbColCount")), listCounts);
}

// Scenes "Lobby" (2 x 2) and "Hall" exist; the dialog creates a scene or edits Lobby.
void TestDlgSceneEdit::nameRules_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("scenes");
    QTest::addColumn<QString>("size"); // of the scene created or edited; Lobby's when refused

    // The scene list after a refusal: same names, same order.
    const QStringList listBefore{"Lobby", "Hall"};
    QTest::newRow("create") << false << "Atrium" << QStringList() << true << "Atrium"
                            << QStringList{"Lobby", "Hall", "Atrium"} << "3x4";
    QTest::newRow("create with a used name")
        << false << "Hall" << QStringList{kExists.arg("Hall")} << false << "Hall" << listBefore << "2x2";
    // Names are compared with case, so "hall" is accepted beside "Hall" and no box appears.
    QTest::newRow("create with a name used in another case")
        << false << "hall" << QStringList() << true << "hall" << QStringList{"Lobby", "Hall", "hall"}
        << "3x4";
    QTest::newRow("create without a name")
        << false << "" << QStringList{"Enter a scene name."} << false << "" << listBefore << "2x2";
    // The edited scene doesn't collide with itself: keeping "Lobby" is accepted and the size still
    // changes from 2x2 to 3x4.
    QTest::newRow("same name, new size")
        << true << "Lobby" << QStringList() << true << "Lobby" << listBefore << "3x4";
    QTest::newRow("rename") << true << "Atrium" << QStringList() << true << "Atrium"
                            << QStringList{"Atrium", "Hall"} << "3x4";
    // A refused rename restores "Lobby" in the field, while a refused creation leaves the typed
    // "Hall" there, as it has no old name to go back to.
    QTest::newRow("rename to a used name puts the old one back")
        << true << "Hall" << QStringList{kExists.arg("Hall")} << false << "Lobby" << listBefore << "2x2";
    // Unlike a used name, an empty one is not replaced by the old name: the field stays empty.
    QTest::newRow("rename to nothing")
        << true << "" << QStringList{"Enter a scene name."} << false << "" << listBefore << "2x2";
}

void TestDlgSceneEdit::nameRules()
{
    QFETCH(QString, field);
    QFETCH(QStringList, scenes);
    QFETCH(QString, size);
    QFETCH(bool, modify);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QStringList, boxes);
    CConsoleFixture fixture;
    CHOIScene* pLobby = fixture.AddScene("Lobby", 2, 2);
    fixture.AddScene("Hall");
    CDlgSceneEdit dialog(modify ? pLobby : nullptr);
    dialog.show();
    // Set up before OK is clicked, because the message box opens and closes inside that click.
    CModalWatcher watcher;
    TypeName(&dialog, typed);
    // The size is changed in every row, also where the name is refused. That is how the refused
    // rows show that nothing is applied halfway: Lobby must still be 2x2, not 3x4.
    ChooseCount(&dialog, "cbRowCount", 3);
    ChooseCount(&dialog, "cbColCount", 4);
    ClickOk(&dialog);

    QCOMPARE(watcher.BoxTexts(), boxes);
    // Passes without a check when no box was shown; the comparison of the texts above has already
    // settled how many there were.
    for (const CModalWatcher::T_Shown& shown : watcher.Shown()) {
        QVERIFY(shown.bHasParent);
        QCOMPARE(shown.strTitle, QString());
    }
    // Both checks are needed: Rejected is also the result of a dialog that was not closed yet, so
    // visibility is what tells a refused OK from a cancelled dialog.
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(NameField(&dialog)->text(), field);
    QCOMPARE(SceneNames(fixture.Mgr()), scenes);
    // An accepted dialog hands out the scene it created or edited. After a refusal Lobby is looked
    // at instead, in both modes.
    CHOIScene* pScene = accepted ? dialog.GetScene() : pLobby;
    QVERIFY(pScene);
    QCOMPARE(SizeOf(pScene), size);
    // After a refusal the whole name is selected and has the focus, so the next key replaces it.
    // With an empty field both texts are empty and the comparison holds by itself.
    if (!accepted) {
        QCOMPARE(dialog.focusWidget(), NameField(&dialog));
        QCOMPARE(NameField(&dialog)->selectedText(), NameField(&dialog)->text());
    }
}

// What the name field lets through, key by key.
void TestDlgSceneEdit::typedNames_data()
{
    // A forbidden character is dropped on its own and the rest still goes in: "Hall(2)" ends as
    // "Hall2", not as an empty field.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::newRow("letters, digits, spaces, hyphens") << "Hall 2 - East"
                                                      << "Hall 2 - East";
    // The last 5 of the 45 characters are lost; the first 40 stay.
    QTest::newRow("at most 40 characters") << QString(45, 'x') << QString(40, 'x');
    QTest::newRow("no parentheses") << "Hall(2)"
                                    << "Hall2";
    QTest::newRow("no slash, backslash or colon") << "a/b\\c:d"
                                                  << "abcd";
    QTest::newRow("none of *?\"<>|") << "a*?\"<>|b"
                                     << "ab";
    QTest::newRow("other letters") << QString::fromUtf8("Säle") << QString::fromUtf8("Säle");
}

void TestDlgSceneEdit::typedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    CConsoleFixture fixture;
    CDlgSceneEdit dialog(nullptr);
    dialog.show();
    TypeName(&dialog, typed);
    QCOMPARE(NameField(&dialog)->text(), field);
}

// Scenes from a file or from the devices can be larger than the boxes offer: the boxes show the size and
// accepting keeps it, unless another size is picked.
void TestDlgSceneEdit::sizeOutsideTheBoxesIsKept_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("pickRows"); // 0: leave the box as it is
    QTest::addColumn<QString>("size");
    QTest::newRow("kept") << 20 << 3 << 0 << "20x3";
    QTest::newRow("largest kept") << 255 << 255 << 0 << "255x255";
    // Rows and columns are kept separately: picking 16 rows replaces the 20, and the untouched 3
    // columns stay, giving "16x3".
    QTest::newRow("another picked") << 20 << 3 << 16 << "16x3";
}

void TestDlgSceneEdit::sizeOutsideTheBoxesIsKept()
{
    QFETCH(QString, size);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, pickRows);
    CConsoleFixture fixture;
    CHOIScene* pScene = fixture.AddScene("Big", rows, cols);
    CDlgSceneEdit dialog(pScene);
    dialog.show();
    QCOMPARE(Box(&dialog, "cbRowCount")->currentText(), QString::number(rows));
    QCOMPARE(Box(&dialog, "cbColCount")->currentText(), QString::number(cols));
    // The extra entry comes after the ones offered, so the list stays in order.
    QCOMPARE(Items(Box(&dialog, "cbRowCount")).last(), QString::number(rows));
    if (pickRows)
        ChooseCount(&dialog, "cbRowCount", pickRows);
    ClickOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Read through the pointer from before the dialog, so the scene has to be changed in place and
    // not replaced by a new one.
    QCOMPARE(SizeOf(pScene), size);
}

// No events are processed between the removal and the checks, so the dialog has to close itself
// during RemoveSceneAt(), not at some later turn of the event loop.
void TestDlgSceneEdit::sceneRemovedWhileOpen()
{
    CConsoleFixture fixture;
    fixture.AddScene("Lobby", 2, 2);
    CDlgSceneEdit dialog(fixture.Mgr().SceneAt(0));
    dialog.show();
    fixture.Mgr().RemoveSceneAt(0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The dialog must let go of the removed scene, or a caller would get a pointer to something
    // the manager no longer holds.
    QCOMPARE(dialog.GetScene(), nullptr);
    QCOMPARE(fixture.Mgr().SceneCount(), 0);
}

// The scene goes while the box about the refused name is up: nothing touches it afterwards.
void TestDlgSceneEdit::sceneRemovedWhileTheBoxIsShown()
{
    CConsoleFixture fixture;
    fixture.AddScene("Lobby", 2, 2);
    fixture.AddScene("Hall");
    CDlgSceneEdit dialog(fixture.Mgr().SceneAt(0));
    dialog.show();
    CModalWatcher watcher;
    // Runs while ClickOk() below is still waiting for the box. The scene has to go before Ok is
    // pressed: the dialog's code continues once the box closes, and by then its scene must be
    // gone.
    watcher.Then([&fixture](QWidget* pBox) {
        fixture.Mgr().RemoveSceneAt(0);
        CModalWatcher::Press(QMessageBox::Ok)(pBox);
    });
    TypeName(&dialog, "Hall");
    ClickOk(&dialog);
    QCOMPARE(watcher.BoxTexts(), QStringList{kExists.arg("Hall")});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Index 0 was Lobby, so Hall is what remains, under its own name.
    QCOMPARE(SceneNames(fixture.Mgr()), QStringList{"Hall"});
}

// The window's Create and Modify buttons open the dialog; what it does shows in the scene list.
void TestDlgSceneEdit::windowButtonsOpenIt()
{
    CConsoleFixture fixture;
    MainWindow window;
    window.show();
    // Makes the action for one dialog. The inner lambda copies the name and the row count, because
    // it runs later, when the arguments of this call no longer exist.
    auto answer = [](const QString& strName, int nRows) {
        return [strName, nRows](QWidget* pDialog) {
            TypeName(pDialog, strName);
            ChooseCount(pDialog, "cbRowCount", nRows);
            ClickOk(pDialog);
        };
    };
    CModalWatcher watcher;
    // Given before the click, since the click doesn't return until the modal dialog has been
    // answered.
    watcher.Then(answer("Lobby", 2));
    QTest::mouseClick(window.findChild<QPushButton*>("btnAddScene"), Qt::LeftButton);
    watcher.Then(answer("Atrium", 5));
    QTest::mouseClick(window.findChild<QPushButton*>("btnModifyScene"), Qt::LeftButton);

    // Exactly the two dialogs: a message box about a name would count as a third window.
    QCOMPARE(watcher.Shown().size(), 2);
    QCOMPARE(watcher.Shown().at(0).strTitle, QString("Add Scene"));
    QCOMPARE(watcher.Shown().at(1).strTitle, QString("Modify Scene"));
    QCOMPARE(SceneNames(fixture.Mgr()), QStringList{"Atrium"});
    // The columns are not touched in either dialog, so the 1 from the creation survives the change
    // from 2 to 5 rows.
    QCOMPARE(SizeOf(fixture.Mgr().SceneAt(0)), QString("5x1"));
    auto* pScenes = window.findChild<QComboBox*>("cbScenes");
    QCOMPARE(Items(pScenes), QStringList{"Atrium"});
}

// Q_OBJECT is used in a .cpp file here, so the generated .moc has to be included after the class
// for its meta-object code to be built.
HOI_TEST_MAIN(TestDlgSceneEdit)
#include "tst_dlgsceneedit.moc"
