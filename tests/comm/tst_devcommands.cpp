// The device command set: the exact line of every command, the values and events that go into them,
// what is refused, and the one table of parameter names.
#include "hoicomm/devcommands.h"
#include "hoicomm/devparams.h"
#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"
#include "testmain.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>

using Line = std::function<QByteArray(const CDevCommands&)>;
// QtTest keeps the cells of a data table by meta type, so Line must be declared as one before
// addColumn and QFETCH can carry a callable.
Q_DECLARE_METATYPE(Line)

namespace {
// nMask picks the fields that end up in the command text. The others are ignored there, so a row
// can pass any value for a field whose bit is not set.
T_VolParam Volume(int nMask, int nGain, bool bPhantomPower, int nLevel, bool bMute)
{
    T_VolParam value;
    value.nMask = nMask;
    value.nGain = nGain;
    value.bPhantomPower = bPhantomPower;
    value.nLevel = nLevel;
    value.bMute = bMute;
    return value;
}

// Flattens the table entries into strings that QCOMPARE can show when they differ. The "get " in
// front marks an option, so an entry with the right name but the wrong bOption fails too.
QStringList Names(const QVector<T_DevParamInfo>& params)
{
    QStringList names;
    for (const T_DevParamInfo& info : params)
        names << (info.bOption ? "get " : "") + QString(info.szName);
    return names;
}
} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which QtTest then runs
// once per row. The rows of lines and refused hold callables that are run inside the test itself,
// while those of events and values hold strings already computed when the table is filled.
class TestDevCommands : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void refused_data();
    void refused();
    void events_data();
    void events();
    void values_data();
    void values();
    void parameterTable();
    void readBackOrder_data();
    void readBackOrder();
};

// Every row gives the prefix and interface index for a CDevCommands, the call to make on it and
// the exact bytes expected. Many rows set a prefix or an index that the command does not use,
// which shows that it stays out of the line.
void TestDevCommands::lines_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("ifIndex");
    QTest::addColumn<Line>("line");
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the d of the next word is one. The text holds one character that Latin-1 has and one,
    // the euro sign, that it lacks, so the two encodings can be told apart below.
    const QString strValue = QString::fromUtf8("Saal S\xC3\xBC"
                                               "d \xE2\x82\xAC");

    QTest::newRow("parameter write") << ""
                                     << "2"
                                     << Line([](const CDevCommands& c) { return c.WriteParam("scene", "5"); })
                                     << QByteArray("param s 2 scene 5");
    // An empty index still leaves the space that separates it, so this line ends in a blank.
    QTest::newRow("parameter save without index")
        << "ast_"
        << "" << Line([](const CDevCommands& c) { return c.SaveParam(); }) << QByteArray("ast_param save ");
    // Two blanks stand here because the index between them is empty; the shell takes them as one
    // separator.
    QTest::newRow("OSD on without index") << ""
                                          << "" << Line([](const CDevCommands& c) { return c.SetOsd(true); })
                                          << QByteArray("osd_on.sh  462929");
    QTest::newRow("OSD off") << ""
                             << "3" << Line([](const CDevCommands& c) { return c.SetOsd(false); })
                             << QByteArray("osd_off.sh 3 0");
    // The mode chooses the letter of the read: 0 gives r and 1 gives g. Other modes are covered by
    // the refused rows.
    QTest::newRow("parameter read, mode 0")
        << "ast_"
        << "1" << Line([](const CDevCommands& c) { return c.ReadParam("scene", 0); })
        << QByteArray("ast_param r 1 scene");
    QTest::newRow("parameter read, mode 1")
        << "ast_"
        << "1" << Line([](const CDevCommands& c) { return c.ReadParam("scene", 1); })
        << QByteArray("ast_param g 1 scene");
    QTest::newRow("parameter read without index")
        << ""
        << "" << Line([](const CDevCommands& c) { return c.ReadParam("name", 1); })
        << QByteArray("param g  name");
    // The event line carries the interface index but not the prefix: "ast_" is set here and does
    // not show.
    QTest::newRow("event") << "ast_"
                           << "1" << Line([](const CDevCommands& c) { return c.SendEvent("link_on"); })
                           << QByteArray("e 1 link_on");
    // Options work the other way round from events: the prefix is used and the index is left out.
    QTest::newRow("option read") << "ast_"
                                 << "1" << Line([](const CDevCommands& c) { return c.GetOption("vol"); })
                                 << QByteArray("ast_get vol");
    QTest::newRow("option write") << "ast_"
                                  << "1"
                                  << Line([](const CDevCommands& c) { return c.SetOption("vol", "30"); })
                                  << QByteArray("ast_set -vol 30");
    QTest::newRow("configuration read")
        << "ast_"
        << "1" << Line([](const CDevCommands& c) { return c.ReadConfig("ip"); })
        << QByteArray("ast_config --show ip");
    QTest::newRow("configuration write")
        << ""
        << "1" << Line([](const CDevCommands& c) { return c.WriteConfig("--ip 10.0.0.2"); })
        << QByteArray("config --ip 10.0.0.2");
    // The index that SetOption leaves out is put in here as part of the value, in front of the
    // input's name.
    QTest::newRow("video input") << "ast_"
                                 << "2" << Line([](const CDevCommands& c) { return c.SetVideoInput("hdmi"); })
                                 << QByteArray("ast_set -vi 2 hdmi");
    QTest::newRow("identity challenge") << "ast_"
                                        << "1" << Line([](const CDevCommands& c) { return c.GetId(1234); })
                                        << QByteArray("ast_param_GetID 1234");
    // Parameter commands send their text as UTF-8, so the u umlaut takes two bytes and the euro
    // sign three.
    QTest::newRow("parameter value as UTF-8")
        << ""
        << "1" << Line([strValue](const CDevCommands& c) { return c.WriteParam("name", strValue); })
        << QByteArray("param s 1 name Saal S\xC3\xBC"
                      "d \xE2\x82\xAC");
    QTest::newRow("parameter name as UTF-8")
        << ""
        << "1" << Line([strValue](const CDevCommands& c) { return c.ReadParam(strValue, 0); })
        << QByteArray("param r 1 Saal S\xC3\xBC"
                      "d \xE2\x82\xAC");
    // Options and events go out as Latin-1: the u umlaut is the single byte FC, and the euro sign,
    // which has no place there, turns into a question mark.
    QTest::newRow("option value as Latin-1")
        << ""
        << "1" << Line([strValue](const CDevCommands& c) { return c.SetOption("name", strValue); })
        << QByteArray("set -name Saal S\xFC"
                      "d ?");
    QTest::newRow("event as Latin-1")
        << ""
        << "1" << Line([strValue](const CDevCommands& c) { return c.SendEvent(strValue); })
        << QByteArray("e 1 Saal S\xFC"
                      "d ?");
    // Chained QString::arg calls would also replace place markers that came in with earlier
    // arguments. Here the prefix, the name and the value all look like markers and must come out
    // unchanged.
    QTest::newRow("placeholders in arguments stay as typed")
        << "%2"
        << "1" << Line([](const CDevCommands& c) { return c.WriteParam("%1", "%3 %4"); })
        << QByteArray("%2param s 1 %1 %3 %4");

    // What the device operations build from the vocabulary.
    QTest::newRow("encoded parameter value")
        << ""
        << "" << Line([](const CDevCommands& c) {
               // WriteParam refuses shell characters, so a free text has to be encoded first. The
               // semicolon becomes %3B, the blank %20, the dollar sign %24 and the brackets %28
               // and %29, and the line passes as harmless text.
               return c.WriteParam("scene", CDevCommands::EncodeValue("Hall;reboot $(x)"));
           })
        << QByteArray("param s  scene Hall%3Breboot%20%24%28x%29");
    QTest::newRow("volume setting") << "ast_"
                                    << "1" << Line([](const CDevCommands& c) {
                                           // Only the gain and mute bits are set, so the phantom
                                           // power and level passed along do not appear. A mute of
                                           // false is still written, as n, because its bit is set.
                                           return c.WriteConfig(CDevCommands::VolumeConfig(
                                               "--line-in=1",
                                               Volume(T_VolParam::E_VM_GAIN | T_VolParam::E_VM_MUTE, 12,
                                                      false, 0, false)));
                                       })
                                    << QByteArray("ast_config --line-in=1 --gain=12 --mute=n");
    QTest::newRow("volume setting, all fields")
        << ""
        << "1" << Line([](const CDevCommands& c) {
               // Mask 15 sets all four bits, and the fields come in a fixed order: gain, phantom
               // power, level, mute. The negative gain keeps its sign.
               return c.WriteConfig(CDevCommands::VolumeConfig("--mic=0", Volume(15, -3, true, 7, true)));
           })
        << QByteArray("config --mic=0 --gain=-3 --phantom-power=y --level-control=7 --mute=y");
    QTest::newRow("video setting, flag")
        << "ast_"
        << "1"
        << Line([](const CDevCommands& c) { return c.WriteConfig(CDevCommands::VideoConfig(13, false)); })
        << QByteArray("ast_config --suppressor-fix=n");
    // This option stands alone: the value true is passed, yet no "=y" follows the name, unlike the
    // flag in the row before.
    QTest::newRow("video setting without value")
        << "ast_"
        << "1"
        << Line([](const CDevCommands& c) { return c.WriteConfig(CDevCommands::VideoConfig(14, true)); })
        << QByteArray("ast_config --suppressor-reset");
    QTest::newRow("HDCP") << ""
                          << "1" << Line([](const CDevCommands& c) {
                                 return c.WriteConfig(
                                     CDevCommands::VideoConfig(T_ProdIdInfo::E_OPT_HDCP_ENABLE, true));
                             })
                          << QByteArray("config --hdcp-enable=y");
    QTest::newRow("video setting, rate mode")
        << ""
        << "1" << Line([](const CDevCommands& c) {
               // The enum travels inside the QVariant under its own type and comes out as a word,
               // not as its number. The transport row below does the same with another enum.
               return c.WriteConfig(CDevCommands::VideoConfig(T_ProdIdInfo::E_OPT_ENC_RC_MODE,
                                                              QVariant::fromValue(E_FPSM_FIXQP)));
           })
        << QByteArray("config --enc-rc-mode=fixqp");
    QTest::newRow("video setting, transport")
        << ""
        << "1" << Line([](const CDevCommands& c) {
               return c.WriteConfig(CDevCommands::VideoConfig(T_ProdIdInfo::E_OPT_TRANSPORT_TYPE,
                                                              QVariant::fromValue(E_TT_TS)));
           })
        << QByteArray("config --transport-type=ts");
    QTest::newRow("video setting, number")
        << ""
        << "1" << Line([](const CDevCommands& c) { return c.WriteConfig(CDevCommands::VideoConfig(10, 30)); })
        << QByteArray("config --enc-fps=30");
    QTest::newRow("video input selection")
        << "ast_"
        << "1" << Line([](const CDevCommands& c) {
               // The value is put together in two steps: VideoInputSelection joins its three parts
               // with colons, then VideoInputValue puts the index and the host name in front.
               // SetOption adds no index itself, so the 1 in the line comes from VideoInputValue.
               return c.SetOption(
                   "vi", CDevCommands::VideoInputValue(false, 1, "0b0000000003",
                                                       CDevCommands::VideoInputSelection("hdmi1", "-", "-")));
           })
        << QByteArray("ast_set -vi 1 0b0000000003:hdmi1:-:-");
    QTest::newRow("video input selection, older API")
        << ""
        << "" << Line([](const CDevCommands& c) {
               // With the older API flag set, the index and host name passed here are dropped and
               // only the selection remains.
               return c.SetOption(
                   "vi", CDevCommands::VideoInputValue(true, 1, "0b0000000002",
                                                       CDevCommands::VideoInputSelection("hdmi1", "-", "-")));
           })
        << QByteArray("set -vi hdmi1:-:-");

    // Lines without prefix or interface index.
    const auto raw = [](const char* szLine) {
        // Ignores the commands object, so the row's prefix and index cannot influence the line.
        // The pointer is captured and not the text, so szLine must still be valid when the row is
        // run.
        return Line([szLine](const CDevCommands&) { return QByteArray(szLine); });
    };
    QTest::newRow("monitor information") << "ast_"
                                         << "1" << raw(CDevCommands::kMonitorInfoLine)
                                         << QByteArray("cat /sys/devices/platform/display/monitor_info");
    QTest::newRow("reboot") << "ast_"
                            << "1" << raw(CDevCommands::kRebootLine) << QByteArray("reboot");
    QTest::newRow("reset to defaults")
        << "ast_"
        << "1" << raw(CDevCommands::kResetToDefaultLine) << QByteArray("reset_to_default.sh");
    QTest::newRow("EDID reset") << ""
                                << "1" << raw(CDevCommands::kResetEdidLine)
                                << QByteArray("cat /sys/devices/platform/display/default_edid_hdmi > "
                                              "/sys/devices/platform/videoip/eeprom_content");
    // Unlike SendEvent, which would write "e 2" here, Cec is static and knows neither prefix nor
    // index.
    QTest::newRow("CEC on") << "ast_"
                            << "2" << Line([](const CDevCommands&) { return CDevCommands::Cec(true); })
                            << QByteArray("e e_cec_one_touch_play");
    QTest::newRow("CEC off") << ""
                             << "1" << Line([](const CDevCommands&) { return CDevCommands::Cec(false); })
                             << QByteArray("e e_cec_system_standby");
    // The port settings are joined as baud rate, data bits, parity letter and stop bits, so
    // 115200, 7, e and 2 give 115200-7e2. The message itself stands in double quotes.
    QTest::newRow("serial message") << ""
                                    << "1" << Line([](const CDevCommands&) {
                                           return CDevCommands::SerialMessage("PWR ON", false, 115200, 7, 'e',
                                                                              2);
                                       })
                                    << QByteArray("soip2 -f /dev/ttyS0 -b 115200-7e2 -s \"PWR ON\"");
    QTest::newRow("serial message, shell characters escaped")
        << ""
        << "1" << Line([](const CDevCommands&) {
               // Between double quotes the shell still acts on the quote, the dollar sign, the
               // backquote and the backslash, so each gets a backslash in front. The semicolons
               // have no meaning there and stay as they are. The true after the text adds -r.
               return CDevCommands::SerialMessage("x\"; reboot; echo \"$(id) `id` \\", true, 9600, 8, 'n', 1);
           })
        << QByteArray(
               "soip2 -f /dev/ttyS0 -b 9600-8n1 -r -s \"x\\\"; reboot; echo \\\"\\$(id) \\`id\\` \\\\\"");
    QTest::newRow("serial message, odd parity, UTF-8")
        << ""
        << "1" << Line([strValue](const CDevCommands&) {
               // Only characters special to the shell are escaped; the bytes of the UTF-8 text
               // pass unchanged.
               return CDevCommands::SerialMessage(strValue, false, 300, 5, 'o', 1);
           })
        << QByteArray("soip2 -f /dev/ttyS0 -b 300-5o1 -s \"Saal S\xC3\xBC"
                      "d \xE2\x82\xAC\"");
}

// The comparison is byte for byte, so a lost or doubled blank in a line fails as well.
void TestDevCommands::lines()
{
    QFETCH(QString, prefix);
    QFETCH(QString, ifIndex);
    QFETCH(Line, line);
    QFETCH(QByteArray, bytes);
    QCOMPARE(line(CDevCommands(prefix, ifIndex)), bytes);
}

// There are two kinds of refusal, told apart by the second column: text with shell characters is
// refused with a warning, while a read mode or parity outside the accepted values gives an empty
// line and no warning is expected.
void TestDevCommands::refused_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<bool>("warns");
    // A line break would end the command in the device's shell, and what follows would run as a
    // command of its own.
    const QString strLineBreaks("aa\nreboot\n");
    QTest::newRow("parameter write") << Line([](const CDevCommands& c) {
        return c.WriteParam("a b", "$(reboot); `id` | x > /y & \"q\"");
    }) << true;
    QTest::newRow("parameter read") << Line([](const CDevCommands& c) { return c.ReadParam("x;reboot", 1); })
                                    << true;
    QTest::newRow("event") << Line([](const CDevCommands& c) { return c.SendEvent("e_stop_link&&reboot"); })
                           << true;
    QTest::newRow("option read") << Line([](const CDevCommands& c) { return c.GetOption("vi|reboot"); })
                                 << true;
    QTest::newRow("option write, line breaks")
        << Line([strLineBreaks](const CDevCommands& c) { return c.SetOption("vi", "1 " + strLineBreaks); })
        << true;
    // On a terminal a carriage return commonly ends a line just as a line feed does, so it is
    // refused alone too.
    QTest::newRow("option write, carriage return")
        << Line([](const CDevCommands& c) { return c.SetOption("vi", "1 aa\rreboot"); }) << true;
    QTest::newRow("configuration read")
        << Line([](const CDevCommands& c) { return c.ReadConfig("`reboot`"); }) << true;
    QTest::newRow("configuration write")
        << Line([](const CDevCommands& c) { return c.WriteConfig("a > /etc/x"); }) << true;
    // The shell replaces a leading tilde with a home directory, so it counts as a shell character
    // although it looks like part of a plain path.
    QTest::newRow("video input") << Line([](const CDevCommands& c) { return c.SetVideoInput("~/x"); })
                                 << true;
    // The escape byte starts terminal control sequences. It shows that control characters other
    // than line breaks are refused as well.
    QTest::newRow("escape byte") << Line([](const CDevCommands& c) { return c.SetOption("vi", "\x1b[2J"); })
                                 << true;
    QTest::newRow("read mode 2") << Line([](const CDevCommands& c) { return c.ReadParam("scene", 2); })
                                 << false;
    QTest::newRow("read mode -1") << Line([](const CDevCommands& c) { return c.ReadParam("scene", -1); })
                                  << false;
    QTest::newRow("serial parity not a setting")
        << Line([](const CDevCommands&) { return CDevCommands::SerialMessage("x", false, 9600, 8, ';', 1); })
        << false;
    // Cut down to a byte, 'n' + 256 would be 'n' again (110 + 256 = 366, and 366 - 256 = 110). The
    // check therefore has to look at the whole number before it is narrowed.
    QTest::newRow("serial parity beyond a byte") << Line([](const CDevCommands&) {
        return CDevCommands::SerialMessage("x", false, 9600, 8, 'n' + 256, 1);
    }) << false;
}

// What is typed into the shell unencoded may not hold characters the shell acts on: such a command is
// refused, with a warning.
void TestDevCommands::refused()
{
    QFETCH(Line, line);
    QFETCH(bool, warns);
    // The expected message must be announced before the call that causes it. QtTest also fails the
    // row if it never arrives, so this checks the warning and does not merely silence it.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Command refused, it holds shell characters"));
    // A refused command is an empty line, so callers can tell it from a real one without a
    // separate error flag.
    QCOMPARE(line(CDevCommands("ast_", "1")), QByteArray());
}

// The event names are computed while this table is filled; the numbers in them appear in the order
// in which the arguments are passed.
void TestDevCommands::events_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stop link") << QString(CDevCommands::kStopLinkEvent) << "e_stop_link";
    QTest::newRow("reconnect") << QString(CDevCommands::kReconnectEvent) << "e_reconnect";
    QTest::newRow("host name") << QString(CDevCommands::kChangeHostNameEvent) << "e_chg_hostname";
    QTest::newRow("CEC on") << CDevCommands::CecEvent(true) << "e_cec_one_touch_play";
    QTest::newRow("CEC off") << CDevCommands::CecEvent(false) << "e_cec_system_standby";
    QTest::newRow("monitor") << CDevCommands::VwMonInfoEvent(1920, 2200, 1080, 1125)
                             << "e_vw_moninfo_1920_2200_1080_1125";
    QTest::newRow("monitor cleared") << CDevCommands::VwMonInfoEvent(0, 0, 0, 0) << "e_vw_moninfo_0_0_0_0";
    QTest::newRow("enable") << CDevCommands::VwEnableEvent(3, 2, 1, 0) << "e_vw_enable_3_2_1_0";
    QTest::newRow("layout") << CDevCommands::VwPosLayoutEvent(3, 2) << "e_vw_pos_layout_3_2";
    QTest::newRow("position") << CDevCommands::VwRefreshPosEvent(1, 2) << "e_vw_refresh_pos_idx_1_2";
    QTest::newRow("position, forced")
        << CDevCommands::VwRefreshPosForceEvent(0, 3) << "e_vw_refresh_pos_idx_force_0_3";
    // The sign of a shift becomes a letter and the number is written without it: -4 gives u_4 and
    // 4 gives d_4. Zero counts as not negative and so gives d_0. Horizontal shifts use l and r in
    // the same way.
    QTest::newRow("shift up") << CDevCommands::VwVShiftEvent(-4) << "e_vw_v_shift_u_4";
    QTest::newRow("shift down") << CDevCommands::VwVShiftEvent(4) << "e_vw_v_shift_d_4";
    QTest::newRow("no vertical shift") << CDevCommands::VwVShiftEvent(0) << "e_vw_v_shift_d_0";
    QTest::newRow("shift left") << CDevCommands::VwHShiftEvent(-7) << "e_vw_h_shift_l_7";
    QTest::newRow("shift right") << CDevCommands::VwHShiftEvent(7) << "e_vw_h_shift_r_7";
    QTest::newRow("horizontal scale") << CDevCommands::VwHScaleEvent(12) << "e_vw_h_scale_12";
    // Scales have no direction letter, so a negative value keeps its minus sign in the name.
    QTest::newRow("vertical scale") << CDevCommands::VwVScaleEvent(-1) << "e_vw_v_scale_-1";
    QTest::newRow("delay kick") << CDevCommands::VwDelayKickEvent(5) << "e_vw_delay_kick_5";
}

void TestDevCommands::events()
{
    QFETCH(QString, event);
    QFETCH(QString, expected);
    QCOMPARE(event, expected);
    // SendEvent refuses text with shell characters, so an event name that failed this check could
    // never be sent through it.
    QVERIFY(CDevCommands::IsInertShellText(event));
}

// Covers the helpers that make parts of a command, such as encoded text, flags and option values.
// An empty expected string means that there is nothing to write.
void TestDevCommands::values_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("encoded alias") << CDevCommands::EncodeValue("Hall 2") << "Hall%202";
    // Percent encoding for URLs normally leaves the tilde alone; here it is encoded too because
    // the shell acts on it. The umlaut is encoded byte by byte from its UTF-8 form, giving %C3%BC.
    QTest::newRow("encoded UTF-8 and tilde")
        << CDevCommands::EncodeValue(QString::fromUtf8("~B\xC3\xBChne")) << "%7EB%C3%BChne";
    QTest::newRow("unreserved kept") << CDevCommands::EncodeValue("a-b_c.d") << "a-b_c.d";
    // Reverses the encoded value used in the lines table, so the two rows together show that the
    // text survives the way there and back.
    QTest::newRow("decoded") << CDevCommands::DecodeValue("Hall%3Breboot%20%24%28x%29") << "Hall;reboot $(x)";
    QTest::newRow("decoded UTF-8") << CDevCommands::DecodeValue("B%C3%BChne")
                                   << QString::fromUtf8("B\xC3\xBChne");
    QTest::newRow("flag on") << CDevCommands::FlagValue(true) << "y";
    QTest::newRow("flag off") << CDevCommands::FlagValue(false) << "n";
    // The blank at the end belongs to the value. With the older API in the next row the leading
    // index goes and the input is written as hdmi00, though the other arguments are the same.
    QTest::newRow("source") << CDevCommands::VideoSource(false, 2, "0a1b2c3d4e5f", 3)
                            << "2 0a1b2c3d4e5f:hdmi2 ";
    QTest::newRow("source, older API")
        << CDevCommands::VideoSource(true, 2, "0a1b2c3d4e5f", 3) << "0a1b2c3d4e5f:hdmi00 ";
    // A default T_VolParam selects no field, and then even the "--mic=0" in front is dropped, so
    // no setting without content is produced.
    QTest::newRow("volume with nothing to write")
        << CDevCommands::VolumeConfig("--mic=0", T_VolParam()) << "";
    QTest::newRow("video setting of no option") << CDevCommands::VideoConfig(15, true) << "";
    // An option that needs a value gives nothing without one, rather than a name with an empty
    // value. Compare option 14 in the lines table, which is written without a value.
    QTest::newRow("video setting without a value") << CDevCommands::VideoConfig(3, QVariant()) << "";
}

void TestDevCommands::values()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(value, expected);
}

// Every parameter has one name, found again by it; other names are no parameter.
void TestDevCommands::parameterTable()
{
    QSet<QString> names;
    // E_DP_UNKNOWN and E_DP_COUNT only bound the range and are not parameters, so the loop runs
    // strictly between them.
    for (int i = E_DP_UNKNOWN + 1; i < E_DP_COUNT; ++i) {
        const E_DevParam eParam = E_DevParam(i);
        const QByteArray name = DevParamName(eParam);
        // Names are typed into the shell as they are, so each has to be free of characters the
        // shell acts on. The name is also the message shown on failure.
        QVERIFY2(!name.isEmpty() && CDevCommands::IsInertShellText(name), name);
        QCOMPARE(DevParamOf(name), eParam);
        names.insert(name);
    }
    // The set drops duplicates, so a name used twice makes it too small. The expected size relies
    // on E_DP_UNKNOWN being 0: the loop then visits the values 1 to E_DP_COUNT - 1.
    QCOMPARE(names.size(), E_DP_COUNT - 1);
    // Text that is no parameter name maps to E_DP_UNKNOWN: a configuration argument, an empty name
    // and a capitalised spelling.
    QCOMPARE(DevParamOf("--mic=1"), E_DP_UNKNOWN);
    QCOMPARE(DevParamOf(""), E_DP_UNKNOWN);
    QCOMPARE(DevParamOf("Name"), E_DP_UNKNOWN);
    // Both bounds of the enum lie outside the named parameters and give an empty name.
    QCOMPARE(DevParamName(E_DP_UNKNOWN), "");
    QCOMPARE(DevParamName(E_DP_COUNT), "");
}

// The readBack column is a set of E_RB_ flags and names is the exact sequence it must produce. A
// parameter added to one of the groups has to be added here as well, in its place, in the row for
// the group and in every combined row that includes it.
void TestDevCommands::readBackOrder_data()
{
    QTest::addColumn<int>("readBack");
    QTest::addColumn<QStringList>("names");
    // Kept apart because the combined rows below start with the same list.
    const QStringList common{"ip_mode", "netmask",     "multicast_ip", "ch_select",
                             "scene",   "s_row_count", "s_col_count"};
    QTest::newRow("every device") << int(E_RB_COMMON) << common;
    // Entries with "get " are options read by another command than parameters; Names adds the
    // mark.
    QTest::newRow("RX") << int(E_RB_RX) << QStringList{"get vi", "get fvo", "s_row", "s_col"};
    QTest::newRow("TX video") << int(E_RB_TX_VIDEO) << QStringList{"get vi", "get vo", "get fvo"};
    QTest::newRow("RX wall") << int(E_RB_RX_WALL) << QStringList{"s_vw_name",  "vw_h_shift", "vw_v_shift",
                                                                 "vw_h_scale", "vw_v_scale", "vw_delay_kick"};
    QTest::newRow("TX wall") << int(E_RB_TX_WALL)
                             << QStringList{"en_video_wall",  "s_vw_name",     "s_vw_mode",
                                            "s_vw_pos_row",   "s_vw_pos_col",  "s_vw_row_count",
                                            "s_vw_col_count", "s_vw_row",      "vw_moninfo_ha",
                                            "vw_moninfo_ht",  "vw_moninfo_va", "vw_moninfo_vt",
                                            "vw_v_shift"};
    // Parts read together come one after the other.
    QTest::newRow("RX with walls") << int(E_RB_COMMON | E_RB_RX | E_RB_RX_WALL)
                                   << common + QStringList{"get vi",       "get fvo",    "s_row",
                                                           "s_col",        "s_vw_name",  "vw_h_shift",
                                                           "vw_v_shift",   "vw_h_scale", "vw_v_scale",
                                                           "vw_delay_kick"};
    // The groups need not be neighbours: the RX parts are left out here, and the TX video options
    // follow directly on the common parameters.
    QTest::newRow("TX with video and walls")
        << int(E_RB_COMMON | E_RB_TX_VIDEO | E_RB_TX_WALL)
        << common + QStringList{"get vi",         "get vo",         "get fvo",       "en_video_wall",
                                "s_vw_name",      "s_vw_mode",      "s_vw_pos_row",  "s_vw_pos_col",
                                "s_vw_row_count", "s_vw_col_count", "s_vw_row",      "vw_moninfo_ha",
                                "vw_moninfo_ht",  "vw_moninfo_va",  "vw_moninfo_vt", "vw_v_shift"};
}

void TestDevCommands::readBackOrder()
{
    QFETCH(int, readBack);
    QFETCH(QStringList, names);
    // String lists are equal only if they have the same length and the same entry at each
    // position, so a missing, extra or moved parameter fails.
    QCOMPARE(Names(DevParamsRead(readBack)), names);
}

HOI_TEST_GUILESS_MAIN(TestDevCommands)
#include "tst_devcommands.moc"
