// The scene model: grid and resizing, device search and removal, video wall bookkeeping, device setups,
// and the manager's scene list.
#include "hoidev/hoiscene.h"
#include "scenefixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QPointer>
#include <QtTest>

#include <functional>

// An edit of a scene, with the fixture that makes its devices.
using SceneEdit = std::function<void(CSceneFixture&, CHOIScene&)>;
// Drives a CHOIScene and its CHOIDevMgr through small edits and compares the result with scenes
// written as text. In a grid string "/" ends a row, "." is an empty cell, "+" joins the TX devices
// of a cell and ">" leads its RX; a wall such as "s1,0,2x3" is single host ("m" is multi host) at
// row 1, column 0, with 2 rows and 3 columns. Each test builds its own CSceneFixture, so no state
// passes between tests or data rows. Edits that can touch walls are followed by a
// WallInconsistency check, where an empty string means that the cells and the wall list agree. The
// metatype declaration lets a SceneEdit travel through a QVariant, which QFETCH needs.
Q_DECLARE_METATYPE(SceneEdit)

class TestSceneModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls private slots by itself, so a new test only has to be declared here. A slot
    // whose name ends in _data is not a test: it fills the table for the slot of the same name
    // without the suffix, which then runs once per row.
    void newScene();
    void setSize_data();
    void setSize();
    void findDevPos_data();
    void findDevPos();
    void containsDev();
    void findNextOccurrence();
    void findVideoWallOfDev_data();
    void findVideoWallOfDev();
    void removeDev();
    void removeDevFromCell();
    void removeAll();
    void addVideoWallReplacesTouchedWalls();
    void addVideoWallThatDoesNotFit_data();
    void addVideoWallThatDoesNotFit();
    void removeVideoWallKeepsDevices();
    void removeVideoWallsIn_data();
    void removeVideoWallsIn();
    void wallQuestions_data();
    void wallQuestions();
    void findVideoWallByName();
    void devSetups();
    void changedOncePerChangingEdit_data();
    void changedOncePerChangingEdit();
    void sceneList();
    void removeSceneDeletesItsSchedules();
    void removeDevFromScenes();
    void sceneSignalsReachManager();
    void restoreDoublyClaimedCell_data();
    void restoreDoublyClaimedCell();
};

// A scene fresh from the manager has a name and a manager but no cells: its grid is 0 x 0 until
// SetSize is called.
void TestSceneModel::newScene()
{
    CSceneFixture fx;
    QVERIFY(fx.IsValid());
    CHOIScene* pScene = fx.Mgr().AddScene("Lobby");
    QVERIFY(pScene);
    QCOMPARE(pScene->GetName(), QString("Lobby"));
    QCOMPARE(pScene->GetDevMgr(), &fx.Mgr());
    QCOMPARE(pScene->GetRowCount(), 0);
    QCOMPARE(pScene->GetColCount(), 0);
    QCOMPARE(pScene->GetStatus(), E_SS_EDIT);
    QVERIFY(!pScene->IsAutoApply());
    QVERIFY(!pScene->IsBusy());
    QVERIFY(pScene->GetVideoWalls().isEmpty());
    // Without a QObject parent nothing deletes the scene automatically, so its lifetime rests with
    // the manager; sceneList checks that RemoveSceneAt really destroys it.
    QVERIFY(!pScene->parent());
}

// The rows cover three rules: a size outside 0 to 255 is refused as a whole, cells keep their row
// and column when the grid changes, and walls are clipped to the new grid and survive only with at
// least two cells left.
void TestSceneModel::setSize_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("expectedGrid");
    QTest::addColumn<QString>("expectedWalls");

    const QString g2x2 = "TA-1>RA-1 >RA-2 / TB-1 .";
    // From 2 x 2 to 3 x 4: the new cells are added to the right and below, so RA-2 stays at row 0,
    // column 1 instead of being reflowed.
    QTest::newRow("grow keeps cells in place")
        << g2x2 << "" << 3 << 4 << "TA-1>RA-1 >RA-2 . . / TB-1 . . . / . . . ."
        << "";
    // 256 is the first refused value, 255 the last allowed one. The other dimension is valid and
    // unchanged here, so the refusal can only come from the large number.
    QTest::newRow("256 rows change nothing") << g2x2 << "" << 256 << 2 << g2x2 << "";
    QTest::newRow("256 columns change nothing") << g2x2 << "" << 2 << 256 << g2x2 << "";
    // One occupied cell followed by 254 empty ones makes the 255 columns of the expected row.
    QTest::newRow("255 is allowed") << ">RA-1"
                                    << "" << 1 << 255 << ">RA-1" + QString(" .").repeated(254) << "";
    QTest::newRow("negative changes nothing") << g2x2 << "" << -1 << 2 << g2x2 << "";
    QTest::newRow("shrink drops outer cells") << g2x2 << "" << 1 << 1 << "TA-1>RA-1"
                                              << "";

    const QString g4x4 = ". . . . / . . . . / . . TA-1>RA-1 TA-1>RA-2 / . . TA-1>RA-3 TA-1>RA-4";
    // The second wall covers rows 2 to 3 and columns 2 to 3. A 3 x 3 grid leaves it only the cell
    // (2,2), and one cell is no wall, so it goes while the devices of that cell stay. The first
    // wall lies inside the new grid and is untouched.
    QTest::newRow("wall clipped to one cell is deleted")
        << g4x4 << "s0,0,2x2 s2,2,2x2" << 3 << 3 << ". . . / . . . / . . TA-1>RA-1"
        << "s0,0,2x2";
    // The wall fills row 2, and two rows keep only rows 0 and 1, so no cell of it is left.
    QTest::newRow("wall wholly outside is deleted") << ". . . / . . . / TB-1 TB-1 TB-1"
                                                    << "s2,0,1x3" << 2 << 3 << ". . . / . . ."
                                                    << "";
    // The wall covers columns 1 and 2. With two columns only column 1 remains, which turns 2 x 2
    // into 2 x 1: two cells, enough to stay a wall.
    QTest::newRow("clipped wall of two cells stays") << ". TA-1 TA-1 / . TA-1 TA-1 / . . ."
                                                     << "s0,1,2x2" << 3 << 2 << ". TA-1 / . TA-1 / . ."
                                                     << "s0,1,2x1";
    QTest::newRow("walls are relisted top-left first")
        << ". . TB-1 TB-1 / TA-1 TA-1 . ."
        << "s0,2,1x2 m1,0,1x2" << 2 << 3 << ". . TB-1 / TA-1 TA-1 ."
        << "m1,0,1x2";
    // One zero dimension is enough to empty the scene: 0 x 5 leaves no cells and no walls, just as
    // 5 x 0 does in the next row.
    QTest::newRow("zero rows empty the scene") << g4x4 << "s2,2,2x2" << 0 << 5 << ""
                                               << "";
    QTest::newRow("zero columns empty the scene") << g4x4 << "s2,2,2x2" << 5 << 0 << ""
                                                  << "";
}

void TestSceneModel::setSize()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QString, expectedGrid);
    QFETCH(QString, expectedWalls);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(grid, walls);
    QVERIFY(pScene);
    // The fields in order are hshift, vshift, hscale, vscale and delay_kick, so the 5 checked at
    // the end is delay_kick.
    const T_VwDevSetup setup{1, 2, 3, 4, 5};
    // Set before the resize and for RA-1 in every row, also where the grid does not contain it: a
    // setup belongs to the device within the scene, not to a cell.
    pScene->SetDevSetup(fx.Dev("RA-1"), setup);

    pScene->SetSize(rows, cols);
    QCOMPARE(fx.Grid(*pScene), expectedGrid);
    QCOMPARE(CSceneFixture::Walls(*pScene), expectedWalls);
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
    // Setups are kept even for devices that fell off the grid.
    QCOMPARE(pScene->GetDevSetup(fx.Dev("RA-1")).delay_kick, 5);
}

// The search runs row by row from the start cell, which is included, to the end of the grid and
// does not wrap round. On a miss the expected row and column equal the start values, so a caller's
// position must be left alone when nothing is found.
void TestSceneModel::findDevPos_data()
{
    QTest::addColumn<QString>("dev");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    // Grid: ". TA-1+TB-1 . / XX-1 >RA-1 ."
    QTest::newRow("rx from the start") << "RA-1" << 0 << 0 << true << 1 << 1;
    QTest::newRow("start on the hit is inclusive") << "RA-1" << 1 << 1 << true << 1 << 1;
    // RA-1 is at (1,1) and the search starts at (1,2), so the hit already lies behind it.
    QTest::newRow("start after the hit") << "RA-1" << 1 << 2 << false << 1 << 2;
    // TB-1 is the second TX of the cell (0,1); the whole TX list counts, not just its first entry.
    QTest::newRow("tx anywhere in the list") << "TB-1" << 0 << 0 << true << 0 << 1;
    // TA-1 is only in the cell (0,1), which comes before the start at (1,0).
    QTest::newRow("tx is not an rx") << "TA-1" << 1 << 0 << false << 1 << 0;
    QTest::newRow("unknown type is never found") << "XX-1" << 0 << 0 << false << 0 << 0;
    // A start outside the 2 x 3 grid is a plain miss, not an error. Callers that step past the
    // last cell depend on this to end their loop.
    QTest::newRow("start row outside") << "RA-1" << 2 << 0 << false << 2 << 0;
    QTest::newRow("start column outside") << "RA-1" << 0 << 3 << false << 0 << 3;
    QTest::newRow("negative start") << "RA-1" << -1 << 0 << false << -1 << 0;
    QTest::newRow("no device") << "" << 0 << 0 << false << 0 << 0;
}

void TestSceneModel::findDevPos()
{
    QFETCH(QString, dev);
    QFETCH(int, startRow);
    QFETCH(int, startCol);
    QFETCH(bool, found);
    QFETCH(int, row);
    QFETCH(int, col);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(". TA-1+TB-1 . / XX-1 >RA-1 .");
    QVERIFY(pScene);
    // Row and column are both input and output: they carry the start cell in and the hit out, so
    // the fetched start values are copied first.
    int nRow = startRow;
    int nCol = startCol;
    QCOMPARE(pScene->FindDevPos(fx.Dev(dev), nRow, nCol), found);
    QCOMPARE(nRow, row);
    QCOMPARE(nCol, col);
}

void TestSceneModel::containsDev()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(". TA-1+TB-1 / XX-1 >RA-1");
    QVERIFY(pScene);
    QVERIFY(pScene->ContainsDev(fx.Dev("TB-1")));
    QVERIFY(pScene->ContainsDev(fx.Dev("RA-1")));
    // XX-1 is written into the grid, yet it does not count as contained, because a device of
    // unknown type is never found; TA-2 in the next check is simply not there.
    QVERIFY(!pScene->ContainsDev(fx.Dev("XX-1")));
    QVERIFY(!pScene->ContainsDev(fx.Dev("TA-2")));
    QVERIFY(!pScene->ContainsDev(nullptr));
}

// Shows how to visit all cells of a device: search, then restart one cell after the hit. Since the
// start cell is included, restarting on the hit itself would find it for ever.
void TestSceneModel::findNextOccurrence()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1 . TA-1 / . TB-1+TA-1 .");
    QVERIFY(pScene);
    QList<QPoint> listHits;
    int nRow = 0;
    int nCol = 0;
    // The hits are (0,0), then (0,2), where the step reaches column 3 and wraps to (1,0), then
    // (1,1). The search from (1,2) fails and ends the loop. A hit in the very last cell would end
    // it too, as the next start row is outside the grid.
    while (pScene->FindDevPos(fx.Dev("TA-1"), nRow, nCol)) {
        listHits.append(QPoint(nCol, nRow));
        // Step to the cell after the hit, wrapping to the next row.
        if (++nCol == pScene->GetColCount()) {
            nCol = 0;
            ++nRow;
        }
    }
    // QPoint takes x first, so the points read column, row: {2, 0} is row 0, column 2.
    QCOMPARE(listHits, (QList<QPoint>{{0, 0}, {2, 0}, {1, 1}}));
}

// An RX belongs to a wall if it is in any of its cells. A TX is looked for only where the wall
// takes its source: the first cell for single host, the first column of every row for multi host.
// The number is the index in the wall list, -1 for no wall.
void TestSceneModel::findVideoWallOfDev_data()
{
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QString>("dev");
    QTest::addColumn<int>("wall");
    // Grid: "TA-1>RA-1 TB-1>RA-2 TB-1 / TA-2>XX-1 TB-1 >RA-4"
    QTest::newRow("tx in the first cell") << "s0,0,2x2"
                                          << "TA-1" << 0;
    // TB-1 is in the cells (0,1) and (1,1) of this wall, but never in its first column, so it is
    // not a source of the wall.
    QTest::newRow("tx only in the second column") << "s0,0,2x2"
                                                  << "TB-1" << -1;
    // TA-2 is at (1,0), the start of the wall's second row. A single host wall ignores it there;
    // the multi host wall of the next data row has one source per row and finds it.
    QTest::newRow("single host looks at the first row only") << "s0,0,2x2"
                                                             << "TA-2" << -1;
    QTest::newRow("multi host looks at every row") << "m0,0,2x2"
                                                   << "TA-2" << 0;
    QTest::newRow("rx in any cell of the wall") << "s0,0,2x2"
                                                << "RA-2" << 0;
    QTest::newRow("rx outside the wall") << "s0,0,2x2"
                                         << "RA-4" << -1;
    QTest::newRow("unknown type counts as rx") << "s0,0,2x2"
                                               << "XX-1" << 0;
    // TB-1 is in the first cell of both walls, (1,1) and (0,1), so both match and the one listed
    // first is the answer.
    QTest::newRow("first wall in list order") << "s1,1,1x2 s0,1,1x2"
                                              << "TB-1" << 0;
    QTest::newRow("no device") << "s0,0,2x2"
                               << "" << -1;
}

void TestSceneModel::findVideoWallOfDev()
{
    QFETCH(QString, walls);
    QFETCH(QString, dev);
    QFETCH(int, wall);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 TB-1>RA-2 TB-1 / TA-2>XX-1 TB-1 >RA-4", walls);
    QVERIFY(pScene);
    // The index is turned into a pointer only here, since the scene does not exist yet when the
    // data rows are built.
    CHOIVideoWall* pExpected = wall < 0 ? nullptr : pScene->GetVideoWalls().at(wall);
    QCOMPARE(pScene->FindVideoWallOfDev(fx.Dev(dev)), pExpected);
}

// RemoveDev returns the number of cells it changed and makes the scene forget the device
// altogether: its cells, its setup and its pending entry.
void TestSceneModel::removeDev()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1+TB-1+TA-1>RA-1 TA-1 / >RA-2 TA-2>RA-1");
    QVERIFY(pScene);
    pScene->SetDevSetup(fx.Dev("TA-1"), T_VwDevSetup{0, -3, 0, 0, 0});
    // The scene is busy as long as at least one device is pending. With two of them the checks
    // below can tell removing one entry from clearing the whole list.
    pScene->AddPendingDev(fx.Dev("TA-1"));
    pScene->AddPendingDev(fx.Dev("RA-2"));

    // Listed twice in one cell, that cell counts once.
    QCOMPARE(pScene->RemoveDev(fx.Dev("TA-1")), 2);
    QCOMPARE(fx.Grid(*pScene), QString("TB-1>RA-1 . / >RA-2 TA-2>RA-1"));
    QCOMPARE(pScene->GetDevSetup(fx.Dev("TA-1")).vshift, 0);
    // TA-1 is no longer pending but RA-2 still is; removing RA-2 next ends the busy state.
    QVERIFY(pScene->IsBusy());
    QCOMPARE(pScene->RemoveDev(fx.Dev("RA-2")), 1);
    QVERIFY(!pScene->IsBusy());
    // RA-1 is the RX of two cells, (0,0) and (1,1), and both lose it. The repeated call then finds
    // nothing and returns 0.
    QCOMPARE(pScene->RemoveDev(fx.Dev("RA-1")), 2);
    QCOMPARE(pScene->RemoveDev(fx.Dev("RA-1")), 0);
    QCOMPARE(pScene->RemoveDev(nullptr), 0);
    QCOMPARE(fx.Grid(*pScene), QString("TB-1 . / . TA-2"));
}

// Only the named cell loses the device, but its setup and pending entry go as well, even though
// the device is still shown in another cell.
void TestSceneModel::removeDevFromCell()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1+TB-1>RA-1 TA-1>RA-2");
    QVERIFY(pScene);
    pScene->SetDevSetup(fx.Dev("TA-1"), T_VwDevSetup{7, 0, 0, 0, 0});
    pScene->AddPendingDev(fx.Dev("TA-1"));
    // TA-1 stays in the cell (0,1), so the two checks after the grid comparison show that its
    // pending entry and setup do not wait for its last cell to be cleared.
    QVERIFY(pScene->RemoveDevFromCell(0, 0, fx.Dev("TA-1")));
    QCOMPARE(fx.Grid(*pScene), QString("TB-1>RA-1 TA-1>RA-2"));
    QVERIFY(!pScene->IsBusy());
    QCOMPARE(pScene->GetDevSetup(fx.Dev("TA-1")).hshift, 0);
    QVERIFY(pScene->RemoveDevFromCell(0, 1, fx.Dev("RA-2")));
    QCOMPARE(fx.Grid(*pScene), QString("TB-1>RA-1 TA-1"));
}

// RemoveAll empties the cells and deletes the walls but keeps the 2 x 2 size. Unlike RemoveDev it
// also keeps the device setups, hence the hscale of 9 at the end.
void TestSceneModel::removeAll()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 TA-1>RA-2 / TB-1 .", "s0,0,1x2");
    QVERIFY(pScene);
    pScene->SetDevSetup(fx.Dev("RA-1"), T_VwDevSetup{0, 0, 9, 0, 0});
    pScene->RemoveAll();
    QCOMPARE(fx.Grid(*pScene), QString(". . / . ."));
    QVERIFY(pScene->GetVideoWalls().isEmpty());
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
    QCOMPARE(pScene->GetDevSetup(fx.Dev("RA-1")).hscale, 9);
}

// Walls never overlap: adding one first deletes every wall it touches, whole and not just the
// shared cells. The devices in the cells are not changed.
void TestSceneModel::addVideoWallReplacesTouchedWalls()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1 TA-1 . / TB-1 TB-1 . / . . .", "s0,0,1x2 s1,0,1x2");
    QVERIFY(pScene);
    auto* pWall = new CHOIVideoWall;
    // Rows 0 to 2 and columns 1 to 2. It shares (0,1) with the first wall and (1,1) with the
    // second, so both must go.
    pWall->m_nRow = 0;
    pWall->m_nCol = 1;
    pWall->m_nRowCount = 3;
    pWall->m_nColCount = 2;
    QVERIFY(pScene->AddVideoWall(pWall));
    QCOMPARE(CSceneFixture::Walls(*pScene), QString("s0,1,3x2"));
    // The list holds the very object passed in, so after a successful call the wall is in the
    // scene's hands and the caller must not delete it.
    QCOMPARE(pScene->GetVideoWalls().first(), pWall);
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
    QCOMPARE(fx.Grid(*pScene), QString("TA-1 TA-1 . / TB-1 TB-1 . / . . ."));
}

// A wall must lie wholly inside the 2 x 2 grid and have at least one row and one column.
// AddVideoWall does not clip; it refuses, and the existing walls stay as they were.
void TestSceneModel::addVideoWallThatDoesNotFit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    // Column 1 plus 2 columns ends at 3, one more than the grid has.
    QTest::newRow("past the last column") << 0 << 1 << 1 << 2;
    QTest::newRow("past the last row") << 1 << 0 << 2 << 1;
    QTest::newRow("negative position") << -1 << 0 << 1 << 2;
    QTest::newRow("no rows") << 0 << 0 << 0 << 2;
    // Position plus size, 1 + INT_MAX, does not fit an int. The range check must therefore not
    // rely on that sum, or a wrapped negative end could pass as inside.
    QTest::newRow("huge size") << 1 << 1 << INT_MAX << INT_MAX;
}

void TestSceneModel::addVideoWallThatDoesNotFit()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, rows);
    QFETCH(int, cols);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1 TA-1 / . .", "s0,0,1x2");
    QVERIFY(pScene);
    auto* pWall = new CHOIVideoWall;
    pWall->m_nRow = row;
    pWall->m_nCol = col;
    pWall->m_nRowCount = rows;
    pWall->m_nColCount = cols;
    QVERIFY(!pScene->AddVideoWall(pWall));
    // The old wall must still be there: the fit has to be checked before any touched wall is
    // deleted.
    QCOMPARE(CSceneFixture::Walls(*pScene), QString("s0,0,1x2"));
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
}

void TestSceneModel::removeVideoWallKeepsDevices()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 TA-1>RA-2 / TA-2>RA-3 TA-2", "m0,0,2x2");
    QVERIFY(pScene);
    // This wall was never added to the scene and lives on the stack, so removing it must neither
    // touch the list nor delete the object.
    CHOIVideoWall other;
    pScene->RemoveVideoWall(&other);
    QCOMPARE(pScene->GetVideoWalls().size(), 1);
    pScene->RemoveVideoWall(pScene->GetVideoWalls().first());
    QVERIFY(pScene->GetVideoWalls().isEmpty());
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
    QCOMPARE(fx.Grid(*pScene), QString("TA-1>RA-1 TA-1>RA-2 / TA-2>RA-3 TA-2"));
}

// The rectangle selects walls: one touched cell is enough to remove a wall completely. The result
// says whether the rectangle was valid, not whether a wall was removed.
void TestSceneModel::removeVideoWallsIn_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("expectedWalls");
    // Walls: "s0,0,1x2 s1,1,2x2" on a 3 x 3 grid.
    QTest::newRow("one cell of a wall removes it whole") << 2 << 2 << 1 << 1 << true << "s0,0,1x2";
    // Rows 0 to 1 of column 1 hit (0,1) of the first wall and (1,1) of the second.
    QTest::newRow("rectangle touching both") << 0 << 1 << 2 << 1 << true << "";
    // The cell (2,0) is in no wall. The call still succeeds, with nothing to do.
    QTest::newRow("rectangle without walls") << 2 << 0 << 1 << 1 << true << "s0,0,1x2 s1,1,2x2";
    QTest::newRow("whole grid") << 0 << 0 << 3 << 3 << true << "";
    // Row 2 plus 2 rows ends at 4 on a 3 x 3 grid. The rectangle is refused instead of clipped, so
    // the wall at (2,2) stays although the rectangle covers that cell.
    QTest::newRow("past the grid") << 2 << 2 << 2 << 1 << false << "s0,0,1x2 s1,1,2x2";
    QTest::newRow("row outside") << 3 << 0 << 1 << 1 << false << "s0,0,1x2 s1,1,2x2";
    QTest::newRow("zero columns") << 0 << 0 << 1 << 0 << false << "s0,0,1x2 s1,1,2x2";
    QTest::newRow("more rows than the grid") << 0 << 0 << 4 << 1 << false << "s0,0,1x2 s1,1,2x2";
}

void TestSceneModel::removeVideoWallsIn()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(bool, result);
    QFETCH(QString, expectedWalls);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1 TA-1 . / . TB-1 TB-1 / . TB-1 TB-1", "s0,0,1x2 s1,1,2x2");
    QVERIFY(pScene);
    QCOMPARE(pScene->RemoveVideoWallsIn(row, col, rows, cols), result);
    QCOMPARE(CSceneFixture::Walls(*pScene), expectedWalls);
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
    QCOMPARE(fx.Grid(*pScene), QString("TA-1 TA-1 . / . TB-1 TB-1 / . TB-1 TB-1"));
}

// The questions about a wall's members, asked of a rectangle that need not be a wall yet.
void TestSceneModel::wallQuestions_data()
{
    QTest::addColumn<QString>("rect"); // row,col,rows x cols
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("multiHost");
    QTest::addColumn<bool>("advanced");
    // Grid: "TA-1>RA-1 TB-1>RB-1 . / TA-2+TA-1>RA-2 >XX-1 ."
    QTest::newRow("all multi host") << "0,0,1x1" << QStringList{"TA-1", "RA-1"} << true << false;
    // Adding the cell with TB-1 and RB-1 to the previous rectangle turns both answers round.
    QTest::newRow("one without multi host, one with adjustments")
        << "0,0,1x2" << QStringList{"TA-1", "RA-1", "TB-1", "RB-1"} << false << true;
    // The cell (0,0) gives TA-1 and RA-1. The cell (1,0) lists TA-2, TA-1 and RA-2, but TA-1 is
    // already known and is skipped.
    QTest::newRow("TX list then RX, each device once")
        << "0,0,2x1" << QStringList{"TA-1", "RA-1", "TA-2", "RA-2"} << true << false;
    QTest::newRow("a device of no product") << "1,1,1x1" << QStringList{"XX-1"} << false << false;
    // Column 2 is empty in both rows. With no member to object, multi host is true and advanced is
    // false.
    QTest::newRow("no devices: any product of the catalogue") << "0,2,2x1" << QStringList() << true << false;
    // These questions clip the rectangle, unlike AddVideoWall, which refuses one that leaves the
    // grid: 5 x 5 from (1,1) is read as the cells (1,1) and (1,2).
    QTest::newRow("clipped to the grid") << "1,1,5x5" << QStringList{"XX-1"} << false << false;
    QTest::newRow("outside the grid") << "4,4,2x2" << QStringList() << true << false;
}

void TestSceneModel::wallQuestions()
{
    QFETCH(QString, rect);
    QFETCH(QStringList, devices);
    QFETCH(bool, multiHost);
    QFETCH(bool, advanced);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 TB-1>RB-1 . / TA-2+TA-1>RA-2 >XX-1 .");
    QVERIFY(pScene);
    // Splitting at commas and at the x turns "0,0,1x2" into 0, 0, 1 and 2.
    const QStringList listRect = rect.split(QRegularExpression("[,x]"));
    // A local wall that is never added to the scene: the questions use only its rectangle, so a
    // selection can be examined before it becomes a wall.
    CHOIVideoWall wall;
    wall.m_nRow = listRect.at(0).toInt();
    wall.m_nCol = listRect.at(1).toInt();
    wall.m_nRowCount = listRect.at(2).toInt();
    wall.m_nColCount = listRect.at(3).toInt();
    QStringList listFound;
    for (const CHOIDev* pDev : pScene->GetWallDevs(wall))
        listFound << pDev->GetHostName();
    QCOMPARE(listFound, devices);
    QCOMPARE(pScene->IsMultiHostEnable(wall), multiHost);
    QCOMPARE(pScene->HasVwAdvanceDev(wall), advanced);
}

// The second argument is a wall to leave out of the search, which lets a caller ask whether
// another wall already uses a name. Names are compared with case.
void TestSceneModel::findVideoWallByName()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(". . / . . / . .", "s0,0,1x2 s1,0,1x2 s2,0,1x2");
    QVERIFY(pScene);
    const QList<CHOIVideoWall*> listWalls = pScene->GetVideoWalls();
    listWalls.at(0)->m_strName = "Main";
    listWalls.at(1)->m_strName = "Side";
    listWalls.at(2)->m_strName = "Side";
    // Two walls are called "Side"; the first in list order is returned. Leaving that one out in
    // the next check brings up the second.
    QCOMPARE(pScene->FindVideoWallByName("Side", nullptr), listWalls.at(1));
    QCOMPARE(pScene->FindVideoWallByName("Side", listWalls.at(1)), listWalls.at(2));
    QCOMPARE(pScene->FindVideoWallByName("Main", listWalls.at(0)), nullptr);
    QCOMPARE(pScene->FindVideoWallByName("main", nullptr), nullptr);
    QCOMPARE(pScene->FindVideoWallByName("", nullptr), nullptr);
}

void TestSceneModel::devSetups()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(">RA-1");
    QVERIFY(pScene);
    // A device without a stored setup gets all zeros, so callers need no separate test for a
    // missing one.
    const T_VwDevSetup none = pScene->GetDevSetup(fx.Dev("RA-1"));
    QCOMPARE(QList<int>({none.hshift, none.vshift, none.hscale, none.vscale, none.delay_kick}),
             QList<int>({0, 0, 0, 0, 0}));
    pScene->SetDevSetup(fx.Dev("RA-1"), T_VwDevSetup{-4, 5, -6, 7, 8});
    // The second call replaces the first in all five fields. The values differ in each field, so
    // swapped or added-up fields would show.
    pScene->SetDevSetup(fx.Dev("RA-1"), T_VwDevSetup{-1, 2, -3, 4, 5});
    const T_VwDevSetup setup = pScene->GetDevSetup(fx.Dev("RA-1"));
    QCOMPARE(QList<int>({setup.hshift, setup.vshift, setup.hscale, setup.vscale, setup.delay_kick}),
             QList<int>({-1, 2, -3, 4, 5}));
}

// OnChanged is emitted once for an edit that changes the scene, however many cells or walls it
// affects, and not at all when the edit is refused or leaves things as they are. Count is the
// number of signals expected from the whole edit.
void TestSceneModel::changedOncePerChangingEdit_data()
{
    QTest::addColumn<SceneEdit>("edit");
    QTest::addColumn<int>("count");
    // Looks the wall up when the edit runs, because no scene exists yet while this table is built.
    const auto wall = [](CHOIScene& s) { return s.GetVideoWalls().first(); };
    // Returns an unowned new wall. AddVideoWall is given the bare pointer, whereas the
    // CombineCells rows hold it in a unique_ptr, as they pass it only as a template.
    const auto newWall = [](int nRow, int nCol, int nRows, int nCols) {
        auto* pWall = new CHOIVideoWall;
        pWall->m_nRow = nRow;
        pWall->m_nCol = nCol;
        pWall->m_nRowCount = nRows;
        pWall->m_nColCount = nCols;
        return pWall;
    };
    // On "TA-1>RA-1 >RA-2 / TB-1 TB-1" with the wall s1,0,1x2.
    QTest::newRow("grid grows") << SceneEdit([](CSceneFixture&, CHOIScene& s) { s.SetSize(3, 2); }) << 1;
    // The cells and the wall disappear together, yet this is one change and one signal.
    QTest::newRow("grid emptied") << SceneEdit([](CSceneFixture&, CHOIScene& s) { s.SetSize(0, 2); }) << 1;
    QTest::newRow("same size") << SceneEdit([](CSceneFixture&, CHOIScene& s) { s.SetSize(2, 2); }) << 0;
    QTest::newRow("size past 255") << SceneEdit([](CSceneFixture&, CHOIScene& s) { s.SetSize(256, 2); }) << 0;
    QTest::newRow("TX put into a cell") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        QString strError;
        s.SetCellDev(0, 1, fx.Dev("TA-2"), strError);
    }) << 1;
    QTest::newRow("TX the cell already shows") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        QString strError;
        s.SetCellDev(0, 0, fx.Dev("TA-1"), strError);
    }) << 0;
    // The cell (1,0) belongs to the wall, which does not accept TN-1. A refused edit must stay
    // silent.
    QTest::newRow("TX refused by a wall") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        QString strError;
        s.SetCellDev(1, 0, fx.Dev("TN-1"), strError);
    }) << 0;
    // RA-1 and RA-2 change places, so two cells are altered by one edit with one signal.
    QTest::newRow("RX swapped") << SceneEdit([](CSceneFixture&, CHOIScene& s) {
        QString strError;
        s.SwapCellRx(0, 0, 0, 1, strError);
    }) << 1;
    QTest::newRow("RX swapped with itself") << SceneEdit([](CSceneFixture&, CHOIScene& s) {
        QString strError;
        s.SwapCellRx(0, 1, 0, 1, strError);
    }) << 0;
    QTest::newRow("wall source set") << SceneEdit([wall](CSceneFixture& fx, CHOIScene& s) {
        QString strError;
        s.SetVideoWallTx(wall(s), 1, fx.Dev("TA-2"), strError);
    }) << 1;
    QTest::newRow("wall source refused") << SceneEdit([wall](CSceneFixture& fx, CHOIScene& s) {
        QString strError;
        s.SetVideoWallTx(wall(s), 1, fx.Dev("TN-1"), strError);
    }) << 0;
    QTest::newRow("cells combined") << SceneEdit([newWall](CSceneFixture&, CHOIScene& s) {
        const std::unique_ptr<CHOIVideoWall> pTemplate(newWall(0, 0, 1, 2));
        s.CombineCells(*pTemplate);
    }) << 1;
    // A single cell cannot be a wall, the same rule by which SetSize deletes a wall clipped to one
    // cell.
    QTest::newRow("one cell not combined") << SceneEdit([newWall](CSceneFixture&, CHOIScene& s) {
        const std::unique_ptr<CHOIVideoWall> pTemplate(newWall(0, 0, 1, 1));
        s.CombineCells(*pTemplate);
    }) << 0;
    QTest::newRow("wall mode changed") << SceneEdit([wall](CSceneFixture&, CHOIScene& s) {
        s.SetVideoWallMode(wall(s), CHOIVideoWall::E_VWM_MULTI_HOST);
    }) << 1;
    QTest::newRow("wall mode kept") << SceneEdit([wall](CSceneFixture&, CHOIScene& s) {
        s.SetVideoWallMode(wall(s), CHOIVideoWall::E_VWM_SINGLE_HOST);
    }) << 0;
    // The new wall covers (0,0) and (1,0) and so pushes out the wall in row 1. Deleting the old
    // one must not emit a signal of its own.
    QTest::newRow("wall replacing another")
        << SceneEdit([newWall](CSceneFixture&, CHOIScene& s) { s.AddVideoWall(newWall(0, 0, 2, 1)); }) << 1;
    QTest::newRow("wall past the grid")
        << SceneEdit([newWall](CSceneFixture&, CHOIScene& s) { s.AddVideoWall(newWall(1, 1, 1, 2)); }) << 0;
    QTest::newRow("walls removed") << SceneEdit([](CSceneFixture&, CHOIScene& s) {
        s.RemoveVideoWallsIn(0, 0, 2, 2);
    }) << 1;
    // Row 0 has no wall. The call is valid, but as nothing changes there is no signal.
    QTest::newRow("no wall to remove")
        << SceneEdit([](CSceneFixture&, CHOIScene& s) { s.RemoveVideoWallsIn(0, 0, 1, 2); }) << 0;
    QTest::newRow("device removed") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        s.RemoveDev(fx.Dev("RA-1"));
    }) << 1;
    QTest::newRow("device not in the scene")
        << SceneEdit([](CSceneFixture& fx, CHOIScene& s) { s.RemoveDev(fx.Dev("RA-9")); }) << 0;
    QTest::newRow("all removed") << SceneEdit([](CSceneFixture&, CHOIScene& s) { s.RemoveAll(); }) << 1;
    // The first call changes the setup from zeros and the second stores the same values, so the
    // two calls together give one signal.
    QTest::newRow("setup set twice alike") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        s.SetDevSetup(fx.Dev("RA-1"), T_VwDevSetup{1, 0, 0, 0, 0});
        s.SetDevSetup(fx.Dev("RA-1"), T_VwDevSetup{1, 0, 0, 0, 0});
    }) << 1;
    // The cell (0,1) has only RA-2 before, so the added TA-2 is the change. The next row restores
    // exactly what (0,0) already holds and stays silent.
    QTest::newRow("cell restored") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        s.RestoreCell(0, 1, {fx.Dev("TA-2")}, fx.Dev("RA-2"));
    }) << 1;
    QTest::newRow("cell restored as it is") << SceneEdit([](CSceneFixture& fx, CHOIScene& s) {
        s.RestoreCell(0, 0, {fx.Dev("TA-1")}, fx.Dev("RA-1"));
    }) << 0;
    // Rows 0 and 1 exist, so row 2 is just past the end and the cell is ignored.
    QTest::newRow("cell outside the grid")
        << SceneEdit([](CSceneFixture& fx, CHOIScene& s) { s.RestoreCell(2, 0, {}, fx.Dev("RA-3")); }) << 0;
}

void TestSceneModel::changedOncePerChangingEdit()
{
    QFETCH(SceneEdit, edit);
    QFETCH(int, count);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 >RA-2 / TB-1 TB-1", "s1,0,1x2");
    QVERIFY(pScene);
    // The spy is attached after MakeScene, so signals from building the scene are not counted.
    QSignalSpy spy(pScene, &CHOIScene::OnChanged);
    edit(fx, *pScene);
    QCOMPARE(spy.count(), count);
    for (const QList<QVariant>& args : qAsConst(spy))
        QCOMPARE(args.at(0).value<CHOIScene*>(), pScene);
}

// Scene names are unique and compared with case, so "Hall" and "hall" can exist side by side.
// Adding a taken or empty name gives null, and so does looking up an index or name that is not
// there.
void TestSceneModel::sceneList()
{
    CSceneFixture fx;
    CHOIDevMgr& mgr = fx.Mgr();
    CHOIScene* pFirst = mgr.AddScene("Hall");
    CHOIScene* pSecond = mgr.AddScene("hall");
    QVERIFY(pFirst && pSecond);
    QVERIFY(!mgr.AddScene("Hall"));
    QVERIFY(!mgr.AddScene(QString()));
    QCOMPARE(mgr.SceneCount(), 2);
    QCOMPARE(mgr.SceneAt(1), pSecond);
    QCOMPARE(mgr.SceneAt(2), nullptr);
    QCOMPARE(mgr.FindScene("hall"), pSecond);
    QCOMPARE(mgr.FindScene("HALL"), nullptr);
    QCOMPARE(mgr.IndexOfScene(pFirst), 0);

    // A QPointer turns null when its object is destroyed. Checking it right after the call demands
    // that the scene is deleted at once, not later from the event loop.
    QPointer<CHOIScene> pGone = pFirst;
    mgr.RemoveSceneAt(0);
    QVERIFY(!pGone);
    QCOMPARE(mgr.SceneCount(), 1);
    // The remaining scene moves up from index 1 to 0, so indexes must not be kept across a
    // removal.
    QCOMPARE(mgr.IndexOfScene(pSecond), 0);
    // Index 1 was valid before the first removal and is now past the end. Both bad indexes are
    // ignored.
    mgr.RemoveSceneAt(1);
    mgr.RemoveSceneAt(-1);
    QCOMPARE(mgr.SceneCount(), 1);
    // A deleted scene's name is free again.
    QVERIFY(mgr.AddScene("Hall"));
}

void TestSceneModel::removeSceneDeletesItsSchedules()
{
    CSceneFixture fx;
    CHOIDevMgr& mgr = fx.Mgr();
    CHOIScene* pKept = mgr.AddScene("Kept");
    CHOIScene* pGone = mgr.AddScene("Gone");
    T_Schedule schedule;
    schedule.nType = E_SCHT_DAILY;
    // The schedules of the two scenes alternate, with those to be deleted first, in the middle and
    // last. A loop that skips an entry after removing one, or misses an end of the list, would be
    // noticed. Two of the five must remain.
    for (CHOIScene* pScene : {pGone, pKept, pGone, pKept, pGone}) {
        schedule.pScene = pScene;
        QVERIFY(mgr.AddSchedule(schedule) >= 0);
    }
    mgr.RemoveSceneAt(mgr.IndexOfScene(pGone));
    QCOMPARE(mgr.Schedules().GetSchedules().size(), 2);
    for (const T_Schedule* pSchedule : mgr.Schedules().GetSchedules())
        QCOMPARE(pSchedule->pScene, pKept);

    // ClearAll has to take the schedules along with the scenes, since a schedule points to its
    // scene.
    mgr.ClearAll();
    QCOMPARE(mgr.SceneCount(), 0);
    QVERIFY(mgr.Schedules().GetSchedules().isEmpty());
}

void TestSceneModel::removeDevFromScenes()
{
    CSceneFixture fx;
    CHOIScene* pWith = fx.MakeScene("TA-1>RA-1 TA-1");
    CHOIScene* pWithout = fx.MakeScene("TB-1>RA-2");
    CHOIScene* pAlso = fx.MakeScene(". TA-1");
    QVERIFY(pWith && pWithout && pAlso);
    // The result counts scenes, not cells: TA-1 is in two cells of the first scene and one of the
    // third, which gives 2 and not 3.
    QCOMPARE(fx.Mgr().RemoveDevFromScenes(fx.Dev("TA-1")), 2);
    QCOMPARE(fx.Grid(*pWith), QString(">RA-1 ."));
    QCOMPARE(fx.Grid(*pWithout), QString("TB-1>RA-2"));
    // The scene has lost its only device but stays in the list with its size unchanged.
    QCOMPARE(fx.Grid(*pAlso), QString(". ."));
    QCOMPARE(fx.Mgr().RemoveDevFromScenes(fx.Dev("TA-1")), 0);
}

// The manager passes on the signals of its scenes, so a listener can connect to the manager alone.
// Status and progress arrive unchanged; log lines get a time stamp in front.
void TestSceneModel::sceneSignalsReachManager()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.Mgr().AddScene("Lobby");
    QSignalSpy spyStatus(&fx.Mgr(), &CHOIDevMgr::OnSceneStatusChange);
    QSignalSpy spyProgress(&fx.Mgr(), &CHOIDevMgr::OnProgressNotify);
    QSignalSpy spyLog(&fx.Mgr(), &CHOIDevMgr::OnProgressLog);
    // The signals are emitted by hand, so only the forwarding is tested and nothing has to be
    // applied to a device.
    emit pScene->OnStatusChange(pScene, E_SS_APPLIED);
    emit pScene->OnProgressNotify(E_PN_SCENE, 33);
    emit pScene->OnProgressLog("Scene('Lobby') is applied.");

    QCOMPARE(spyStatus.size(), 1);
    QCOMPARE(spyStatus.at(0).at(0).value<CHOIScene*>(), pScene);
    QCOMPARE(spyStatus.at(0).at(1).value<E_SceneStatus>(), E_SS_APPLIED);
    QCOMPARE(spyProgress.size(), 1);
    QCOMPARE(spyProgress.at(0).at(0).value<E_ProgressNotify>(), E_PN_SCENE);
    QCOMPARE(spyProgress.at(0).at(1).toInt(), 33);
    QCOMPARE(spyLog.size(), 1);
    // Stamped with the local date and time.
    const QString strLine = spyLog.at(0).at(0).toString();
    // Only the form of the stamp is checked, as its value depends on the clock: date, time, " - "
    // and then the message unchanged.
    QVERIFY2(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - Scene\\('Lobby'\\) is applied\\.$")
            .match(strLine)
            .hasMatch(),
        qPrintable(strLine));
}

// Two RX devices report the same cell of a scene: the one later in device order (host name, then address)
// keeps it, whichever of the two lies at the lower address in memory.
void TestSceneModel::restoreDoublyClaimedCell_data()
{
    QTest::addColumn<bool>("bLowerInMemoryFirst");
    QTest::addColumn<QString>("strFirstHost");
    QTest::addColumn<QString>("strFirstIp");
    QTest::addColumn<QString>("strSecondHost");
    QTest::addColumn<QString>("strSecondIp");
    // Running both orders with both memory layouts gives four rows. If the outcome followed the
    // pointers, one layout of each pair would fail.
    for (const bool bLowerFirst : {true, false}) {
        const char* szMemory = bLowerFirst ? "memory agrees" : "memory disagrees";
        // The addresses are in the opposite order to the names, .9 before .1, so this row passes
        // only if the host name is compared first.
        QTest::addRow("host name, %s", szMemory) << bLowerFirst << "RA-1"
                                                 << "10.77.1.9"
                                                 << "RA-2"
                                                 << "10.77.1.1";
        // Addresses as numbers: .2 comes before .10.
        QTest::addRow("address, %s", szMemory) << bLowerFirst << "RA-1"
                                               << "10.77.1.2"
                                               << "RA-1"
                                               << "10.77.1.10";
    }
}

void TestSceneModel::restoreDoublyClaimedCell()
{
    QFETCH(bool, bLowerInMemoryFirst);
    QFETCH(QString, strFirstHost);
    QFETCH(QString, strFirstIp);
    QFETCH(QString, strSecondHost);
    QFETCH(QString, strSecondIp);
    CSceneFixture fx;
    QVERIFY(fx.IsValid());
    // Both devices are made under temporary names, because the final names can be given out only
    // once it is known which object lies lower in memory. In the address rows the final names are
    // even equal.
    CHOIDev* pLower = fx.Dev("RA-made-first");
    CHOIDev* pHigher = fx.Dev("RA-made-second");
    // The built-in < on pointers to unrelated objects has no specified result; std::less
    // guarantees a consistent order. After the swap pLower is the lower one.
    if (std::less<CHOIDev*>()(pHigher, pLower))
        std::swap(pLower, pHigher);
    CHOIDev* pFirst = bLowerInMemoryFirst ? pLower : pHigher;
    CHOIDev* pSecond = bLowerInMemoryFirst ? pHigher : pLower;
    pFirst->SetHostName(strFirstHost, true);
    pFirst->SetIpAddr(strFirstIp);
    pSecond->SetHostName(strSecondHost, true);
    pSecond->SetIpAddr(strSecondIp);

    // QMap sorts by key, here the pointer, so going through this map visits the devices in memory
    // order. That is why the restore needs a device order of its own.
    QMap<CHOIDev*, T_SceneRestoreInfo> mapInfos;
    for (CHOIDev* pRx : {pFirst, pSecond}) {
        pRx->SetScene("Hall");
        T_SceneRestoreInfo info;
        // Only the grid size, 1 x 2, is stored and no cell position, so the two devices end up
        // claiming the same cell, (0,0).
        QVERIFY(info.Store("s_row_count", "1"));
        QVERIFY(info.Store("s_col_count", "2"));
        mapInfos.insert(pRx, info);
    }
    fx.Mgr().RestoreScene(mapInfos);
    const CHOIScene* pScene = fx.Mgr().FindScene("Hall");
    QVERIFY(pScene);
    // The device later in order wins. The other one is not moved to the free cell beside it, which
    // the next check confirms.
    QCOMPARE(pScene->GetCell(0, 0).pRx, pSecond);
    QCOMPARE(pScene->GetCell(0, 1).pRx, nullptr);
}

HOI_TEST_GUILESS_MAIN(TestSceneModel)
#include "tst_scenemodel.moc"
