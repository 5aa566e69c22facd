// The device object's own rules: display names, interface index, host name id, what every value read
// from the device turns into, and the read-back it types into a device's shell. The device's channel is
// the fake one: the test plays the device.
#include "fakecomm.h"
#include "hoicomm/devidtransform.h"
#include "hoidev/connectpacer.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/volparam.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

#include <memory>

namespace {
// The shell's output for each command of a read-back.
QByteArray DeviceOutput(const QByteArray& line)
{
    static const QRegularExpression reIdentity("param_GetID (\\d+)$");
    const QRegularExpressionMatch match = reIdentity.match(QString::fromLatin1(line));
    if (match.hasMatch())
        return QByteArray::number(TransformDevId(match.captured(1).toInt()));
    if (line.endsWith("monitor_info"))
        return "00 ff ff ff | ff ff ff 00 | 10 ac 40 a0 | 4c 4c 45 30 |";
    static const QMap<QByteArray, QByteArray> kValues{{"name", "Hall%202"},
                                                      {"ethaddr", "02:00:0a:4d:01:07"},
                                                      {"ip_mode", "static"},
                                                      {"scene", "Main%20Hall"},
                                                      {"vi", "1 0a1b2c3d4e5f:hdmi0 "}};
    return kValues.value(line.mid(line.lastIndexOf(' ') + 1), "7");
}
} // namespace

class TestDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void displayNames_data();
    void displayNames();
    void interfaceIndex_data();
    void interfaceIndex();
    void hostNameId();
    void addressSetters();
    void readValues_data();
    void readValues();
    void failedReads();
    void aliasChangeSignalled();
    void volParamStore();
    void refusedArguments();
    void logLinesShowNamesEscaped_data();
    void logLinesShowNamesEscaped();
    void logLinesReachEveryListener_data();
    void logLinesReachEveryListener();
    void connectsOfBurstPaced();
    void readBack_data();
    void readBack();
    void refusedLoginsCompleteOnce();

private:
    CHOIDev* MakeDev(CHOIDev::DevType eType, const QString& strHostName,
                     const QString& strPrefix = QString());
    // The device's channel, made by a connect attempt.
    HoiTest::CFakeComm* Channel(CHOIDev* pDev);

    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    HoiTest::CFakeComm* m_pLastComm = nullptr;
};

void TestDevice::initTestCase()
{
    QVERIFY(m_mgr.LoadProducts(HoiTest::WriteTempFile(
        m_dir, "config.xml",
        "<hoiprod><product id=\"ZTX\" name=\"Zed TX\" type=\"tx\" tx_if_count=\"4\" vol_mic_count=\"2\"/>"
        "<product id=\"ZRX\" name=\"Zed RX\" type=\"rx\" old_api=\"true\"/>"
        "<product id=\"ZWT\" name=\"Zed Wall TX\" type=\"tx\" param_prefix=\"ast_\" tx_if_count=\"2\" "
        "tx_video_input=\"hdmi1\" video_wall=\"ZWR\"/>"
        "<product id=\"ZWR\" name=\"Zed Wall RX\" type=\"rx\" tx=\"ZWT\" "
        "video_wall=\"ZWR|ZWT\"/></hoiprod>")));
    m_mgr.DevFactory().Options().fnMakeChannel = [this](const QString& strPrefix, const QString& strIfIndex,
                                                        CHOIDev* pDev) {
        m_pLastComm = new HoiTest::CFakeComm(strPrefix, strIfIndex, pDev);
        return m_pLastComm;
    };
}

CHOIDev* TestDevice::MakeDev(CHOIDev::DevType eType, const QString& strHostName, const QString& strPrefix)
{
    auto* pDev = m_mgr.DevFactory().MakeDevice(eType, strPrefix, false, this);
    pDev->SetHostName(strHostName, true);
    return pDev;
}

HoiTest::CFakeComm* TestDevice::Channel(CHOIDev* pDev)
{
    pDev->SetIpAddr("10.77.1.5");
    pDev->ConnectToDev();
    return static_cast<HoiTest::CFakeComm*>(pDev->GetComm());
}

void TestDevice::displayNames_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayHostName");
    QTest::newRow("product name for its id") << "ZTX-3a5c"
                                             << ""
                                             << "Zed TX-3a5c"
                                             << "Zed TX-3a5c";
    QTest::newRow("alias wins") << "ZTX-3a5c"
                                << "Stage left"
                                << "Stage left"
                                << "Zed TX-3a5c";
    QTest::newRow("alias equal to host name") << "ZTX-3a5c"
                                              << "ZTX-3a5c"
                                              << "Zed TX-3a5c"
                                              << "Zed TX-3a5c";
    QTest::newRow("interface suffix kept") << "ZTX-3a5c:2"
                                           << ""
                                           << "Zed TX-3a5c:2"
                                           << "Zed TX-3a5c:2";
    QTest::newRow("no product") << "QQQ-1"
                                << ""
                                << "QQQ-1"
                                << "QQQ-1";
    QTest::newRow("no hyphen") << "ZTX"
                               << ""
                               << "ZTX"
                               << "ZTX";
}

void TestDevice::displayNames()
{
    QFETCH(QString, hostName);
    QFETCH(QString, alias);
    QFETCH(QString, name);
    QFETCH(QString, displayHostName);
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_TX, hostName);
    pDev->SetAlias(alias);
    QCOMPARE(pDev->GetName(), name);
    QCOMPARE(pDev->GetDisplayHostName(), displayHostName);
}

void TestDevice::interfaceIndex_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<int>("index");
    QTest::newRow("second interface") << "ZTX-abc:2" << 2;
    QTest::newRow("no interface") << "ZTX-abc" << 1;
    QTest::newRow("interface 0") << "ZTX-abc:0" << 1;
    QTest::newRow("not a number") << "ZTX-abc:x" << 1;
    QTest::newRow("colon first") << ":3" << 1;
}

void TestDevice::interfaceIndex()
{
    QFETCH(QString, hostName);
    QFETCH(int, index);
    QCOMPARE(MakeDev(CHOIDev::E_DT_TX, hostName)->GetIfIndex(), index);
}

void TestDevice::hostNameId()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-0123456789abcdef");
    QCOMPARE(pDev->GetHostNameId(), QString("0123456789ab"));

    // Never set: the MAC address without colons, kept afterwards.
    auto* pBare = m_mgr.DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false, this);
    pBare->SetHostName("ZRX", true);
    pBare->SetEthAddr("02:00:0a:4d:01:07");
    QCOMPARE(pBare->GetHostNameId(), QString("02000a4d0107"));
    pBare->SetEthAddr("02:00:0a:4d:01:08");
    QCOMPARE(pBare->GetHostNameId(), QString("02000a4d0107"));

    // Other devices' shells are told the id: anything but plain text is no id at all.
    for (const QString& strBad : {QString("aa\nreboot\n"), QString("ab;cd"), QString("a b")}) {
        pBare->SetHostNameId(QString());
        pBare->SetEthAddr(strBad);
        QCOMPARE(pBare->GetHostNameId(), QString());
        pBare->SetHostNameId(strBad);
        QCOMPARE(pBare->GetHostNameId(), QString());
    }
}

void TestDevice::addressSetters()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-1");
    pDev->SetIpAddr("10.77.1.2");
    pDev->SetIpAddr("not an address");
    QCOMPARE(pDev->GetIpAddr(), QString("10.77.1.2"));
    pDev->SetNetmask("255.255.0.0");
    pDev->SetNetmask("");
    QCOMPARE(pDev->GetNetmask(), QString("255.255.0.0"));
}

void TestDevice::readValues_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alias decoded") << QByteArray("name") << QByteArray("Hall%3Breboot%20%24%28x%29")
                                   << "alias"
                                   << "Hall;reboot $(x)";
    QTest::newRow("scene decoded") << QByteArray("scene") << QByteArray("Main%20Hall") << "scene"
                                   << "Main Hall";
    QTest::newRow("ip mode dhcp") << QByteArray("ip_mode") << QByteArray("dhcp") << "ip_mode"
                                  << "1";
    QTest::newRow("ip mode unknown") << QByteArray("ip_mode") << QByteArray("bootp") << "ip_mode"
                                     << "0";
    QTest::newRow("ipaddr unchecked") << QByteArray("ipaddr") << QByteArray("none") << "ipaddr"
                                      << "none";
    QTest::newRow("ethaddr") << QByteArray("ethaddr") << QByteArray("02:00:0a:4d:01:07") << "ethaddr"
                             << "02:00:0a:4d:01:07";
    QTest::newRow("ethaddr with shell characters kept out")
        << QByteArray("ethaddr") << QByteArray("02;reboot") << "ethaddr"
        << "";
    QTest::newRow("hostname_id") << QByteArray("hostname_id") << QByteArray("0a1b2c3d4e5f") << "hostname_id"
                                 << "0a1b2c3d4e5f";
    QTest::newRow("hostname_id with shell characters kept out")
        << QByteArray("hostname_id") << QByteArray("$(reboot)") << "hostname_id"
        << "1234";
    QTest::newRow("hostname keeps id") << QByteArray("hostname") << QByteArray("ZRX-other") << "hostname_id"
                                       << "1234";
    QTest::newRow("multicast") << QByteArray("multicast_ip") << QByteArray("225.0.100.7") << "multicast_ip"
                               << "225.0.100.7";
    QTest::newRow("vi") << QByteArray("vi") << QByteArray("1 0a1b2c3d4e5f:hdmi1 ") << "vi"
                        << "1 0a1b2c3d4e5f:hdmi1 ";
    QTest::newRow("sinkinfo") << QByteArray("sinkinfo") << QByteArray("ZRV") << "sinkinfo"
                              << "ZRV";
    QTest::newRow("other into the map") << QByteArray("s_row") << QByteArray(" 3 ") << "param:s_row"
                                        << "3";
    QTest::newRow("volume into the map") << QByteArray("--mic=1") << QByteArray("12 y - n") << "param:--mic=1"
                                         << "12 y - n";
    QTest::newRow("empty value not stored") << QByteArray("s_col") << QByteArray("  ") << "param:s_col"
                                            << "";
}

void TestDevice::readValues()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-1234");
    QSignalSpy readSpy(pDev, &CHOIDev::OnReadParam);
    emit Channel(pDev)->OnReadParam(name, value, E_CR_SUCCEED);
    QCOMPARE(readSpy.count(), 1);

    const QMap<QString, QString> fields{{"alias", pDev->GetAlias()},
                                        {"scene", pDev->GetScene()},
                                        {"ip_mode", QString::number(pDev->GetIpMode())},
                                        {"ipaddr", pDev->GetIpAddr()},
                                        {"ethaddr", pDev->GetEthAddr()},
                                        {"hostname_id", pDev->GetHostNameId()},
                                        {"multicast_ip", pDev->GetMulticastIp()},
                                        {"vi", pDev->GetVi()},
                                        {"sinkinfo", pDev->GetSinkInfo()}};
    if (field.startsWith("param:"))
        QCOMPARE(T_ProdIdInfo::OptionValue2Text(pDev->GetParams().value(field.mid(6))), expected);
    else
        QCOMPARE(fields.value(field), expected);
}

void TestDevice::failedReads()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-1234");
    pDev->SetAlias("Lobby");
    pDev->SetScene("Main");
    pDev->SetSinkInfo("ZRV");
    pDev->SetEthAddr("02:00:00:00:00:01");
    CBaseComm* pComm = Channel(pDev);
    for (const QByteArray& name :
         {QByteArray("name"), QByteArray("scene"), QByteArray("sinkinfo"), QByteArray("ethaddr")})
        emit pComm->OnReadParam(name, QByteArray(), E_CR_FAILED);
    QVERIFY(pDev->GetAlias().isEmpty());
    QVERIFY(pDev->GetScene().isEmpty());
    QVERIFY(pDev->GetSinkInfo().isEmpty());
    QCOMPARE(pDev->GetEthAddr(), QString("02:00:00:00:00:01"));
}

void TestDevice::aliasChangeSignalled()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-1234");
    QSignalSpy nameSpy(pDev, &CHOIDev::OnNameChanged);
    CBaseComm* pComm = Channel(pDev);
    emit pComm->OnReadParam("name", "Lobby", E_CR_SUCCEED);
    emit pComm->OnReadParam("name", "Lobby", E_CR_SUCCEED);
    QCOMPARE(nameSpy.count(), 1);
    emit pComm->OnReadParam("name", QByteArray(), E_CR_FAILED);
    QCOMPARE(nameSpy.count(), 2);
}

void TestDevice::volParamStore()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_TX, "ZTX-1234");
    T_VolParam param;
    QVERIFY(!pDev->GetVolParam(3, 0, &param));
    QCOMPARE(param.nMask, 0);

    emit Channel(pDev)->OnReadParam("--mic=1", "6 y 4 n", E_CR_SUCCEED);
    QVERIFY(pDev->GetVolParam(3, 0, &param));
    QCOMPARE(param.ToText(), QString("6 y 4 n"));

    // A write of gain and mute keeps what was known of level and phantom power.
    T_VolParam change;
    change.nMask = T_VolParam::E_VM_GAIN | T_VolParam::E_VM_MUTE;
    change.nGain = 12;
    change.bMute = true;
    QVERIFY(pDev->SetVolParam(3, 0, change, false));
    QVERIFY(pDev->GetVolParam(3, 0, &param));
    QCOMPARE(param.ToText(), QString("12 y 4 y"));
}

void TestDevice::refusedArguments()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_TX, "ZTX-1234");
    Channel(pDev);
    T_VolParam empty;
    QVERIFY(!pDev->SetVolParam(3, 0, empty, false));
    T_VolParam gain;
    gain.nMask = T_VolParam::E_VM_GAIN;
    QVERIFY(!pDev->SetVolParam(4, 0, gain, false));
    QVERIFY(!pDev->SetVideoParam(0, true, false));
    QVERIFY(!pDev->SetVideoParam(15, true, false));
    QVERIFY(!pDev->SetVideoParam(3, QVariant(), false));
    // Addresses are typed into the shell as they are, so only dotted IPv4 text is taken.
    QVERIFY(!pDev->ApplyToDev(CHOIDev::E_IM_STATIC, "10.0.0.1;reboot", "255.255.255.0"));
    QVERIFY(!pDev->ApplyToDev(CHOIDev::E_IM_STATIC, "10.0.0.1", "$(reboot)"));
    QVERIFY(!pDev->ApplyToDev(CHOIDev::IPMode(7), "10.0.0.1", ""));
    // The serial line settings and the video input selection are typed as they are too.
    QVERIFY(!pDev->SendSerialMsg("x", false, 9600, 8, CHOIDev::ParityType(';'), 1));
    QVERIFY(!pDev->SetVideoInput("hdmi1;reboot", "-", "-", false));
    QVERIFY(!pDev->SetVideoInput("hdmi1", "$(reboot)", "-", false));
    QVERIFY(!pDev->SetVideoInput("hdmi1", "-", "a b", false));
    pDev->SetHostNameId("12 34");
    QVERIFY(!pDev->SetVideoInput("hdmi1", "-", "-", false));
    QCOMPARE(Channel(pDev)->SendQueueCount(), 0);
}

void TestDevice::logLinesShowNamesEscaped_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("shown");
    QTest::newRow("places of a format") << "%1 %2%7"
                                        << "%1 %2%7";
    QTest::newRow("CR LF forging a line") << "Lobby\r\n2024-01-01 00:00:00 - forged"
                                          << "Lobby\\r\\n2024-01-01 00:00:00 - forged";
    QTest::newRow("terminal commands") << "\x1b[2J\x1b]0;title\x07"
                                       << "\\x1b[2J\\x1b]0;title\\x07";
    QTest::newRow("tab, NUL, other C0 and DEL") << QString("a\tb") + QChar(0) +
                                                       "c\x01"
                                                       "d\x1f\x7f"
                                                << "a\\tb\\x00c\\x01d\\x1f\\x7f";
    QTest::newRow("C1 command introducer") << QString(QChar(0x9b)) + "2J" + QChar(0x80) << "\\x9b2J\\x80";
    QTest::newRow("right-to-left override") << QString("txt.") + QChar(0x202e) + "exe.Lobby"
                                            << "txt.\\u202eexe.Lobby";
    QTest::newRow("every bidirectional control")
        << QString("a") + QChar(0x061c) + QChar(0x200e) + QChar(0x200f) + QChar(0x202a) + QChar(0x202b) +
               QChar(0x202c) + QChar(0x202d) + QChar(0x2066) + QChar(0x2067) + QChar(0x2068) + QChar(0x2069) +
               "z"
        << "a\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069z";
    QTest::newRow("their neighbours as they are")
        << QString(QChar(0x200d)) + QChar(0x2010) + QChar(0x2070) + QChar(0x061b) + QChar(0x202f)
        << QString(QChar(0x200d)) + QChar(0x2010) + QChar(0x2070) + QChar(0x061b) + QChar(0x202f);
    QTest::newRow("printable text as it is") << QString("Bühne \\x1b ") + QChar(0xa0) + "\u20ac"
                                             << QString("Bühne \\x1b ") + QChar(0xa0) + "\u20ac";
}

// A device's log line, stamped by the manager: the name shows as it is, every control character escaped.
void TestDevice::logLinesShowNamesEscaped()
{
    QFETCH(QString, alias);
    QFETCH(QString, shown);
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-1234");
    m_mgr.ConnectDevSignals(pDev);
    pDev->SetAlias(alias);
    QSignalSpy logSpy(&m_mgr, &CHOIDevMgr::OnProgressLog);
    Channel(pDev);
    QVERIFY(!logSpy.isEmpty());
    const QString strLine = logSpy.first().first().toString();
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ").match(strLine).hasMatch(),
             qPrintable(strLine));
    QCOMPARE(strLine.mid(22), "[1]Device('" + shown + "') connecting...");
}

void TestDevice::logLinesReachEveryListener_data()
{
    QTest::addColumn<bool>("onManager");
    QTest::newRow("listener of the device, none of the manager") << false;
    QTest::newRow("listener of the manager, connected late") << true;
}

// Lines are made only for someone who takes them, which is asked each time: a device the manager relays
// still logs to its own listeners, and a listener of the manager that comes later gets the lines.
void TestDevice::logLinesReachEveryListener()
{
    QFETCH(bool, onManager);
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-1234");
    m_mgr.ConnectDevSignals(pDev);
    HoiTest::CFakeComm* pComm = Channel(pDev);
    std::unique_ptr<QSignalSpy> pSpy = onManager
                                           ? std::make_unique<QSignalSpy>(&m_mgr, &CHOIDevMgr::OnProgressLog)
                                           : std::make_unique<QSignalSpy>(pDev, &CHOIDev::OnProgressLog);
    pComm->Accept();
    QCOMPARE(pSpy->count(), 1);
    const QString strLine = pSpy->at(0).at(0).toString();
    QCOMPARE(onManager ? strLine.mid(22) : strLine, QString("Device('Zed RX-1234') connected."));
}

// Within a burst the first batch of attempts runs at once and the rest a batch per turn of the loop, each
// device once; every channel is there at once, so that commands can be queued on it.
void TestDevice::connectsOfBurstPaced()
{
    const int nBatch = CConnectPacer::kAttemptsPerTurn;
    QList<CHOIDev*> listDevs;
    {
        const CConnectPacer::CBurst burst;
        for (int i = 0; i < 2 * nBatch + 3; ++i) {
            CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, QString("ZRX-%1").arg(i));
            pDev->SetIpAddr("10.77.1.5");
            QVERIFY(pDev->ConnectToDev());
            QVERIFY(pDev->ConnectToDev());
            QVERIFY(pDev->GetComm());
            listDevs << pDev;
        }
    }
    const auto connects = [&listDevs] {
        int nConnects = 0;
        for (CHOIDev* pDev : qAsConst(listDevs))
            nConnects += static_cast<HoiTest::CFakeComm*>(pDev->GetComm())->ConnectCount();
        return nConnects;
    };
    QCOMPARE(connects(), nBatch);
    // A device that goes while its attempt waits is passed over.
    delete listDevs.takeLast();
    QTRY_COMPARE(connects(), listDevs.size());
    for (CHOIDev* pDev : qAsConst(listDevs))
        QCOMPARE(static_cast<HoiTest::CFakeComm*>(pDev->GetComm())->ConnectCount(), 1);
}

void TestDevice::readBack_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("lines");
    const QStringList common{"ip_mode", "netmask",     "multicast_ip", "ch_select",
                             "scene",   "s_row_count", "s_col_count"};
    QStringList rx{"param g 1 name", "<identity>", "param r 1 ethaddr"};
    for (const QString& strName : common)
        rx << "param g 1 " + strName;
    rx << "get vi"
       << "get fvo";
    for (const char* szName : {"s_row", "s_col", "s_vw_name", "vw_h_shift", "vw_v_shift", "vw_h_scale",
                               "vw_v_scale", "vw_delay_kick"})
        rx << QString("param g 1 ") + szName;
    rx << "cat /sys/devices/platform/display/monitor_info";
    QTest::newRow("RX with video walls") << int(CHOIDev::E_DT_RX) << "ZWR-0a1b2c3d4e5f"
                                         << "" << rx;

    QStringList tx{"ast_param g 2 name", "<identity>", "ast_param r 2 ethaddr"};
    for (const QString& strName : common)
        tx << "ast_param g 2 " + strName;
    tx << "ast_get vi"
       << "ast_get vo"
       << "ast_get fvo";
    for (const char* szName : {"en_video_wall", "s_vw_name", "s_vw_mode", "s_vw_pos_row", "s_vw_pos_col",
                               "s_vw_row_count", "s_vw_col_count", "s_vw_row", "vw_moninfo_ha",
                               "vw_moninfo_ht", "vw_moninfo_va", "vw_moninfo_vt", "vw_v_shift"})
        tx << QString("ast_param g 2 ") + szName;
    for (const char* szKey :
         {"hdcp-enable", "enc-rc-mode", "cbr-avg-bitrate", "vbr-max-bitrate", "vbr-min-qp", "vbr-max-qp",
          "fixqp-iqp", "fixqp-pqp", "enc-gop", "enc-fps", "transport-type", "suppressor-bypass"})
        tx << QString("ast_config --show --") + szKey;
    tx << "cat /sys/devices/platform/display/monitor_info";
    QTest::newRow("TX with video settings and walls") << int(CHOIDev::E_DT_TX) << "ZWT-0a1b2c3d4e5f:2"
                                                      << "ast_" << tx;
}

// A read-back over the fake channel: the device connects to its address, types every read in order, and
// takes in the answers.
void TestDevice::readBack()
{
    QFETCH(int, type);
    QFETCH(QString, hostName);
    QFETCH(QString, prefix);
    QFETCH(QStringList, lines);
    CHOIDev* pDev = MakeDev(CHOIDev::DevType(type), hostName, prefix);
    pDev->SetIpAddr("10.77.1.5");
    QSignalSpy completed(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->UpdateFromDev());
    HoiTest::CFakeComm* pComm = m_pLastComm;
    QCOMPARE(pDev->GetComm(), pComm);
    QCOMPARE(pComm->Host(), QString("10.77.1.5"));
    QCOMPARE(pComm->Port(), T_DevOptions::kTelnetPort);
    pComm->Accept();
    pComm->Feed("/ # ");
    for (int i = 0; i < 100 && completed.isEmpty(); ++i)
        pComm->Answer(DeviceOutput(pComm->LastLine()));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(2).value<E_CommResult>(), E_CR_SUCCEED);

    QStringList written;
    static const QRegularExpression reIdentity("^\\w*param_GetID \\d+$");
    for (const QByteArray& line : pComm->WrittenLines())
        written << (reIdentity.match(QString::fromLatin1(line)).hasMatch() ? "<identity>" : QString(line));
    QCOMPARE(written, lines);
    QVERIFY(pDev->IsVerified());
    QCOMPARE(pDev->GetAlias(), QString("Hall 2"));
    QCOMPARE(pDev->GetScene(), QString("Main Hall"));
    QCOMPARE(pDev->GetIpMode(), CHOIDev::E_IM_STATIC);
    QCOMPARE(pDev->GetEthAddr(), QString("02:00:0a:4d:01:07"));
    QCOMPARE(pDev->GetVi(), QString("1 0a1b2c3d4e5f:hdmi0 "));
    QCOMPARE(pDev->GetSinkInfo(), QString("DEL"));
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(pDev->GetParams().value("s_vw_name")), QString("7"));
}

// Found by fuzzing the read-back: a device that refuses the login on every connection fails the
// operation once, and the last refused connection is closed, so that a prompt it prints later (it may
// take the answer after all) cannot complete the operation a second time.
void TestDevice::refusedLoginsCompleteOnce()
{
    CHOIDev* pDev = MakeDev(CHOIDev::E_DT_RX, "ZRX-0a1c04");
    pDev->SetIpAddr("10.77.1.6");
    QSignalSpy completed(pDev, &CHOIDev::OnCmdCompleted);
    QVERIFY(pDev->UpdateFromDev());
    HoiTest::CFakeComm* pComm = m_pLastComm;
    int nConnects = 0;
    for (; nConnects < 10 && completed.isEmpty(); ++nConnects) {
        QTRY_VERIFY(pComm->IsConnecting());
        pComm->Accept();
        pComm->Feed("login: ");
        pComm->Feed("login: ");
    }
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(2).value<E_CommResult>(), E_CR_FAILED);
    QCOMPARE(nConnects, CHOIDev::kMaxConnectCount);
    QVERIFY(!pComm->IsConnected());
    QVERIFY(!pComm->IsConnecting());
    QCOMPARE(pComm->SendQueueCount(), 0);
}

HOI_TEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
