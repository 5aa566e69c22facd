// Drops of devices and tiles onto the grid, delivered as real drag and drop events to the view.
#include "gridfixture.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/dragdata.h"
#include "hoiwidget/gpcellitem.h"
#include "hoiwidget/tablegraphicsview.h"
#include "testmain.h"

#include <QMimeData>
#include <QtTest>

namespace {
// "TA-1": that device from the device list; "@1,0": the tile at row 1, column 0.
std::unique_ptr<QMimeData> SourceData(CGridFixture& fixture, const QString& strSource)
{
    // Only a leading '@' marks a tile; any other text goes whole to Dev as a host name, so "TA-1"
    // asks for that device.
    if (!strSource.startsWith('@'))
        return CGridFixture::DevData(fixture.Dev(strSource));
    // mid(1) drops the '@' before the row is read, while the column is taken after the comma of
    // the full text: "@1,0" gives row 1 and column 0.
    return CGridFixture::CellData(
        fixture.Tile(strSource.mid(1).section(',', 0, 0).toInt(), strSource.section(',', 1).toInt()));
}

// Gives "TA-1+TA-2+...+TA-16". The '+' joins the TX of one tile in the grid text, so with ">RA-1"
// appended this is a single tile that holds sixteen TX.
QString SixteenTx()
{
    QStringList listTx;
    for (int i = 1; i <= 16; ++i)
        listTx.append(QString("TA-%1").arg(i));
    return listTx.join('+');
}
} // namespace

// Each test function, and each data row, builds its own fixture, so devices, scene and recorded
// boxes never carry over from one row to the next. Q_OBJECT stands in a .cpp file here, which is
// why the moc output is included at the very end.
class TestGridDrop : public QObject
{
    Q_OBJECT

private slots:
    void refusal_data();
    void refusal();
    void accepted_data();
    void accepted();
    void wallHighlight_data();
    void wallHighlight();
    void highlightFollowsTheDrag();
    void staleDrops();
    void otherDataIsRefused();
};

// In the grid text blanks separate tiles, '/' starts a new row, "." is an empty tile and '>'
// stands before the RX. A wall "s0,1,2x2" is single-host, starts at row 0, column 1 and spans two
// rows and two columns; 'm' instead of 's' makes it multi-host.
void TestGridDrop::refusal_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("message");

    // The target tile is empty, so it is the RX's presence at 0,0 that causes the refusal, not
    // anything on the target.
    QTest::newRow("RX already in the scene")
        << "TA-1>RA-1 ."
        << ""
        << "RA-1" << 0 << 1 << "RX device ('RA-1') exists in the current scene.";
    QTest::newRow("TX already the source of a wall")
        << "TA-1>RA-1 TA-1>RA-2 ."
        << "s0,0,1x2"
        << "TA-1" << 0 << 1 << "TX device ('TA-1') exists in the current video wall.";
    QTest::newRow("wall TX without video wall")
        << "TA-1>RA-1 TA-1>RA-2"
        << "s0,0,1x2"
        << "TN-1" << 0 << 0 << "Device('TN-1') does not support video wall function.";
    QTest::newRow("wall TX without multi host")
        << ">RA-1 >RA-2 / >RA-3 >RA-4"
        << "m0,0,2x2"
        << "TB-1" << 1 << 0 << "Device ('TB-1') does not support video wall with multi host mode.";
    // The drop lands on RA-1, yet the text names RB-1 on the other tile: a TX is checked against
    // the RX of the wall, not just the one under the mouse.
    QTest::newRow("wall TX and RX without a common wall")
        << ">RA-1 >RB-1"
        << "s0,0,1x2"
        << "TB-1" << 0 << 0 << "Device ('TB-1') can't make video wall with 'RB-1'.";
    QTest::newRow("wall RX without video wall")
        << "TA-1>RA-1 TA-1"
        << "s0,0,1x2"
        << "RN-1" << 0 << 1 << "Device('RN-1') does not support video wall function.";
    QTest::newRow("wall RX without multi host")
        << "TA-1>RA-1 TA-1"
        << "m0,0,1x2"
        << "RB-1" << 0 << 1 << "Device ('RB-1') does not support video wall with multi host mode.";
    QTest::newRow("TX that cannot link with the RX")
        << ">RB-1"
        << ""
        << "TN-1" << 0 << 0 << "Device ('TN-1') can't make link with 'RB-1'.";
    QTest::newRow("RX that cannot link with the TX")
        << "TN-1"
        << ""
        << "RB-1" << 0 << 0 << "Device ('RB-1') can't make link with 'TN-1'.";
    QTest::newRow("RX without multichannel")
        << "TA-1+TB-1"
        << ""
        << "RB-1" << 0 << 0 << "Device('RB-1') does not support mulchannel video.";
    // The empty message still means one box. The expected list then holds one empty text, which
    // differs from an empty list.
    QTest::newRow("seventeenth TX, refused without a text") << SixteenTx() + ">RA-1"
                                                            << ""
                                                            << "TA-17" << 0 << 0 << "";
    // Dropping a tile exchanges the RX while the TX stay where they are, so RN-1 would come under
    // TB-1, and that pair is refused.
    QTest::newRow("swapped RX that cannot link")
        << "TA-1>RN-1 TB-1>RA-1"
        << ""
        << "@0,0" << 0 << 1 << "Device ('TB-1') can't make link with 'RN-1'.";
    // The wall covers columns 1 and 2 of both rows, so the exchange would carry RN-1 into a wall
    // fed by TA-2.
    QTest::newRow("swapped RX into a wall")
        << "TA-1>RN-1 TA-2 TA-2 / . TA-2 TA-2"
        << "s0,1,2x2"
        << "@0,0" << 0 << 1 << "Device ('TA-2') can't make video wall with 'RN-1'.";
}

// Every refusal shows its text in a critical box without parent, changes nothing and clears the highlight.
void TestGridDrop::refusal()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(QString, source);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, message);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    const CHOIScene* pScene = fixture.ShowScene(grid, walls);
    QVERIFY(pScene);
    // The data is made after the scene is shown because an "@" source needs the tile to exist. It
    // stays owned here; the drop only borrows the pointer.
    const std::unique_ptr<QMimeData> pData = SourceData(fixture, source);

    // Drop has to return true although the content is refused: the refusal shows in the box and in
    // the unchanged grid, not in this result.
    QVERIFY(fixture.Drop(pData.get(), row, col));
    // Comparing the whole list also fixes the number of boxes at one, which makes the first()
    // calls below valid.
    QCOMPARE(fixture.Popups().BoxTexts(), QStringList{message});
    QCOMPARE(fixture.Popups().m_listBoxes.first().eIcon, QMessageBox::Critical);
    QVERIFY(!fixture.Popups().m_listBoxes.first().bHasParent);
    // The scene is written back as text and compared literally, so the tables must spell a grid
    // exactly as Grid() writes it.
    QCOMPARE(fixture.Grid(pScene), grid);
    QCOMPARE(CGridFixture::Walls(pScene), walls);
    QCOMPARE(fixture.Highlighted(), QStringList());
}

// There is no column for the walls afterwards, because a drop that is taken must leave the walls
// as they were.
void TestGridDrop::accepted_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("result");

    QTest::newRow("TX on a plain cell") << ">RA-1 ."
                                        << ""
                                        << "TA-1" << 0 << 0 << "TA-1>RA-1 .";
    // On this RX a further TX is added behind the present one, whereas an RX dropped on an
    // occupied tile replaces the old one, as the next row shows.
    QTest::newRow("second TX on a multichannel RX") << "TA-1>RA-1"
                                                    << ""
                                                    << "TB-1" << 0 << 0 << "TA-1+TB-1>RA-1";
    QTest::newRow("RX in place of another") << "TA-1>RA-1"
                                            << ""
                                            << "RB-1" << 0 << 0 << "TA-1>RB-1";
    // The drop hits only 1,1, but a single-host wall has one source, so all four tiles receive
    // TA-1.
    QTest::newRow("TX on a member of a single-host wall")
        << ">RA-1 >RA-2 / >RA-3 >RA-4"
        << "s0,0,2x2"
        << "TA-1" << 1 << 1 << "TA-1>RA-1 TA-1>RA-2 / TA-1>RA-3 TA-1>RA-4";
    // In a multi-host wall each row has its own source: a drop on 1,1 fills row 1 and leaves row 0
    // without TX.
    QTest::newRow("TX on a member of a multi-host wall")
        << ">RA-1 >RA-2 / >RA-3 >RA-4"
        << "m0,0,2x2"
        << "TA-1" << 1 << 1 << ">RA-1 >RA-2 / TA-1>RA-3 TA-1>RA-4";
    // The RX change places and the TX stay: TA-1 ends up with RA-2 and TB-1 with RA-1.
    QTest::newRow("tile onto another") << "TA-1>RA-1 TB-1>RA-2"
                                       << ""
                                       << "@0,0" << 0 << 1 << "TA-1>RA-2 TB-1>RA-1";
    QTest::newRow("tile onto itself") << "TA-1>RA-1 ."
                                      << ""
                                      << "@0,0" << 0 << 0 << "TA-1>RA-1 .";
}

void TestGridDrop::accepted()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(QString, source);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, result);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    const CHOIScene* pScene = fixture.ShowScene(grid, walls);
    QVERIFY(pScene);
    const std::unique_ptr<QMimeData> pData = SourceData(fixture, source);

    QVERIFY(fixture.Drop(pData.get(), row, col));
    QCOMPARE(fixture.Popups().BoxTexts(), QStringList());
    QCOMPARE(fixture.Grid(pScene), result);
    QCOMPARE(CGridFixture::Walls(pScene), walls);
    // The drop ends the highlight of a whole wall as well.
    QCOMPARE(fixture.Highlighted(), QStringList());
}

void TestGridDrop::wallHighlight_data()
{
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("highlighted");

    // The comparison depends on order, so the tiles are listed row by row, the way Highlighted()
    // is expected to give them.
    const QStringList singleWall{"0,1", "0,2", "1,1", "1,2"};
    QTest::newRow("TX over a single-host wall") << "s0,1,2x2"
                                                << "TA-1" << 1 << 2 << singleWall;
    // Only the row under the mouse lights up, matching the tiles that a drop there would fill.
    QTest::newRow("TX over a multi-host wall") << "m0,1,2x2"
                                               << "TA-1" << 1 << 2 << QStringList{"1,1", "1,2"};
    QTest::newRow("TX over a plain cell") << "s0,1,2x2"
                                          << "TA-1" << 1 << 0 << QStringList{"1,0"};
    // An RX goes to one tile, so even inside a wall just the tile under the mouse lights up.
    QTest::newRow("RX over a wall") << "s0,1,2x2"
                                    << "RA-1" << 1 << 2 << QStringList{"1,2"};
    QTest::newRow("tile over a wall") << "s0,1,2x2"
                                      << "@0,0" << 0 << 1 << QStringList{"0,1"};
}

void TestGridDrop::wallHighlight()
{
    QFETCH(QString, walls);
    QFETCH(QString, source);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QStringList, highlighted);
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(">RB-1 . . / . . .", walls));
    const std::unique_ptr<QMimeData> pData = SourceData(fixture, source);

    QVERIFY(fixture.DragOver(pData.get(), row, col));
    QCOMPARE(fixture.Highlighted(), highlighted);
    // Leaving without a drop must clear the highlight too; otherwise the tiles would stay lit
    // after an abandoned drag.
    fixture.DragLeave();
    QCOMPARE(fixture.Highlighted(), QStringList());
}

// Moving on to the next tile lights that tile alone, whatever was lit before.
void TestGridDrop::highlightFollowsTheDrag()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(". . . / . . .", "s0,1,2x2"));
    // Both drags share one fixture, so the second starts on a clean grid only because the first
    // ends with DragLeave.
    for (const QString& strSource : {QString("TA-1"), QString("RA-1")}) {
        const std::unique_ptr<QMimeData> pData = SourceData(fixture, strSource);
        QVERIFY(fixture.DragOver(pData.get(), 0, 1));
        QVERIFY(fixture.DragOver(pData.get(), 0, 0, false));
        QCOMPARE(fixture.Highlighted(), QStringList{"0,0"});
        QVERIFY(fixture.DragOver(pData.get(), 1, 2, false));
        // Tile 1,2 belongs to the wall at 0,1: TA-1 lights its four tiles again, RA-1 only 1,2.
        const QStringList listWall{"0,1", "0,2", "1,1", "1,2"};
        QCOMPARE(fixture.Highlighted(), strSource == "TA-1" ? listWall : QStringList{"1,2"});
        fixture.DragLeave();
    }
}

// A drop that arrives for a device that has left the registry, or for a tile of a grid shown before, does
// nothing.
void TestGridDrop::staleDrops()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    CHOIScene* pScene = fixture.ShowScene("TA-1>RA-1 >RA-2");
    // Both payloads are made while the device and the tile still exist; the steps below then take
    // away what they refer to.
    const std::unique_ptr<QMimeData> pTx = CGridFixture::DevData(fixture.Dev("TB-1"));
    const std::unique_ptr<QMimeData> pCell = CGridFixture::CellData(fixture.Tile(0, 0));
    QVERIFY(fixture.Mgr().RemoveDevice(fixture.Dev("TB-1")));
    // Objects released with deleteLater would otherwise live on until an event loop runs.
    // Delivering those deletions now makes sure that a device removed that way is really gone
    // before the drop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fixture.View().ShowScene(pScene);

    QVERIFY(fixture.Drop(pTx.get(), 0, 1));
    // If the old tile were still recognised, the RX would change places and the grid would read
    // "TA-1>RA-2 >RA-1".
    QVERIFY(fixture.Drop(pCell.get(), 0, 1));
    QCOMPARE(fixture.Grid(pScene), QString("TA-1>RA-1 >RA-2"));
    QCOMPARE(fixture.Popups().BoxTexts(), QStringList());
}

void TestGridDrop::otherDataIsRefused()
{
    CGridFixture fixture;
    QVERIFY(fixture.IsValid());
    QVERIFY(fixture.ShowScene(">RA-1"));
    QMimeData text;
    // The text names a device, but as plain text: the name alone must not be enough to start a
    // drop.
    text.setText("TA-1");
    QVERIFY(!fixture.DragOver(&text, 0, 0));
    QCOMPARE(fixture.Highlighted(), QStringList());
    // A device of unknown type gives no drag data at all.
    QVERIFY(!CGridFixture::DevData(fixture.Dev("XX-1")));
}

HOI_TEST_MAIN(TestGridDrop)
#include "tst_griddrop.moc"
