// The product catalogue and the HDCP list: parsing, host-name matching and the capability queries.
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

#include <memory>

// Checks how CHOIDevMgr reads the product catalogue and the HDCP list, and what its lookups and
// capability queries then answer. Most tests write a small XML text to a temporary file, load it
// into a fresh CHOIDevMgr and compare the resulting T_ProdIdInfo fields, partner sets or DevCaps()
// answers; shippedCatalogue loads the real files instead. As each test has its own manager, only
// the temporary directory and the file counter are shared between them, and the tests may run in
// any order.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void shippedCatalogue();
    void attributes();
    void hiddenProducts();
    // Qt Test finds the slots through the meta-object and calls hostNameMatching once for each row
    // built by the slot of the same name plus _data. Rename such a pair together, or the test runs
    // without its rows and QFETCH fails.
    void hostNameMatching_data();
    void hostNameMatching();
    void txIfCount_data();
    void txIfCount();
    void gainAttributes_data();
    void gainAttributes();
    void volumeKindLists();
    void partnersResolvedAfterWholeFile();
    void catalogueFlags_data();
    void catalogueFlags();
    void capabilitiesWithDevice();
    void wrongRoot();
    void brokenXmlKeepsWhatWasRead_data();
    void brokenXmlKeepsWhatWasRead();
    void reloadStartsEmpty();
    void hdcpList();
    void hdcpWrongRoot();

private:
    bool Load(CHOIDevMgr& mgr, const QByteArray& xml);
    QTemporaryDir m_dir;
    // Lives across tests and data rows, because Qt Test runs them all on one TestCatalogue object.
    int m_nFile = 0;
};

// The counter goes up before its use, so the loads write config1.xml, config2.xml and so on. A
// test that loads twice therefore reads two different files. The result is that of LoadProducts,
// which lets callers check refused input too.
bool TestCatalogue::Load(CHOIDevMgr& mgr, const QByteArray& xml)
{
    return mgr.LoadProducts(HoiTest::WriteTempFile(m_dir, QString("config%1.xml").arg(++m_nFile), xml));
}

// A null device asks about the catalogue as a whole, so the capability checks hold as long as some
// product offers each one. The product count is a lower bound, which leaves room to add products
// without touching this test.
void TestCatalogue::shippedCatalogue()
{
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts(GetConfigFilePath()));
    QVERIFY(mgr.GetProducts().size() >= 7);
    QVERIFY(mgr.LoadHdcpList(GetHdcpFilePath()));
    QVERIFY(!mgr.GetHdcpMap().isEmpty());
    // The shipped catalogue offers every capability somewhere.
    QVERIFY(mgr.DevCaps().IsIrEnable(nullptr));
    QVERIFY(mgr.DevCaps().IsRs232Enable(nullptr));
    QVERIFY(mgr.DevCaps().IsCecEnable(nullptr));
    QVERIFY(mgr.DevCaps().IsRxMonitorEnable(nullptr));
    QVERIFY(mgr.DevCaps().IsVwAdvanceEnable(nullptr));
    QVERIFY(mgr.DevCaps().IsVideoSettingEnable(nullptr));
    QVERIFY(mgr.DevCaps().IsAudioSettingEnable(nullptr));
    QVERIFY(mgr.DevCaps().IsTxEdidResetEnable(nullptr));
}

// The flags are spelled in several ways on purpose: y, Y, yes, true and 1 must read as true, no
// and false as false. Products are then taken by position, so the list has to keep the order of
// the file.
void TestCatalogue::attributes()
{
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr,
                 "<hoiprod><product id=\"T1\" name=\"Tee One\" type=\"tx\" tx=\"R1\" param_prefix=\"ast_\""
                 " tx_video_input=\"hdmi1,vga1|hdmi2\" force_resolution=\"1920x1080_60\" video_wall=\"R1\""
                 " rx_monitor=\"y\" osd_enable=\"no\" old_api=\"1\" rs232_enable=\"true\" ir_enable=\"yes\""
                 " cec_enable=\"Y\" vw_multi_tx=\"true\" vw_advance=\"true\" tx_edid_reset_enable=\"false\""
                 " tx_if_count=\"4\" vol_line_in_count=\"2\" vol_line_out_count=\"3\" vol_mic_count=\"1\"/>"
                 "<product id=\"R1\"/></hoiprod>"));
    QCOMPARE(mgr.GetProducts().size(), 2);
    const T_ProdIdInfo* p = mgr.GetProducts().at(0);
    QCOMPARE(p->id, QString("T1"));
    QCOMPARE(p->name, QString("Tee One"));
    QCOMPARE(p->type, QString("tx"));
    QCOMPARE(p->tx, QString("R1"));
    QCOMPARE(p->param_prefix, QString("ast_"));
    QCOMPARE(p->tx_video_input, QString("hdmi1,vga1|hdmi2"));
    QCOMPARE(p->force_resolution, QString("1920x1080_60"));
    QCOMPARE(p->video_wall, QString("R1"));
    QVERIFY(p->rx_monitor && !p->osd_enable && p->old_api && p->rs232_enable && p->ir_enable &&
            p->cec_enable);
    QVERIFY(p->vw_multi_tx && p->vw_advance && !p->tx_edid_reset_enable);
    QCOMPARE(p->tx_if_count, 4);
    // Index 1 holds the line-in count, 2 line-out and 3 mic. volumeKindLists relies on the same
    // numbering for its flag arrays.
    QCOMPARE(p->nPortCount[1], 2);
    QCOMPARE(p->nPortCount[2], 3);
    QCOMPARE(p->nPortCount[3], 1);

    // File defaults differ from the defaults of an entry made in code.
    const T_ProdIdInfo* pBare = mgr.GetProducts().at(1);
    QVERIFY(!pBare->old_api && pBare->osd_enable && pBare->tx_edid_reset_enable);
    QVERIFY(!pBare->rs232_enable && !pBare->ir_enable && !pBare->cec_enable && !pBare->rx_monitor);
    QCOMPARE(pBare->tx_if_count, 1);
    QCOMPARE(pBare->min_gain, 6);
    QCOMPARE(pBare->max_gain, 24);
    QCOMPARE(pBare->gain_step, 6);
    // A default-constructed entry has old_api on and osd_enable off, the reverse of the bare
    // product read from the file. tx_if_count and tx_edid_reset_enable agree in both.
    const T_ProdIdInfo made;
    QVERIFY(made.old_api && !made.osd_enable && made.tx_edid_reset_enable);
    QCOMPARE(made.tx_if_count, 1);
}

// show="false" must remove T9 from the list, from both lookups and from the partner sets of R1,
// although R1 names it twice and stands before it in the file. The unusable value "bogus" counts
// as shown, so two products remain.
void TestCatalogue::hiddenProducts()
{
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr, "<hoiprod><product id=\"R1\" type=\"rx\" tx=\"T9|T1\" video_wall=\"T9\"/>"
                      "<product id=\"T9\" type=\"tx\" show=\"false\"/>"
                      "<product id=\"T1\" type=\"tx\" show=\"bogus\"/></hoiprod>"));
    QCOMPARE(mgr.GetProducts().size(), 2);
    QVERIFY(!mgr.FindProductById("T9"));
    QVERIFY(!mgr.FindProductByHostName("T9-0001", nullptr));
    const T_ProdIdInfo* pRx = mgr.FindProductById("R1");
    QCOMPARE(pRx->setTxProducts.size(), 1);
    QVERIFY(pRx->setTxProducts.contains(mgr.FindProductById("T1")));
    QVERIFY(pRx->setVideoWallProducts.isEmpty());
}

// Rows that expect no match use an empty name and type 0. The id is the part before the first
// hyphen, so "R1-ab-cd" looks for R1.
void TestCatalogue::hostNameMatching_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("expectedType");
    QTest::newRow("id and suffix") << "T1-3a5c"
                                   << "tee" << int(CHOIDev::E_DT_TX);
    QTest::newRow("bare id") << "T1"
                             << "tee" << int(CHOIDev::E_DT_TX);
    QTest::newRow("only the first hyphen counts") << "R1-ab-cd"
                                                  << "arr" << int(CHOIDev::E_DT_RX);
    QTest::newRow("letter case counts") << "t1-3a5c"
                                        << "" << 0;
    QTest::newRow("no such model") << "T2-0001"
                                   << "" << 0;
    // Two products share the id D1. The first has type "TX", which is not accepted in capitals, so
    // the search must go on to the second instead of stopping at the first equal id.
    QTest::newRow("type other than tx or rx passed over") << "D1-0001"
                                                          << "second" << int(CHOIDev::E_DT_TX);
    QTest::newRow("unusable type only") << "U1-0001"
                                        << "" << 0;
    QTest::newRow("empty host name") << ""
                                     << "" << 0;
    // The part before the hyphen is empty here. The test catalogue holds a product without an id,
    // and an empty id must not match it.
    QTest::newRow("leading hyphen") << "-T1"
                                    << "" << 0;
    // T1 exists, yet a semicolon or a space anywhere in the name rejects it as a whole. Dots,
    // underscores and colons are accepted, as the last row shows.
    QTest::newRow("shell characters") << "T1-0a;reboot"
                                      << "" << 0;
    QTest::newRow("space") << "T1-0a 1"
                           << "" << 0;
    QTest::newRow("interface and dots") << "T1-0a.b_c:2"
                                        << "tee" << int(CHOIDev::E_DT_TX);
}

void TestCatalogue::hostNameMatching()
{
    QFETCH(QString, hostName);
    QFETCH(QString, expectedName);
    QFETCH(int, expectedType);
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    CHOIDevMgr mgr;
    QVERIFY(Load(
        mgr, "<hoiprod><product name=\"no id\" type=\"tx\"/>"
             "<product id=\"T1\" name=\"tee\" type=\"tx\"/><product id=\"R1\" name=\"arr\" type=\"rx\"/>"
             "<product id=\"D1\" name=\"first\" type=\"TX\"/><product id=\"D1\" name=\"second\" type=\"tx\"/>"
             "<product id=\"U1\" type=\"rxx\"/></hoiprod>"));
    const T_ProdIdInfo* pInfo = mgr.FindProductByHostName(hostName, &eType);
    // A null QString compares equal to an empty one, so the "" in the rows stands for no product
    // found.
    QCOMPARE(pInfo ? pInfo->name : QString(), expectedName);
    QCOMPARE(int(eType), expectedType);
}

// Anything that does not give a count of at least 1 ends up as 1, be it zero, negative, text or a
// number too large for a 32-bit int.
void TestCatalogue::txIfCount_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("4") << QByteArray("4") << 4;
    QTest::newRow("0") << QByteArray("0") << 1;
    QTest::newRow("negative") << QByteArray("-3") << 1;
    QTest::newRow("not a number") << QByteArray("four") << 1;
    QTest::newRow("huge") << QByteArray("99999999999999") << 1;
}

void TestCatalogue::txIfCount()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    CHOIDevMgr mgr;
    // The value is pasted into the attribute without escaping, so rows must not contain quotes,
    // ampersands or angle brackets.
    QVERIFY(Load(mgr, "<hoiprod><product id=\"T\" type=\"tx\" tx_if_count=\"" + value + "\"/></hoiprod>"));
    QCOMPARE(mgr.GetProducts().at(0)->tx_if_count, expected);
}

// The step has to be positive, otherwise the default 6 stays. The minimum has no such limit: 0 and
// -12 are both taken as given.
void TestCatalogue::gainAttributes_data()
{
    QTest::addColumn<QByteArray>("attrs");
    QTest::addColumn<int>("minGain");
    QTest::addColumn<int>("maxGain");
    QTest::addColumn<int>("gainStep");
    QTest::newRow("all set") << QByteArray("min_gain=\"0\" max_gain=\"30\" gain_step=\"3\"") << 0 << 30 << 3;
    QTest::newRow("step 0 keeps 6") << QByteArray("gain_step=\"0\"") << 6 << 24 << 6;
    QTest::newRow("negative step keeps 6") << QByteArray("gain_step=\"-2\"") << 6 << 24 << 6;
    // An empty attribute is handled like text that is not a number, so max_gain="" leaves 24
    // rather than giving 0.
    QTest::newRow("not numbers keep defaults")
        << QByteArray("min_gain=\"low\" max_gain=\"\" gain_step=\"x\"") << 6 << 24 << 6;
    QTest::newRow("negative min") << QByteArray("min_gain=\"-12\"") << -12 << 24 << 6;
}

void TestCatalogue::gainAttributes()
{
    QFETCH(QByteArray, attrs);
    QFETCH(int, minGain);
    QFETCH(int, maxGain);
    QFETCH(int, gainStep);
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr, "<hoiprod><product id=\"T\" type=\"tx\" " + attrs + "/></hoiprod>"));
    const T_ProdIdInfo* p = mgr.GetProducts().at(0);
    QCOMPARE(p->min_gain, minGain);
    QCOMPARE(p->max_gain, maxGain);
    QCOMPARE(p->gain_step, gainStep);
}

// The comma list sets one flag per known kind: mic sets index 3 and line-in index 1, while the
// word speaker leaves line-out at index 2 off.
void TestCatalogue::volumeKindLists()
{
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr, "<hoiprod><product id=\"T\" type=\"tx\" vol_gain=\"mic,line-in,speaker\""
                      " vol_phantom_power=\"mic\" vol_mic_count=\"abc\"/></hoiprod>"));
    const T_ProdIdInfo* p = mgr.GetProducts().at(0);
    QCOMPARE(p->bGainEnable[1], true);
    QCOMPARE(p->bGainEnable[2], false);
    QCOMPARE(p->bGainEnable[3], true);
    QCOMPARE(p->bPhantomPowerEnable[1], false);
    QCOMPARE(p->bPhantomPowerEnable[3], true);
    QCOMPARE(p->nPortCount[3], 0);
    // The gain and phantom power flags are set, but the unreadable mic count became 0 and the
    // other counts were left out. Only port counts make a product have audio ports.
    QVERIFY(!p->HasAudioPorts());
}

// R1 names T1, T2 and R2 before the file has defined them, so partner ids can only be turned into
// pointers once all products are read. Empty pieces and the unknown id NOPE are skipped, and a
// product may list itself as a video wall partner.
void TestCatalogue::partnersResolvedAfterWholeFile()
{
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr, "<hoiprod><product id=\"R1\" type=\"rx\" tx=\"|T1||NOPE|T2\" video_wall=\"R1|R2\"/>"
                      "<product id=\"T1\" type=\"tx\"/><product id=\"T2\" type=\"tx\"/>"
                      "<product id=\"R2\" type=\"rx\"/></hoiprod>"));
    const T_ProdIdInfo* pRx = mgr.FindProductById("R1");
    // The extra parentheses keep the comma inside the braces from splitting the QCOMPARE macro
    // arguments.
    QCOMPARE(pRx->setTxProducts, (QSet<T_ProdIdInfo*>{mgr.FindProductById("T1"), mgr.FindProductById("T2")}));
    QCOMPARE(pRx->setVideoWallProducts,
             (QSet<T_ProdIdInfo*>{mgr.FindProductById("R1"), mgr.FindProductById("R2")}));
}

// The root element carries a switch for the whole catalogue, which stays on when left out or
// unusable.
void TestCatalogue::catalogueFlags_data()
{
    QTest::addColumn<QByteArray>("rootAttrs");
    QTest::addColumn<bool>("ir");
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("cec");
    QTest::newRow("left out keeps enabled") << QByteArray() << true << true << true;
    QTest::newRow("ir off") << QByteArray("ir_enable=\"false\"") << false << true << true;
    QTest::newRow("serial off") << QByteArray("rs232_enable=\"0\"") << true << false << true;
    QTest::newRow("cec off") << QByteArray("cec_enable=\"no\"") << true << true << false;
    QTest::newRow("unusable keeps enabled") << QByteArray("ir_enable=\"maybe\"") << true << true << true;
}

// The product turns on all three capabilities itself, so a false answer can only come from the
// root attribute. The switch must win both for a device and for the null query.
void TestCatalogue::catalogueFlags()
{
    QFETCH(QByteArray, rootAttrs);
    QFETCH(bool, ir);
    QFETCH(bool, serial);
    QFETCH(bool, cec);
    CHOIDevMgr mgr;
    QVERIFY(
        Load(mgr, "<hoiprod " + rootAttrs +
                      "><product id=\"R1\" type=\"rx\" ir_enable=\"1\" rs232_enable=\"1\" cec_enable=\"1\"/>"
                      "</hoiprod>"));
    // MakeDevice hands back a raw pointer that the caller has to delete, hence the unique_ptr.
    const std::unique_ptr<CHOIDev> pDev(mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false));
    CHOIDev& dev = *pDev;
    dev.SetHostName("R1-000001", true);
    QCOMPARE(mgr.DevCaps().IsIrEnable(&dev), ir);
    QCOMPARE(mgr.DevCaps().IsIrEnable(nullptr), ir);
    QCOMPARE(mgr.DevCaps().IsRs232Enable(&dev), serial);
    QCOMPARE(mgr.DevCaps().IsRs232Enable(nullptr), serial);
    QCOMPARE(mgr.DevCaps().IsCecEnable(&dev), cec);
    QCOMPARE(mgr.DevCaps().IsCecEnable(nullptr), cec);
}

// T1 and R1 carry different attributes, so each query should say yes to one device and no to the
// other. The products behind them are chosen by the host names set below.
void TestCatalogue::capabilitiesWithDevice()
{
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr, "<hoiprod>"
                      "<product id=\"T1\" type=\"tx\" rx_monitor=\"true\" tx_video_input=\"hdmi1\""
                      " vol_line_out_count=\"1\" vw_advance=\"true\"/>"
                      "<product id=\"R1\" type=\"rx\" rx_monitor=\"true\" tx_edid_reset_enable=\"false\"/>"
                      "</hoiprod>"));
    const std::unique_ptr<CHOIDev> pTx(mgr.DevFactory().MakeDevice(CHOIDev::E_DT_TX, QString(), false));
    CHOIDev& tx = *pTx;
    tx.SetHostName("T1-01", true);
    const std::unique_ptr<CHOIDev> pRx(mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false));
    CHOIDev& rx = *pRx;
    rx.SetHostName("R1-01", true);
    const std::unique_ptr<CHOIDev> pUnknown(mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false));
    CHOIDev& unknown = *pUnknown;
    // X9 is not in the catalogue. An entry made in code has tx_edid_reset_enable on, so a query
    // that fell back to such defaults would wrongly answer yes.
    unknown.SetHostName("X9-01", true);

    // The multichannel question needs an RX as well as the flag.
    QVERIFY(!mgr.DevCaps().IsRxMonitorEnable(&tx));
    QVERIFY(mgr.DevCaps().IsRxMonitorEnable(&rx));
    QVERIFY(mgr.DevCaps().IsRxMonitorEnable(nullptr));
    // T1 has a tx_video_input and R1 has none. In the same way the single line-out port gives T1
    // its audio settings.
    QVERIFY(mgr.DevCaps().IsVideoSettingEnable(&tx));
    QVERIFY(!mgr.DevCaps().IsVideoSettingEnable(&rx));
    QVERIFY(mgr.DevCaps().IsAudioSettingEnable(&tx));
    QVERIFY(!mgr.DevCaps().IsAudioSettingEnable(&rx));
    QVERIFY(mgr.DevCaps().IsVwAdvanceEnable(&tx));
    QVERIFY(!mgr.DevCaps().IsVwAdvanceEnable(&rx));
    // T1 leaves the attribute out and gets the file default, which is on; R1 switches it off.
    QVERIFY(mgr.DevCaps().IsTxEdidResetEnable(&tx));
    QVERIFY(!mgr.DevCaps().IsTxEdidResetEnable(&rx));
    // A device without a catalogue entry has no capability at all.
    QVERIFY(!mgr.DevCaps().IsTxEdidResetEnable(&unknown));
    // This device was made as an RX, so the refusal comes from the missing entry and not from the
    // device type.
    QVERIFY(!mgr.DevCaps().IsRxMonitorEnable(&unknown));
    QVERIFY(!mgr.DevCaps().IsIrEnable(&unknown));
}

// A readable root with another name and a missing file are both reported as failure, unlike the
// broken XML in the next test.
void TestCatalogue::wrongRoot()
{
    CHOIDevMgr mgr;
    QVERIFY(!Load(mgr, "<catalogue><product id=\"T1\" type=\"tx\"/></catalogue>"));
    QVERIFY(mgr.GetProducts().isEmpty());
    QVERIFY(!mgr.LoadProducts(m_dir.filePath("does-not-exist.xml")));
}

// A parse error is not a load failure: the result stays true and products completed before the
// error are kept.
void TestCatalogue::brokenXmlKeepsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("count");
    // Left without its closing root tag so that each row can append its own kind of damage.
    const QByteArray good = "<hoiprod><product id=\"T1\" type=\"tx\"/><product id=\"R1\" type=\"rx\"/>";
    // The text ends inside the start tag of R2, so R2 is not added and the count stays at 2.
    QTest::newRow("truncated") << good + "<product id=\"R2\" ty" << true << 2;
    QTest::newRow("unclosed root") << good << true << 2;
    QTest::newRow("mismatched tag") << good + "</product></hoiprod>" << true << 2;
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end and leave an empty array.
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe<<>>&&", 9) << true << 0;
    QTest::newRow("empty file") << QByteArray() << true << 0;
    // Only direct children of the root are read as products.
    QTest::newRow("nested products ignored")
        << QByteArray("<hoiprod><group><product id=\"T1\" type=\"tx\"/></group></hoiprod>") << true << 0;
}

void TestCatalogue::brokenXmlKeepsWhatWasRead()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, result);
    QFETCH(int, count);
    CHOIDevMgr mgr;
    QCOMPARE(Load(mgr, xml), result);
    QCOMPARE(mgr.GetProducts().size(), count);
}

// The second load must drop T1 and also put the IR switch back to on. The second root does not
// mention ir_enable, so a value left over from the first file would show up here.
void TestCatalogue::reloadStartsEmpty()
{
    CHOIDevMgr mgr;
    QVERIFY(Load(mgr, "<hoiprod ir_enable=\"false\"><product id=\"T1\" type=\"tx\"/></hoiprod>"));
    QVERIFY(!mgr.IsIrEnableGlobal());
    QVERIFY(Load(mgr, "<hoiprod><product id=\"R1\" type=\"rx\"/></hoiprod>"));
    QCOMPARE(mgr.GetProducts().size(), 1);
    QVERIFY(!mgr.FindProductById("T1"));
    QVERIFY(mgr.IsIrEnableGlobal());
}

// Host names are stored in upper case, so "ZRX-1" and "zrx-1" share one key. The later entry wins,
// and since it has no hdcp_enable it turns the earlier yes into false. Elements other than product
// are ignored.
void TestCatalogue::hdcpList()
{
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadHdcpList(HoiTest::WriteTempFile(
        m_dir, "hdcp.xml",
        "<hdcp><product host_name=\"ztx100-0a\" hdcp_enable=\"true\"/>"
        "<product host_name=\"ZRX-1\" hdcp_enable=\"yes\"/><product host_name=\"zrx-1\"/>"
        "<other host_name=\"IGNORED\" hdcp_enable=\"1\"/></hdcp>")));
    const QMap<QString, bool> expected{{"ZTX100-0A", true}, {"ZRX-1", false}};
    QCOMPARE(mgr.GetHdcpMap(), expected);
    // A failed load must not leave the old list in place, so the map filled above has to be empty
    // afterwards.
    QVERIFY(!mgr.LoadHdcpList(m_dir.filePath("missing.xml")));
    QVERIFY(mgr.GetHdcpMap().isEmpty());
}

// The product inside is well formed, so the root name alone must make the load fail and keep the
// entry out of the map.
void TestCatalogue::hdcpWrongRoot()
{
    CHOIDevMgr mgr;
    QVERIFY(!mgr.LoadHdcpList(HoiTest::WriteTempFile(
        m_dir, "hdcp-bad.xml", "<hoiprod><product host_name=\"A\" hdcp_enable=\"1\"/></hoiprod>")));
    QVERIFY(mgr.GetHdcpMap().isEmpty());
}

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that the meta-object code would be missing at link time.
HOI_TEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
