// The rules that guard every scene edit: the capability questions, the checked edits with their refusal
// messages, and combining cells into video walls.
#include "hoidev/hoiscene.h"
#include "scenefixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

class TestSceneEdit : public QObject
{
    Q_OBJECT

private slots:
    void deviceQuestions_data();
    void deviceQuestions();
    void pairQuestions_data();
    void pairQuestions();
    void multiChannel_data();
    void multiChannel();
    void questionsWithoutDeviceOnBareCatalogue();
    void setCellDev_data();
    void setCellDev();
    void sixteenSources();
    void swapCellRx_data();
    void swapCellRx();
    void setVideoWallTx_data();
    void setVideoWallTx();
    void canCombine_data();
    void canCombine();
    void combineCells_data();
    void combineCells();
    void combinedWallIsTemplateCopy();
    void videoWallMode();

private:
    // A TX device whose host name names an RX product: it has an entry, but not of its own type.
    static CHOIDev* Mismatched(CSceneFixture& fx, QObject* pParent);
    static CHOIDev* Lookup(CSceneFixture& fx, const QString& strName, CHOIDev* pMismatched);
};

CHOIDev* TestSceneEdit::Mismatched(CSceneFixture& fx, QObject* pParent)
{
    // The device is a TX by type, while its name below leads to an RX entry. The caller's object
    // owns it; the tests declare that object after the fixture, so the device is destroyed before
    // the fixture.
    auto* pDev = fx.Factory().MakeDevice(CHOIDev::E_DT_TX, QString(), false, pParent);
    pDev->SetHostName("RA-9", true);
    return pDev;
}

// Names other than "mismatched" go to the fixture. In the tables an empty name stands for no
// device.
CHOIDev* TestSceneEdit::Lookup(CSceneFixture& fx, const QString& strName, CHOIDev* pMismatched)
{
    return strName == "mismatched" ? pMismatched : fx.Dev(strName);
}

void TestSceneEdit::deviceQuestions_data()
{
    // Selects the method to ask; anything but "videoWall" and "multiHost" is put to the OSD
    // question.
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("dev");
    QTest::addColumn<bool>("expected");
    QTest::newRow("video wall tx") << "videoWall"
                                   << "TA-1" << true;
    QTest::newRow("video wall rx") << "videoWall"
                                   << "RB-1" << true;
    QTest::newRow("video wall without list") << "videoWall"
                                             << "RN-1" << false;
    // The entry found by the name is for an RX and the device is a TX, so the entry does not
    // count, whatever it allows.
    QTest::newRow("video wall type differs from entry") << "videoWall"
                                                        << "mismatched" << false;
    QTest::newRow("video wall without entry") << "videoWall"
                                              << "XX-1" << false;
    // Without a device the question becomes whether the catalogue has any product with this
    // ability, so one capable entry is enough.
    QTest::newRow("video wall any device") << "videoWall"
                                           << "" << true;
    QTest::newRow("multi host tx") << "multiHost"
                                   << "TA-1" << true;
    // TB-1 can be part of a wall but not of a multi-host one, which the wall rows of setCellDev
    // and setVideoWallTx build on.
    QTest::newRow("multi host tx without") << "multiHost"
                                           << "TB-1" << false;
    QTest::newRow("multi host rx") << "multiHost"
                                   << "RA-1" << true;
    QTest::newRow("multi host rx without") << "multiHost"
                                           << "RB-1" << false;
    QTest::newRow("multi host without entry") << "multiHost"
                                              << "XX-1" << false;
    QTest::newRow("multi host any device") << "multiHost"
                                           << "" << true;
    QTest::newRow("osd rx by default") << "osd"
                                       << "RA-1" << true;
    QTest::newRow("osd rx switched off") << "osd"
                                         << "RB-1" << false;
    // OSD belongs to the RX side, so a TX is refused even though TA-1 passes both other questions.
    QTest::newRow("osd never on a tx") << "osd"
                                       << "TA-1" << false;
    QTest::newRow("osd any device") << "osd"
                                    << "" << true;
}

void TestSceneEdit::deviceQuestions()
{
    QFETCH(QString, question);
    QFETCH(QString, dev);
    QFETCH(bool, expected);
    CSceneFixture fx;
    QVERIFY(fx.IsValid());
    QObject owner;
    // The mismatched device is made for every row, though just one row asks for it.
    const CHOIDev* pDev = Lookup(fx, dev, Mismatched(fx, &owner));
    const CHOIDevMgr& mgr = fx.Mgr();
    if (question == "videoWall")
        QCOMPARE(mgr.DevCaps().IsVideoWallEnable(pDev), expected);
    else if (question == "multiHost")
        QCOMPARE(mgr.DevCaps().IsMultiHostEnable(pDev), expected);
    else
        QCOMPARE(mgr.DevCaps().IsOsdEnable(pDev), expected);
}

void TestSceneEdit::pairQuestions_data()
{
    QTest::addColumn<QString>("devA");
    QTest::addColumn<QString>("devB");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("videoWall");
    // This row and the next hold the same pair in both orders: which device comes first makes no
    // difference.
    QTest::newRow("tx and rx") << "TA-1"
                               << "RB-1" << true << true;
    QTest::newRow("rx and tx") << "RB-1"
                               << "TA-1" << true << true;
    // Linking and making a wall are separate questions. TB-1 and RB-1 pass the first and fail the
    // second, so later tables use this pair to tell a wall refusal from a link refusal.
    QTest::newRow("rx lists tx, no wall partners") << "TB-1"
                                                   << "RB-1" << true << false;
    // RN-1 cannot be in a wall at all, as deviceQuestions shows, and can still be linked to TA-1.
    QTest::newRow("tx lists rx, rx lists nothing") << "TA-1"
                                                   << "RN-1" << true << false;
    QTest::newRow("rx lists tx, tx does not list rx") << "TB-1"
                                                      << "RM-1" << false << false;
    QTest::newRow("rx does not list tx") << "TN-1"
                                         << "RN-1" << false << false;
    // A pair needs one TX and one RX; two of a kind are refused for both questions, even when each
    // device could link with others.
    QTest::newRow("two tx") << "TA-1"
                            << "TA-2" << false << false;
    QTest::newRow("two rx") << "RA-1"
                            << "RA-2" << false << false;
    QTest::newRow("one missing") << "TA-1"
                                 << "" << false << false;
    QTest::newRow("rx without entry") << "TA-1"
                                      << "XX-1" << false << false;
    // The type of the device decides, not the product its name belongs to.
    QTest::newRow("tx named like an rx product") << "mismatched"
                                                 << "RA-1" << false << false;
}

void TestSceneEdit::pairQuestions()
{
    QFETCH(QString, devA);
    QFETCH(QString, devB);
    QFETCH(bool, link);
    QFETCH(bool, videoWall);
    CSceneFixture fx;
    QVERIFY(fx.IsValid());
    QObject owner;
    // It must outlive both questions below, as the two pointers may refer to it.
    CHOIDev* pMismatched = Mismatched(fx, &owner);
    const CHOIDev* pDevA = Lookup(fx, devA, pMismatched);
    const CHOIDev* pDevB = Lookup(fx, devB, pMismatched);
    QCOMPARE(fx.Mgr().DevCaps().CanLink(pDevA, pDevB), link);
    QCOMPARE(fx.Mgr().DevCaps().CanMakeVideoWall(pDevA, pDevB), videoWall);
}

void TestSceneEdit::multiChannel_data()
{
    QTest::addColumn<QStringList>("txList");
    QTest::addColumn<QString>("rx");
    QTest::addColumn<bool>("expected");
    QTest::newRow("all listed") << QStringList{"TA-1", "TN-1", "TB-1"} << "RA-1" << true;
    QTest::newRow("one tx") << QStringList{"TA-1"} << "RM-1" << true;
    // One TX that the RX does not take refuses the whole list: RM-1 accepts TA-1 alone in the row
    // above, but not together with TB-1.
    QTest::newRow("one not listed") << QStringList{"TA-1", "TB-1"} << "RM-1" << false;
    // RB-1 can be linked to TA-1 as a single source, so this refusal comes from the question about
    // several sources.
    QTest::newRow("rx without rx_monitor") << QStringList{"TA-1", "TA-2"} << "RB-1" << false;
    QTest::newRow("tx without entry") << QStringList{"TA-1", "XX-1"} << "RA-1" << false;
    // An empty list is refused instead of passing because no TX in it objects.
    QTest::newRow("empty list") << QStringList() << "RA-1" << false;
    QTest::newRow("no rx") << QStringList{"TA-1"} << "" << false;
}

void TestSceneEdit::multiChannel()
{
    QFETCH(QStringList, txList);
    QFETCH(QString, rx);
    QFETCH(bool, expected);
    CSceneFixture fx;
    QVERIFY(fx.IsValid());
    QList<CHOIDev*> listTx;
    for (const QString& strTx : txList)
        listTx.append(fx.Dev(strTx));
    QCOMPARE(fx.Mgr().DevCaps().IsMultiChannelEnable(listTx, fx.Dev(rx)), expected);
}

void TestSceneEdit::questionsWithoutDeviceOnBareCatalogue()
{
    QTemporaryDir dir;
    // A manager of its own instead of the fixture, whose catalogue has products with video wall
    // and multi host and would answer yes to both.
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts(HoiTest::WriteTempFile(dir, "config.xml",
                                                    "<hoiprod><product id=\"T\" type=\"tx\"/><product "
                                                    "id=\"R\" type=\"rx\" osd_enable=\"no\"/></hoiprod>")));
    // Neither product mentions walls or multi host, and silence means no for these two abilities.
    // OSD is the other way round: silence means yes.
    QVERIFY(!mgr.DevCaps().IsVideoWallEnable(nullptr));
    QVERIFY(!mgr.DevCaps().IsMultiHostEnable(nullptr));
    // Loaded entries have OSD unless they say otherwise; T says nothing.
    QVERIFY(mgr.DevCaps().IsOsdEnable(nullptr));
}

void TestSceneEdit::setCellDev_data()
{
    // In the grid text, cells are parted by spaces and rows by slashes; TA-1+TA-2>RM-1 is a cell
    // with two sources and an RX, and a dot is an empty cell.
    QTest::addColumn<QString>("grid");
    // A wall text is the mode, s for single host or m for multi host, then the top row, the left
    // column and the size as rows x columns: s0,1,3x2 starts in the second column and covers three
    // rows and two columns.
    QTest::addColumn<QString>("walls");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("dev");
    QTest::addColumn<bool>("ok");
    // Empty both on success and where an edit is refused without a message, so the ok column has
    // to tell the two apart.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expectedGrid"); // empty: unchanged

    QTest::newRow("row outside") << ". ."
                                 << "" << 1 << 0 << "TA-1" << false << ""
                                 << "";
    QTest::newRow("column outside") << ". ."
                                    << "" << 0 << -1 << "TA-1" << false << ""
                                    << "";
    QTest::newRow("no device") << ". ."
                               << "" << 0 << 0 << "" << false << ""
                               << "";
    // In a plain cell a device of unknown type is refused silently. The next row puts the same
    // device into a wall, where the wall question comes first and leaves its message.
    QTest::newRow("unknown type") << ". ."
                                  << "" << 0 << 0 << "XX-1" << false << ""
                                  << "";
    QTest::newRow("unknown type in a wall")
        << ". ."
        << "s0,0,1x2" << 0 << 0 << "XX-1" << false << "Device('XX-1') does not support video wall function."
        << "";

    // RX devices.
    QTest::newRow("wall, rx without video wall")
        << ". ."
        << "s0,0,1x2" << 0 << 0 << "RN-1" << false << "Device('RN-1') does not support video wall function."
        << "";
    // RB-1 passes the plain wall question, so it gets as far as the multi-host one, which is asked
    // because the wall is in that mode.
    QTest::newRow("multi-host wall, rx without multi host")
        << ". ."
        << "m0,0,1x2" << 0 << 1 << "RB-1" << false
        << "Device ('RB-1') does not support video wall with multi host mode."
        << "";
    // The RX is checked against the TX already in the cell. TB-1 and RB-1 could be linked, but a
    // wall asks for more than a link.
    QTest::newRow("wall, rx cannot make a wall with the tx")
        << "TB-1 TB-1"
        << "s0,0,1x2" << 0 << 0 << "RB-1" << false << "Device ('RB-1') can't make video wall with 'TB-1'."
        << "";
    // RB-1 fails on multi host and on the pair with TB-1. The message shows the order for an RX:
    // first its own abilities, then the pair.
    QTest::newRow("wall, rx: multi host is asked first")
        << "TB-1 TB-1"
        << "m0,0,1x2" << 0 << 0 << "RB-1" << false
        << "Device ('RB-1') does not support video wall with multi host mode."
        << "";
    // The RX goes into its own cell and leaves the sources of the wall alone.
    QTest::newRow("wall, rx") << "TA-1 TA-1"
                              << "s0,0,1x2" << 0 << 1 << "RB-1" << true << ""
                              << "TA-1 TA-1>RB-1";
    QTest::newRow("plain, rx without tx") << ". ."
                                          << "" << 0 << 0 << "RN-1" << true << ""
                                          << ">RN-1 .";
    // A cell has room for one RX, so the new one takes the place of the old; the source stays.
    QTest::newRow("plain, rx replaces rx") << "TA-1>RN-1 ."
                                           << "" << 0 << 0 << "RB-1" << true << ""
                                           << "TA-1>RB-1 .";
    // With two sources in the cell the multichannel question replaces the link question, so the
    // message is about multichannel although RB-1 links with TA-1.
    QTest::newRow("plain, two tx, rx without rx_monitor")
        << "TA-1+TA-2 ."
        << "" << 0 << 0 << "RB-1" << false << "Device('RB-1') does not support mulchannel video."
        << "";
    QTest::newRow("plain, two tx, one not listed by the rx")
        << "TA-1+TB-1 ."
        << "" << 0 << 0 << "RM-1" << false << "Device('RM-1') does not support mulchannel video."
        << "";
    QTest::newRow("plain, two tx, multichannel rx") << "TA-1+TA-2 ."
                                                    << "" << 0 << 0 << "RM-1" << true << ""
                                                    << "TA-1+TA-2>RM-1 .";
    // With a single source the link question decides, and the message names the RX first because
    // it is the device being placed.
    QTest::newRow("plain, rx cannot link")
        << "TB-1 ."
        << "" << 0 << 0 << "RN-1" << false << "Device ('RN-1') can't make link with 'TB-1'."
        << "";
    QTest::newRow("plain, rx links") << "TB-1 ."
                                     << "" << 0 << 0 << "RB-1" << true << ""
                                     << "TB-1>RB-1 .";

    // TX devices.
    QTest::newRow("wall, tx without video wall")
        << ">RA-1 ."
        << "s0,0,1x2" << 0 << 0 << "TN-1" << false << "Device('TN-1') does not support video wall function."
        << "";
    // TB-1 passes its own wall question, so the refusal comes from the pair with the RX in the
    // cell.
    QTest::newRow("wall, tx cannot make a wall with the rx")
        << ">RB-1 ."
        << "s0,0,1x2" << 0 << 0 << "TB-1" << false << "Device ('TB-1') can't make video wall with 'RB-1'."
        << "";
    // For a TX the order is reversed: TB-1 fails on the pair and on multi host, and the pair is
    // reported. An RX in the same position gets the multi-host message.
    QTest::newRow("wall, tx: the pair is asked first")
        << ">RB-1 ."
        << "m0,0,1x2" << 0 << 0 << "TB-1" << false << "Device ('TB-1') can't make video wall with 'RB-1'."
        << "";
    // RA-1 can make a wall with TB-1, so the pair passes and the multi-host refusal becomes
    // visible.
    QTest::newRow("multi-host wall, tx without multi host")
        << ">RA-1 ."
        << "m0,0,1x2" << 0 << 0 << "TB-1" << false
        << "Device ('TB-1') does not support video wall with multi host mode."
        << "";
    // The neighbour keeps TA-1 although the wall is single host: this edit does not spread a
    // source over the wall. SetVideoWallTx is the edit that does.
    QTest::newRow("wall, tx changes only its cell") << "TA-1>RA-1 TA-1"
                                                    << "s0,0,1x2" << 0 << 0 << "TB-1" << true << ""
                                                    << "TB-1>RA-1 TA-1";
    // Without an RX nothing can say whether several sources would be accepted, so the new TX
    // replaces the whole list instead of joining it.
    QTest::newRow("plain without rx, tx replaces the list") << "TA-1+TA-2 ."
                                                            << "" << 0 << 0 << "TN-1" << true << ""
                                                            << "TN-1 .";
    // RA-1 accepts both sources together, so TB-1 is added at the end and TA-1 keeps its place.
    QTest::newRow("plain, second tx on a multichannel rx") << "TA-1>RA-1 ."
                                                           << "" << 0 << 0 << "TB-1" << true << ""
                                                           << "TA-1+TB-1>RA-1 .";
    // Placing a listed source again succeeds and changes nothing: no second entry and no new
    // order.
    QTest::newRow("plain, tx already listed") << "TA-1+TB-1>RA-1 ."
                                              << "" << 0 << 0 << "TB-1" << true << ""
                                              << "";
    // RB-1 takes no second source, so the edit falls back to a plain link, in which TB-1 replaces
    // TA-1.
    QTest::newRow("plain, second tx replaces the first") << "TA-1>RB-1 ."
                                                         << "" << 0 << 0 << "TB-1" << true << ""
                                                         << "TB-1>RB-1 .";
    QTest::newRow("plain, second tx cannot link")
        << "TA-1>RN-1 ."
        << "" << 0 << 0 << "TB-1" << false << "Device ('TB-1') can't make link with 'RN-1'."
        << "";
    // RM-1 refuses TA-1 with TB-1 as a multichannel list, then TB-1 as a single source too. The
    // message is that of the second question, and TA-1 stays in the cell.
    QTest::newRow("plain, multichannel refused falls back to link")
        << "TA-1>RM-1 ."
        << "" << 0 << 0 << "TB-1" << false << "Device ('TB-1') can't make link with 'RM-1'."
        << "";
    QTest::newRow("plain, rx without tx, tx links") << ">RN-1 ."
                                                    << "" << 0 << 0 << "TA-1" << true << ""
                                                    << "TA-1>RN-1 .";
    QTest::newRow("plain, rx without tx, tx cannot link")
        << ">RN-1 ."
        << "" << 0 << 0 << "TB-1" << false << "Device ('TB-1') can't make link with 'RN-1'."
        << "";
}

void TestSceneEdit::setCellDev()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, dev);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, expectedGrid);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(grid, walls);
    QVERIFY(pScene);
    // Filled beforehand, so the row also proves that the edit empties the text when it has nothing
    // to report.
    QString strError = "left over";
    QCOMPARE(pScene->SetCellDev(row, col, fx.Dev(dev), strError), ok);
    QCOMPARE(strError, error);
    // A refused edit must leave the grid as it was; those rows have an empty expectation and are
    // compared with the starting grid.
    QCOMPARE(fx.Grid(*pScene), expectedGrid.isEmpty() ? grid : expectedGrid);
    // Placing a device does not add, remove or move a wall, whatever the outcome.
    QCOMPARE(CSceneFixture::Walls(*pScene), walls);
}

void TestSceneEdit::sixteenSources()
{
    CSceneFixture fx;
    // RA-1 is an RX that takes several sources, so each TX below joins the list instead of
    // replacing the one before.
    CHOIScene* pScene = fx.MakeScene(">RA-1");
    QVERIFY(pScene);
    QString strError;
    for (int i = 1; i <= 16; ++i)
        QVERIFY(pScene->SetCellDev(0, 0, fx.Dev(QString("TA-%1").arg(i)), strError));
    QCOMPARE(pScene->GetCell(0, 0).listTx.size(), 16);
    // The limit is 16 sources in a cell. TA-17 is of the same product as the others, so the full
    // list is what stops it, and it does so without a message.
    QVERIFY(!pScene->SetCellDev(0, 0, fx.Dev("TA-17"), strError));
    QCOMPARE(strError, QString());
    QCOMPARE(pScene->GetCell(0, 0).listTx.size(), 16);
    // A source the cell already shows is still accepted when the list is full.
    QVERIFY(pScene->SetCellDev(0, 0, fx.Dev("TA-16"), strError));
    QCOMPARE(pScene->GetCell(0, 0).listTx.last(), fx.Dev("TA-16"));
}

void TestSceneEdit::swapCellRx_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    // Columns come first here because QPoint is x, y, whereas the edit takes row, then column.
    QTest::addColumn<QPoint>("cellA"); // (column, row)
    QTest::addColumn<QPoint>("cellB");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expectedGrid"); // empty: unchanged

    // The second cell is column 2 of a grid with columns 0 and 1. One cell outside is enough to
    // refuse, and RA-1 stays where it is.
    QTest::newRow("cell outside") << "TA-1>RA-1 ."
                                  << "" << QPoint(0, 0) << QPoint(2, 0) << false << ""
                                  << "";
    // The RX change places while each source stays in its cell, so the links are crossed
    // afterwards.
    QTest::newRow("plain cells") << "TA-1>RA-1 TB-1>RB-1"
                                 << "" << QPoint(0, 0) << QPoint(1, 0) << true << ""
                                 << "TA-1>RB-1 TB-1>RA-1";
    // The target has a source but no RX, so RA-1 moves over and TA-1 is left without a screen.
    QTest::newRow("onto an empty cell") << "TA-1>RA-1 TB-1"
                                        << "" << QPoint(0, 0) << QPoint(1, 0) << true << ""
                                        << "TA-1 TB-1>RA-1";
    // TA-1 could take RA-1, but TB-1 cannot take RN-1. One bad half refuses the swap as a whole,
    // so RA-1 does not move either.
    QTest::newRow("target's tx cannot link, tx named first")
        << "TA-1>RN-1 TB-1>RA-1"
        << "" << QPoint(0, 0) << QPoint(1, 0) << false << "Device ('TB-1') can't make link with 'RN-1'."
        << "";
    // Both halves would fail: TN-1 with RB-1 and TB-1 with RN-1. The message is about the first
    // cell, which fixes the order of the checks.
    QTest::newRow("dragged cell is checked first")
        << "TN-1>RN-1 TB-1>RB-1"
        << "" << QPoint(0, 0) << QPoint(1, 0) << false << "Device ('TN-1') can't make link with 'RB-1'."
        << "";
    // The first cell keeps its two sources, so the RX coming in has to pass the multichannel
    // question, as in SetCellDev.
    QTest::newRow("multichannel refused names the rx")
        << "TA-1+TA-2>RA-1 >RB-1"
        << "" << QPoint(0, 0) << QPoint(1, 0) << false << "Device('RB-1') does not support mulchannel video."
        << "";
    QTest::newRow("multichannel rx takes over") << "TA-1+TA-2>RA-1 >RM-1"
                                                << "" << QPoint(0, 0) << QPoint(1, 0) << true << ""
                                                << "TA-1+TA-2>RM-1 >RA-1";
    // The cell at row 0 lies in the wall and would get RB-1 next to TB-1. The same pair would pass
    // in a plain cell, so the rule comes from where the RX arrives.
    QTest::newRow("wall cell, pair cannot make a wall")
        << "TB-1>RA-1 TB-1>RA-2 / . >RB-1"
        << "s0,0,1x2" << QPoint(1, 1) << QPoint(0, 0) << false
        << "Device ('TB-1') can't make video wall with 'RB-1'."
        << "";
    // The wall cell has no source and so there is no pair to ask about, but RN-1 must still be
    // able to be in a wall by itself.
    QTest::newRow("wall cell without tx, rx without video wall")
        << ">RA-1 . / >RN-1 ."
        << "s0,0,1x2" << QPoint(0, 1) << QPoint(1, 0) << false
        << "Device('RN-1') does not support video wall function."
        << "";
    // Each half follows the rule of its own cell: RB-1 is checked as a wall partner of TA-1, RA-2
    // as a plain link of TB-1.
    QTest::newRow("wall cell and plain cell") << "TA-1>RA-1 TA-1>RA-2 / TB-1>RB-1 ."
                                              << "s0,0,1x2" << QPoint(1, 0) << QPoint(0, 1) << true << ""
                                              << "TA-1>RA-1 TA-1>RB-1 / TB-1>RA-2 .";
}

void TestSceneEdit::swapCellRx()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(QPoint, cellA);
    QFETCH(QPoint, cellB);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, expectedGrid);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(grid, walls);
    QVERIFY(pScene);
    QString strError = "left over";
    // The points are turned round into row, column for both cells.
    QCOMPARE(pScene->SwapCellRx(cellA.y(), cellA.x(), cellB.y(), cellB.x(), strError), ok);
    QCOMPARE(strError, error);
    QCOMPARE(fx.Grid(*pScene), expectedGrid.isEmpty() ? grid : expectedGrid);
    QCOMPARE(CSceneFixture::Walls(*pScene), walls);
}

void TestSceneEdit::setVideoWallTx_data()
{
    QTest::addColumn<QString>("walls");
    // With -1 the test passes a null wall, which the edit refuses without a message.
    QTest::addColumn<int>("wall"); // index in the wall list, -1 for none
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expectedGrid"); // empty: unchanged

    // Grid: ">RA-1 >RA-2 . / >RN-1 >RA-3 . / . . ."
    QTest::newRow("no wall") << "s0,0,2x2" << -1 << 0 << "TA-1" << false << ""
                             << "";
    QTest::newRow("no tx") << "s0,0,2x2" << 0 << 0 << "" << false << ""
                           << "";
    // The row counts from the top of the grid, not of the wall: this wall begins at row 1, so row
    // 0 lies outside it.
    QTest::newRow("row above the wall") << "s1,1,2x2" << 0 << 0 << "TA-1" << false << ""
                                        << "";
    // The wall covers rows 0 and 1, so row 2 is the first one past it.
    QTest::newRow("row below the wall") << "s0,0,2x2" << 0 << 2 << "TA-1" << false << ""
                                        << "";
    QTest::newRow("tx without video wall")
        << "s0,0,2x2" << 0 << 0 << "TN-1" << false << "Device('TN-1') does not support video wall function."
        << "";
    QTest::newRow("multi host, tx without multi host")
        << "m0,0,2x2" << 0 << 0 << "TB-1" << false
        << "Device ('TB-1') does not support video wall with multi host mode."
        << "";
    // In a multi-host wall each row has its own source. Row 1 holds RN-1, which cannot be in a
    // wall with TA-1.
    QTest::newRow("multi host, rx of the row refuses")
        << "m0,0,2x2" << 0 << 1 << "TA-1" << false << "Device ('TA-1') can't make video wall with 'RN-1'."
        << "";
    // Same wall and TX as above, but row 0: RN-1 in row 1 is not asked, and row 1 gets no source.
    QTest::newRow("multi host, only that row") << "m0,0,2x2" << 0 << 0 << "TA-1" << true << ""
                                               << "TA-1>RA-1 TA-1>RA-2 . / >RN-1 >RA-3 . / . . .";
    // The same row 0 in a single-host wall is refused, because the source would go to every row
    // and so reach RN-1.
    QTest::newRow("single host, rx of another row refuses")
        << "s0,0,2x2" << 0 << 0 << "TA-1" << false << "Device ('TA-1') can't make video wall with 'RN-1'."
        << "";
    // Row 2 serves just to point at the wall; all six of its cells get TB-1. RN-1 is in column 0,
    // outside the wall, and neither objects nor changes.
    QTest::newRow("single host, any row of the wall sets all")
        << "s0,1,3x2" << 0 << 2 << "TB-1" << true << ""
        << ">RA-1 TB-1>RA-2 TB-1 / >RN-1 TB-1>RA-3 TB-1 / . TB-1 TB-1";
}

void TestSceneEdit::setVideoWallTx()
{
    QFETCH(QString, walls);
    QFETCH(int, wall);
    QFETCH(int, row);
    QFETCH(QString, tx);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, expectedGrid);
    CSceneFixture fx;
    const QString strGrid = ">RA-1 >RA-2 . / >RN-1 >RA-3 . / . . .";
    CHOIScene* pScene = fx.MakeScene(strGrid, walls);
    QVERIFY(pScene);
    // The index follows the scene's wall list, which here holds the one wall of the row.
    CHOIVideoWall* pWall = wall < 0 ? nullptr : pScene->GetVideoWalls().at(wall);
    QString strError = "left over";
    QCOMPARE(pScene->SetVideoWallTx(pWall, row, fx.Dev(tx), strError), ok);
    QCOMPARE(strError, error);
    QCOMPARE(fx.Grid(*pScene), expectedGrid.isEmpty() ? strGrid : expectedGrid);
}

void TestSceneEdit::canCombine_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<bool>("expected");

    // Two rows and three columns, so the last cell is at row 1, column 2.
    const QString strEmpty = ". . . / . . .";
    QTest::newRow("whole grid") << strEmpty << "" << 0 << 0 << 2 << 3 << true;
    // The rectangle ends exactly at the last row and column, which is still inside.
    QTest::newRow("two cells") << strEmpty << "" << 1 << 1 << 1 << 2 << true;
    // A wall needs at least two cells.
    QTest::newRow("single cell") << strEmpty << "" << 1 << 1 << 1 << 1 << false;
    QTest::newRow("negative row") << strEmpty << "" << -1 << 0 << 2 << 1 << false;
    QTest::newRow("negative column") << strEmpty << "" << 0 << -1 << 1 << 2 << false;
    QTest::newRow("row past the grid") << strEmpty << "" << 2 << 0 << 1 << 2 << false;
    QTest::newRow("column past the grid") << strEmpty << "" << 0 << 3 << 2 << 1 << false;
    QTest::newRow("no rows") << strEmpty << "" << 0 << 0 << 0 << 2 << false;
    QTest::newRow("no columns") << strEmpty << "" << 0 << 0 << 2 << 0 << false;
    QTest::newRow("more rows than the grid") << strEmpty << "" << 0 << 0 << 3 << 1 << false;
    // Starts inside, but column 1 plus 3 columns ends at 4 and the grid has 3.
    QTest::newRow("reaching past the last column") << strEmpty << "" << 0 << 1 << 1 << 3 << false;
    QTest::newRow("reaching past the last row") << strEmpty << "" << 1 << 0 << 2 << 1 << false;
    // Adding 1 and INT_MAX overflows an int, so the range check must refuse this size without
    // forming that sum.
    QTest::newRow("huge size") << strEmpty << "" << 1 << 1 << INT_MAX << INT_MAX << false;
    // TB-1 and RB-1 cannot make a wall as a pair, yet the answer is yes: each device is asked
    // about its own ability, not about its partner.
    QTest::newRow("capable devices, pairs not asked") << "TB-1>RB-1 TA-1 . / . >RA-1 ."
                                                      << "" << 0 << 0 << 2 << 2 << true;
    // Two sources in one cell rule out a wall, even though TA-1 and TA-2 are both able to be in
    // one.
    QTest::newRow("a cell with two tx") << "TA-1+TA-2 . . / . . ."
                                        << "" << 0 << 0 << 2 << 1 << false;
    QTest::newRow("tx without video wall") << ". TN-1 . / . . ."
                                           << "" << 0 << 0 << 1 << 2 << false;
    // RN-1 is in the bottom right corner of the rectangle, so this row fails unless the last cell
    // is checked as well.
    QTest::newRow("rx without video wall") << ". . . / . . >RN-1"
                                           << "" << 0 << 1 << 2 << 2 << false;
    // The rectangle shares just the cell at row 0, column 2 with the existing wall, and one shared
    // cell is enough. The next row stops one column earlier and passes.
    QTest::newRow("a cell of another wall") << strEmpty << "s0,2,2x1" << 0 << 1 << 1 << 2 << false;
    QTest::newRow("beside another wall") << strEmpty << "s0,2,2x1" << 0 << 0 << 2 << 2 << true;
}

void TestSceneEdit::canCombine()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(bool, expected);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(grid, walls);
    QVERIFY(pScene);
    QCOMPARE(pScene->CanCombine(row, col, rows, cols), expected);
}

void TestSceneEdit::combineCells_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QString>("wall"); // the template, in wall text
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expectedGrid"); // empty: unchanged
    QTest::addColumn<QString>("expectedWalls");

    // A single-host wall takes its source from its first row. That row has none, so the whole wall
    // has none, and TA-1 is removed from the last cell.
    QTest::newRow("single host, only the last cell has a tx")
        << ">RA-1 >RA-2 / >RA-3 TA-1>RA-4"
        << ""
        << "s0,0,2x2" << true << ">RA-1 >RA-2 / >RA-3 >RA-4"
        << "s0,0,2x2";
    // The first cell of the row is without a source, so the search goes on to TA-1 in the second.
    // TA-1 then covers the wall and replaces TB-1 in the row below.
    QTest::newRow("single host, first tx of the first row")
        << ">RA-1 TA-1>RA-2 / TB-1>RA-3 >RA-4"
        << ""
        << "s0,0,2x2" << true << "TA-1>RA-1 TA-1>RA-2 / TA-1>RA-3 TA-1>RA-4"
        << "s0,0,2x2";
    // Each row is searched from the left for itself: row 0 finds TA-1 in its second cell, row 1
    // finds TB-1 before TA-2.
    QTest::newRow("multi host, first tx of each row")
        << ">RA-1 TA-1>RA-2 / TB-1>RA-3 TA-2>RA-4"
        << ""
        << "m0,0,2x2" << true << "TA-1>RA-1 TA-1>RA-2 / TB-1>RA-3 TB-1>RA-4"
        << "m0,0,2x2";
    // A row without a source stays without one and does not borrow from the row below.
    QTest::newRow("multi host, a row without tx") << ">RA-1 >RA-2 / . TB-1>RA-3"
                                                  << ""
                                                  << "m0,0,2x2" << true << ">RA-1 >RA-2 / TB-1 TB-1>RA-3"
                                                  << "m0,0,2x2";
    // The search starts at the left edge of the wall, so TA-2 is found and TA-1 to the left of it
    // is ignored. TB-1 is overwritten, and the cells outside stay as they are.
    QTest::newRow("inside a larger grid") << "TA-1 TA-2 TB-1 / . . ."
                                          << ""
                                          << "s0,1,2x2" << true << "TA-1 TA-2 TA-2 / . TA-2 TA-2"
                                          << "s0,1,2x2";
    QTest::newRow("rectangle that cannot combine") << "TA-1 ."
                                                   << ""
                                                   << "s0,0,1x1" << false << ""
                                                   << "";
    // TA-1 already feeds the wall in row 0 and cannot be the source of a second one, so nothing
    // changes, the wall list included.
    QTest::newRow("first row's tx is another wall's source") << "TA-1 TA-1 . / TA-1 . ."
                                                             << "s0,0,1x2"
                                                             << "s1,0,1x2" << false << ""
                                                             << "s0,0,1x2";
    // The new wall covers rows 1 and 2. Row 1 has no source, but row 2 would use TA-1 from the
    // wall above, and one such row refuses the whole wall.
    QTest::newRow("multi host, a later row's tx is another wall's source") << "TA-1 TA-1 . / . . . / TA-1 . ."
                                                                           << "s0,0,1x2"
                                                                           << "m1,0,2x2" << false << ""
                                                                           << "s0,0,1x2";
    // The same grid as above in single host: its first row is empty, so TA-1 in row 2 is not taken
    // as a source and cannot clash. It is cleared from its cell instead, and both walls exist.
    QTest::newRow("single host looks at the first row only")
        << "TA-1 TA-1 . / . . . / TA-1 . ."
        << "s0,0,1x2"
        << "s1,0,2x2" << true << "TA-1 TA-1 . / . . . / . . ."
        << "s0,0,1x2 s1,0,2x2";
}

void TestSceneEdit::combineCells()
{
    QFETCH(QString, grid);
    QFETCH(QString, walls);
    QFETCH(QString, wall);
    QFETCH(bool, ok);
    QFETCH(QString, expectedGrid);
    QFETCH(QString, expectedWalls);
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene(grid, walls);
    // The template goes through a scratch scene of the same size, which parses the wall text.
    CHOIScene* pScratch = fx.MakeScene(grid, wall);
    QVERIFY(pScene && pScratch);
    // A copy, so that the wall handed to the scene is not an object of the scratch scene.
    const CHOIVideoWall wallTemplate = *pScratch->GetVideoWalls().first();
    QCOMPARE(pScene->CombineCells(wallTemplate), ok);
    QCOMPARE(fx.Grid(*pScene), expectedGrid.isEmpty() ? grid : expectedGrid);
    QCOMPARE(CSceneFixture::Walls(*pScene), expectedWalls);
    // Checked after refusals too: a refused combine must not leave cells and wall list at odds.
    QCOMPARE(CSceneFixture::WallInconsistency(*pScene), QString());
}

void TestSceneEdit::combinedWallIsTemplateCopy()
{
    CSceneFixture fx;
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 >RB-1");
    QVERIFY(pScene);
    CHOIVideoWall wallTemplate;
    // No position is set here; one row and two columns already fill this grid.
    wallTemplate.m_nRowCount = 1;
    wallTemplate.m_nColCount = 2;
    // Four different values, so that two of them swapped in the copy would show.
    wallTemplate.m_nOw = 1930;
    wallTemplate.m_nOh = 1090;
    wallTemplate.m_nVw = 1920;
    wallTemplate.m_nVh = 1080;
    wallTemplate.m_bShowOsd = true;
    wallTemplate.m_strName = "Front";
    QVERIFY(pScene->CombineCells(wallTemplate));
    const CHOIVideoWall* pWall = pScene->GetVideoWalls().first();
    // The scene keeps a wall object of its own, which must not depend on this local template.
    QVERIFY(pWall != &wallTemplate);
    QCOMPARE(QList<int>({pWall->m_nOw, pWall->m_nOh, pWall->m_nVw, pWall->m_nVh}),
             QList<int>({1930, 1090, 1920, 1080}));
    QVERIFY(pWall->m_bShowOsd);
    QCOMPARE(pWall->m_strName, QString("Front"));
    // Combining spreads the source as well: RB-1 had none and now shows TA-1.
    QCOMPARE(fx.Grid(*pScene), QString("TA-1>RA-1 TA-1>RB-1"));
}

void TestSceneEdit::videoWallMode()
{
    CSceneFixture fx;
    // Each row starts with a source of its own, so it can be seen below which one survives a
    // change of mode.
    CHOIScene* pScene = fx.MakeScene("TA-1>RA-1 TA-1 / TA-2 TA-2>RA-2 / TA-3 TA-3", "m0,0,3x2");
    QVERIFY(pScene);
    CHOIVideoWall* pWall = pScene->GetVideoWalls().first();
    // The wall is already in this mode, and a request that changes nothing gives false.
    QVERIFY(!pScene->SetVideoWallMode(pWall, CHOIVideoWall::E_VWM_MULTI_HOST));
    // A wall that does not belong to the scene is refused, even with a mode that would be a change
    // for the scene's own wall.
    CHOIVideoWall stranger;
    QVERIFY(!pScene->SetVideoWallMode(&stranger, CHOIVideoWall::E_VWM_SINGLE_HOST));

    QVERIFY(pScene->SetVideoWallMode(pWall, CHOIVideoWall::E_VWM_SINGLE_HOST));
    // Going to single host, the source of the first row takes over: TA-1 replaces TA-2 and TA-3,
    // and the RX stay in their cells.
    QCOMPARE(fx.Grid(*pScene), QString("TA-1>RA-1 TA-1 / TA-1 TA-1>RA-2 / TA-1 TA-1"));
    QCOMPARE(CSceneFixture::Walls(*pScene), QString("s0,0,3x2"));
    QVERIFY(pScene->SetVideoWallMode(pWall, CHOIVideoWall::E_VWM_MULTI_HOST));
    // Going back does not bring TA-2 and TA-3 back. The first row keeps TA-1, and the rows below
    // are left without a source until each is given one.
    QCOMPARE(fx.Grid(*pScene), QString("TA-1>RA-1 TA-1 / . >RA-2 / . ."));
    QCOMPARE(CSceneFixture::Walls(*pScene), QString("m0,0,3x2"));
}

HOI_TEST_GUILESS_MAIN(TestSceneEdit)
#include "tst_sceneedit.moc"
