// The capability questions about devices, asked of the catalogue alone: a device is its host name and
// its side of a link, so no device, scene or manager takes part.
#include "hoiprod/devcapabilities.h"
#include "testmain.h"

#include <QBuffer>
#include <QtTest>

namespace {
using Side = CDevCapabilities::E_Side;
using T_Dev = CDevCapabilities::T_Dev;

// T1 and T2 are encoders; R1 shows both, can show several at once and forms walls with T1 (which names
// it back); T2 names R1 as a wall partner but R1 does not name T2; R2 shows only T1, one at a time.
const char* const kCatalogue =
    "<hoiprod>"
    "<product id=\"T1\" type=\"tx\" video_wall=\"R1\"/>"
    "<product id=\"T2\" type=\"tx\" video_wall=\"R1\" vw_multi_tx=\"true\"/>"
    "<product id=\"R1\" type=\"rx\" tx=\"T1|T2\" video_wall=\"T1\" rx_monitor=\"true\"/>"
    "<product id=\"R2\" type=\"rx\" tx=\"T1\" osd_enable=\"false\"/>"
    "</hoiprod>";

Side SideOf(const QString& strSide)
{
    return strSide == "tx"   ? CDevCapabilities::E_SIDE_TX
           : strSide == "rx" ? CDevCapabilities::E_SIDE_RX
                             : CDevCapabilities::E_SIDE_NONE;
}

// "R1-0001/rx" names a device; "any" names none, the installation as a whole.
CDevCapabilities::Dev DevOf(const QString& strDev)
{
    if (strDev == "any")
        return std::nullopt;
    const QStringList parts = strDev.split('/');
    return T_Dev{parts.at(0), SideOf(parts.value(1))};
}
} // namespace

class TestDevCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void questions_data();
    void questions();
    void multiChannel_data();
    void multiChannel();
    void productOfUnknownDeviceIsTheDefault();

private:
    CProdCatalogue m_catalogue;
};

void TestDevCapabilities::initTestCase()
{
    QBuffer buffer;
    buffer.setData(kCatalogue);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(m_catalogue.Load(&buffer));
}

void TestDevCapabilities::questions_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("devA");
    QTest::addColumn<QString>("devB");
    QTest::addColumn<bool>("answer");

    QTest::newRow("link tx, rx") << "link"
                                 << "T1-01/tx"
                                 << "R1-01/rx" << true;
    QTest::newRow("link rx, tx") << "link"
                                 << "R1-01/rx"
                                 << "T1-01/tx" << true;
    QTest::newRow("link not named by the rx") << "link"
                                              << "T2-01/tx"
                                              << "R2-01/rx" << false;
    QTest::newRow("link two rx") << "link"
                                 << "R1-01/rx"
                                 << "R2-01/rx" << false;
    QTest::newRow("link a device of no side") << "link"
                                              << "T1-01/none"
                                              << "R1-01/rx" << false;
    QTest::newRow("link an rx on the tx side") << "link"
                                               << "T1-01/tx"
                                               << "R1-01/tx" << false;
    QTest::newRow("link unknown model") << "link"
                                        << "X9-01/tx"
                                        << "R1-01/rx" << false;
    QTest::newRow("link no device") << "link"
                                    << "any"
                                    << "R1-01/rx" << false;
    QTest::newRow("wall both name each other") << "wall"
                                               << "R1-01/rx"
                                               << "T1-01/tx" << true;
    QTest::newRow("wall named one way only") << "wall"
                                             << "T2-01/tx"
                                             << "R1-01/rx" << false;
    QTest::newRow("wall not named") << "wall"
                                    << "T1-01/tx"
                                    << "R2-01/rx" << false;
    QTest::newRow("wall member tx") << "wall member"
                                    << "T1-01/tx"
                                    << "" << true;
    QTest::newRow("wall member of the wrong side") << "wall member"
                                                   << "T1-01/rx"
                                                   << "" << false;
    QTest::newRow("wall member without partners") << "wall member"
                                                  << "R2-01/rx"
                                                  << "" << false;
    QTest::newRow("wall member unknown model") << "wall member"
                                               << "X9-01/tx"
                                               << "" << false;
    QTest::newRow("wall member any") << "wall member"
                                     << "any"
                                     << "" << true;
    QTest::newRow("multi host") << "multi host"
                                << "T2-01/tx"
                                << "" << true;
    QTest::newRow("multi host not") << "multi host"
                                    << "T1-01/tx"
                                    << "" << false;
    QTest::newRow("multi host any") << "multi host"
                                    << "any"
                                    << "" << true;
    QTest::newRow("osd rx") << "osd"
                            << "R1-01/rx"
                            << "" << true;
    QTest::newRow("osd switched off") << "osd"
                                      << "R2-01/rx"
                                      << "" << false;
    QTest::newRow("osd of an rx model on the tx side") << "osd"
                                                       << "R1-01/tx"
                                                       << "" << false;
    QTest::newRow("osd of a tx") << "osd"
                                 << "T1-01/tx"
                                 << "" << false;
    QTest::newRow("osd any") << "osd"
                             << "any"
                             << "" << true;
    QTest::newRow("monitor of an rx") << "monitor"
                                      << "R1-01/rx"
                                      << "" << true;
    QTest::newRow("monitor unknown model") << "monitor"
                                           << "X9-01/rx"
                                           << "" << false;
}

void TestDevCapabilities::questions()
{
    QFETCH(QString, question);
    QFETCH(QString, devA);
    QFETCH(QString, devB);
    QFETCH(bool, answer);
    const CDevCapabilities caps(m_catalogue);
    if (question == "link")
        QCOMPARE(caps.CanLink(DevOf(devA), DevOf(devB)), answer);
    else if (question == "wall")
        QCOMPARE(caps.CanMakeVideoWall(DevOf(devA), DevOf(devB)), answer);
    else if (question == "wall member")
        QCOMPARE(caps.IsVideoWallEnable(DevOf(devA)), answer);
    else if (question == "multi host")
        QCOMPARE(caps.Has(DevOf(devA), CProdCatalogue::E_CAP_MULTI_HOST), answer);
    else if (question == "osd")
        QCOMPARE(caps.RxHas(DevOf(devA), CProdCatalogue::E_CAP_OSD), answer);
    else
        QCOMPARE(caps.RxHas(DevOf(devA), CProdCatalogue::E_CAP_RX_MONITOR), answer);
}

void TestDevCapabilities::multiChannel_data()
{
    QTest::addColumn<QStringList>("txs");
    QTest::addColumn<QString>("rx");
    QTest::addColumn<bool>("answer");

    QTest::newRow("every tx linkable") << QStringList{"T1-01/tx", "T2-01/tx"} << "R1-01/rx" << true;
    QTest::newRow("one tx the rx cannot show") << QStringList{"T1-01/tx", "X9-01/tx"} << "R1-01/rx" << false;
    QTest::newRow("rx without monitor") << QStringList{"T1-01/tx", "T1-02/tx"} << "R2-01/rx" << false;
    QTest::newRow("no tx") << QStringList{} << "R1-01/rx" << false;
    QTest::newRow("no rx") << QStringList{"T1-01/tx"} << "any" << false;
}

void TestDevCapabilities::multiChannel()
{
    QFETCH(QStringList, txs);
    QFETCH(QString, rx);
    QFETCH(bool, answer);
    QList<T_Dev> listTx;
    for (const QString& strTx : qAsConst(txs))
        listTx.append(*DevOf(strTx));
    QCOMPARE(CDevCapabilities(m_catalogue).IsMultiChannelEnable(listTx, DevOf(rx)), answer);
}

void TestDevCapabilities::productOfUnknownDeviceIsTheDefault()
{
    const CDevCapabilities caps(m_catalogue);
    QCOMPARE(caps.ProductOf(DevOf("X9-01/tx")), m_catalogue.DefaultProduct());
    QCOMPARE(caps.ProductOf(std::nullopt), m_catalogue.DefaultProduct());
    QCOMPARE(caps.ProductOf(DevOf("R2-01/rx")), m_catalogue.FindById("R2"));
}

HOI_TEST_GUILESS_MAIN(TestDevCapabilities)
#include "tst_devcapabilities.moc"
