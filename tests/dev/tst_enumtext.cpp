// The words of the core's enumerations, which the device list, the status label, hoi-cli and the control
// API all take from one place, and the ip_mode word that is sent to a device and read back from it.
#include "hoidev/hoienumtext.h"
#include "testmain.h"

#include <QtTest>

class TestEnumText : public QObject
{
    Q_OBJECT

private slots:
    void devType_data();
    void devType();
    void sceneStatusTitle_data();
    void sceneStatusTitle();
    void ipMode_data();
    void ipMode();
};

void TestEnumText::devType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strTxOrRx");
    QTest::newRow("TX") << int(CHOIDev::E_DT_TX) << "TX"
                        << "TX";
    QTest::newRow("RX") << int(CHOIDev::E_DT_RX) << "RX"
                        << "RX";
    QTest::newRow("unknown") << int(CHOIDev::E_DT_UNKNOWN) << "Unknown"
                             << "RX";
    QTest::newRow("filter value") << int(CHOIDev::E_DT_ALL) << "Unknown"
                                  << "RX";
}

void TestEnumText::devType()
{
    QFETCH(int, type);
    QFETCH(QString, strText);
    QFETCH(QString, strTxOrRx);
    QCOMPARE(DevTypeText(CHOIDev::DevType(type)), strText);
    QCOMPARE(DevTxOrRxText(CHOIDev::DevType(type)), strTxOrRx);
    // No translation is loaded: a window shows the words as they are.
    QCOMPARE(ShownText(DevTypeText(CHOIDev::DevType(type))), strText);
}

void TestEnumText::sceneStatusTitle_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("strTitle");
    QTest::newRow("edit") << int(E_SS_EDIT) << "Edit";
    QTest::newRow("updated") << int(E_SS_UPDATED) << "Updated";
    QTest::newRow("applied") << int(E_SS_APPLIED) << "Applied successfully";
    QTest::newRow("failed") << int(E_SS_FAILED) << "Failed to apply";
}

void TestEnumText::sceneStatusTitle()
{
    QFETCH(int, status);
    QFETCH(QString, strTitle);
    QCOMPARE(SceneStatusTitle(E_SceneStatus(status)), strTitle);
}

void TestEnumText::ipMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("strWord");
    QTest::addColumn<int>("readBack");
    QTest::newRow("auto ip") << int(CHOIDev::E_IM_AUTOIP) << "autoip" << int(CHOIDev::E_IM_AUTOIP);
    QTest::newRow("dhcp") << int(CHOIDev::E_IM_DHCP) << "dhcp" << int(CHOIDev::E_IM_DHCP);
    QTest::newRow("static") << int(CHOIDev::E_IM_STATIC) << "static" << int(CHOIDev::E_IM_STATIC);
    // Nothing is sent for a mode outside the enumeration, and an unknown word reads back as auto IP.
    QTest::newRow("outside") << 3 << "" << int(CHOIDev::E_IM_AUTOIP);
}

void TestEnumText::ipMode()
{
    QFETCH(int, mode);
    QFETCH(QString, strWord);
    QFETCH(int, readBack);
    QCOMPARE(IpModeText(CHOIDev::IPMode(mode)), strWord);
    QCOMPARE(int(IpModeFromText(strWord.toUtf8())), readBack);
}

HOI_TEST_GUILESS_MAIN(TestEnumText)
#include "tst_enumtext.moc"
