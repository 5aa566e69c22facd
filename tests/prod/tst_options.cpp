// The audio and video option vocabulary: names, keys, titles, the volume record and value conversions.
#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"
#include "testmain.h"

#include <QtTest>

// Holds T_ProdIdInfo and T_VolParam to fixed numbers, names and texts, so that a change to the
// option vocabulary shows up as a failed comparison. Qt Test calls initTestCase first, then the
// other slots in the order declared, and runs a slot with a _data partner once for each row that
// partner adds. The tests go from the plain name and number tables to the volume text, and end
// with the conversions that pick a value type from an option key. No state passes from one test to
// the next except the registered meta types.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { T_ProdIdInfo::RegisterMetaTypes(); }
    void volNamesAndKeys();
    void volChannelTitles_data();
    void volChannelTitles();
    void optionNames();
    void rateControlAndTransport();
    void volParamFromText_data();
    void volParamFromText();
    void volParamAddsToMask();
    void volParamToText_data();
    void volParamToText();
    void optionText2Value_data();
    void optionText2Value();
    void optionValue2Text();
    void metaTypeNames();
};

// Volume kinds are the numbers 1 to 3. 0 means "none": it ends the walk after kind 3 and is the
// answer for a name that is not known.
void TestOptions::volNamesAndKeys()
{
    QCOMPARE(T_ProdIdInfo::FirstVolType(), 1);
    QCOMPARE(T_ProdIdInfo::NextVolType(1), 2);
    QCOMPARE(T_ProdIdInfo::NextVolType(3), 0);
    QCOMPARE(T_ProdIdInfo::VolType2Name(2), QString("line-out"));
    // QString() equals an empty string in QCOMPARE, so this asks for no text and does not tell a
    // null string from an empty one.
    QCOMPARE(T_ProdIdInfo::VolType2Name(4), QString());
    QCOMPARE(T_ProdIdInfo::VolName2Type("mic"), 3);
    // The name lookup is case sensitive, unlike the rate control and transport names further down.
    QCOMPARE(T_ProdIdInfo::VolName2Type("MIC"), 0);
    QCOMPARE(T_ProdIdInfo::VolName2Type(""), 0);
    // The index counts from 0 and the key from 1: index 0 gives "=1". Index -1 gives "=0", the
    // same index that VolChannelTitle shows as "All".
    QCOMPARE(T_ProdIdInfo::VolOptionKey(1, 0), QString("--line-in=1"));
    QCOMPARE(T_ProdIdInfo::VolOptionKey(3, -1), QString("--mic=0"));
    QCOMPARE(T_ProdIdInfo::VolOptionKey(4, 0), QString());
}

void TestOptions::volChannelTitles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::newRow("line in 3") << 1 << 2 << "Line In 3";
    // Index 3 of the first kind has a title of its own and does not become "Line In 4".
    QTest::newRow("mixer in") << 1 << 3 << "Mixer In";
    QTest::newRow("line out") << 2 << 0 << "Line Out 1";
    QTest::newRow("mic") << 3 << 1 << "Mic 2";
    QTest::newRow("all mic") << 3 << -1 << "All Mic";
    QTest::newRow("all mic, any negative") << 3 << -5 << "All Mic";
    QTest::newRow("no kind") << 0 << 0 << "";
}

void TestOptions::volChannelTitles()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(QString, title);
    QCOMPARE(T_ProdIdInfo::VolChannelTitle(kind, index), title);
}

void TestOptions::optionNames()
{
    // The walk starts at id 1 and ends when NextOptionId gives 0. The names are compared by
    // position, so the order counts as well as the spelling: "transport-type" stands eleventh here
    // and has id 11 below.
    QStringList names;
    for (int nId = 1; nId != 0; nId = T_ProdIdInfo::NextOptionId(nId))
        names << T_ProdIdInfo::OptionId2Name(nId);
    QCOMPARE(names, QStringList({"hdcp-enable", "enc-rc-mode", "cbr-avg-bitrate", "vbr-max-bitrate", "vbr-min-qp",
                                 "vbr-max-qp", "fixqp-iqp", "fixqp-pqp", "enc-gop", "enc-fps", "transport-type",
                                 "suppressor-bypass", "suppressor-fix", "suppressor-reset"}));
    QCOMPARE(T_ProdIdInfo::OptionName2Id("transport-type"), 11);
    QCOMPARE(T_ProdIdInfo::OptionName2Id("HDCP-ENABLE"), 0);
    // The walk yields 14 names, so 15 is the first number past the vocabulary.
    QCOMPARE(T_ProdIdInfo::OptionId2Name(15), QString());
    QCOMPARE(T_ProdIdInfo::OptionKey(9), QString("--enc-gop"));
    QCOMPARE(T_ProdIdInfo::OptionKey(0), QString());
    // Ids 13 and 14, the last two suppressor options, are not readable. The failing id serves as
    // the message, since the loop would otherwise hide it.
    for (int nId : {0, 13, 14, 15})
        QVERIFY2(!T_ProdIdInfo::IsReadableOption(nId), qPrintable(QString::number(nId)));
    // This is no range check: 16 and -1 count as readable although the walk never reaches them. A
    // caller that needs a known id has to check that separately.
    for (int nId : {1, 12, 16, -1})
        QVERIFY2(T_ProdIdInfo::IsReadableOption(nId), qPrintable(QString::number(nId)));
}

// Reading a name trims blanks and ignores case. A name that is not known gives a fixed fallback,
// VBR for the mode and TS for the transport, so callers cannot tell a misspelled name from the
// fallback itself.
void TestOptions::rateControlAndTransport()
{
    QCOMPARE(T_ProdIdInfo::FPSModeType2Name(E_FPSM_FIXQP), QString("fixqp"));
    // The cast makes a value with no name; the answer is an empty text, not the fallback used when
    // reading.
    QCOMPARE(T_ProdIdInfo::FPSModeType2Name(E_FPSMode(7)), QString());
    QCOMPARE(T_ProdIdInfo::FPSModeName2Type(" CBR "), E_FPSM_CBR);
    QCOMPARE(T_ProdIdInfo::FPSModeName2Type("FixQP"), E_FPSM_FIXQP);
    QCOMPARE(T_ProdIdInfo::FPSModeName2Type("abr"), E_FPSM_VBR);
    QCOMPARE(T_ProdIdInfo::TrasportType2Name(E_TT_TS), QString("ts"));
    QCOMPARE(T_ProdIdInfo::TrasportType2Name(E_TrasportType(2)), QString());
    QCOMPARE(T_ProdIdInfo::TrasportName2Type(" Raw"), E_TT_RAW);
    QCOMPARE(T_ProdIdInfo::TrasportName2Type("rtp"), E_TT_TS);
    QCOMPARE(T_ProdIdInfo::TrasportName2Type(""), E_TT_TS);
}

// The text has four tokens in the order gain, phantom power, level, mute, which own the mask bits
// 1, 2, 4 and 8. A "-" leaves its field and its bit alone: "12 y - n" sets 1, 2 and 8 but not 4.
void TestOptions::volParamFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("phantom");
    QTest::addColumn<bool>("mute");
    QTest::newRow("gain phantom mute") << QByteArray("12 y - n") << (1 | 2 | 8) << 12 << 0 << true << false;
    QTest::newRow("level only") << QByteArray("- - -6 -") << 4 << 0 << -6 << false << false;
    // With fewer than four tokens nothing is taken, not even the readable gain of 12.
    QTest::newRow("three tokens") << QByteArray("12 y -") << 0 << 0 << 0 << false << false;
    // One overlong token discards the whole text, including the three tokens that could be read.
    QTest::newRow("token too long") << QByteArray("12345678 y 3 n") << 0 << 0 << 0 << false << false;
    QTest::newRow("extra white space") << QByteArray("  3\t n  4   y ") << 15 << 3 << 4 << false << true;
    QTest::newRow("gain with unit") << QByteArray("18dB - - -") << 1 << 18 << 0 << false << false;
    // The bit says that a token was given, not that it was usable: "x" sets bit 1 with a gain of
    // 0. The flags in the next row behave alike.
    QTest::newRow("gain not a number") << QByteArray("x - - -") << 1 << 0 << 0 << false << false;
    QTest::newRow("unusable flag keeps value") << QByteArray("- on - maybe") << (2 | 8) << 0 << 0 << false
                                               << false;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0 << false << false;
}

void TestOptions::volParamFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, mask);
    QFETCH(int, gain);
    QFETCH(int, level);
    QFETCH(bool, phantom);
    QFETCH(bool, mute);
    // The record starts with an empty mask, zeros and false, and the rows with refused text rely
    // on that.
    T_VolParam param;
    param.FromText(text);
    QCOMPARE(param.nMask, mask);
    QCOMPARE(param.nGain, gain);
    QCOMPARE(param.nLevel, level);
    QCOMPARE(param.bPhantomPower, phantom);
    QCOMPARE(param.bMute, mute);
}

// FromText adds bits and never clears any. Mask 8 with "- maybe 5 -" becomes 8 | 2 | 4 = 14, and
// the skipped mute token leaves bMute true. Clear the record first when old fields must not
// survive.
void TestOptions::volParamAddsToMask()
{
    T_VolParam param;
    param.nMask = 8;
    param.bMute = true;
    param.FromText("- maybe 5 -");
    QCOMPARE(param.nMask, 8 | 2 | 4);
    QCOMPARE(param.bMute, true);
    QCOMPARE(param.nLevel, 5);
}

void TestOptions::volParamToText_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << 0 << "- - - -";
    QTest::newRow("all") << 15 << "-3 y 7 n";
    // Mask 9 is 1 | 8, so only the first and the last token carry a value.
    QTest::newRow("gain and mute") << 9 << "-3 - - n";
}

void TestOptions::volParamToText()
{
    QFETCH(int, mask);
    QFETCH(QString, text);
    T_VolParam param;
    // Every row fills the same fields, so the mask alone decides what is written. bMute keeps its
    // default of false and appears as "n".
    param.nMask = mask;
    param.nGain = -3;
    param.nLevel = 7;
    param.bPhantomPower = true;
    QCOMPARE(param.ToText(), text);

    // The text form reads back into the same fields.
    T_VolParam back;
    back.FromText(text.toUtf8());
    // The comparison is by text because fields without a bit are not written: with mask 0 the gain
    // of -3 becomes "-", and the record read back keeps 0.
    QCOMPARE(back.ToText(), text);
}

// The key chooses the type of the result. A known name after "--" gives an enum, a number, a flag
// or raw text, and other keys give bytes. Empty text under a key without a type gives an invalid
// QVariant.
void TestOptions::optionText2Value_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("rate control") << QByteArray("--enc-rc-mode") << QByteArray("  CBR ")
                                  << QVariant::fromValue(E_FPSM_CBR);
    QTest::newRow("transport other than raw") << QByteArray("--transport-type") << QByteArray("rtp")
                                              << QVariant::fromValue(E_TT_TS);
    QTest::newRow("transport raw") << QByteArray("--transport-type") << QByteArray("raw")
                                   << QVariant::fromValue(E_TT_RAW);
    QTest::newRow("integer") << QByteArray("--enc-gop") << QByteArray(" 30 ") << QVariant(30);
    QTest::newRow("integer not a number") << QByteArray("--enc-gop") << QByteArray("thirty") << QVariant(0);
    QTest::newRow("flag") << QByteArray("--hdcp-enable") << QByteArray("y") << QVariant(true);
    QTest::newRow("flag unusable") << QByteArray("--suppressor-fix") << QByteArray("on") << QVariant(false);
    // The text of this option keeps its blanks, whereas a plain parameter is trimmed.
    QTest::newRow("action text untrimmed") << QByteArray("--suppressor-reset") << QByteArray(" now ")
                                           << QVariant(QByteArray(" now "));
    QTest::newRow("unknown option") << QByteArray("--colour") << QByteArray("red") << QVariant(QByteArray("red"));
    QTest::newRow("unknown option empty") << QByteArray("--colour") << QByteArray() << QVariant();
    QTest::newRow("plain parameter trimmed") << QByteArray("scene") << QByteArray(" Hall ")
                                             << QVariant(QByteArray("Hall"));
    QTest::newRow("plain parameter empty") << QByteArray("scene") << QByteArray("  ") << QVariant();
    // A name of 64 characters is handled like a plain parameter: " v " is trimmed to "v".
    QTest::newRow("name too long") << "--" + QByteArray(64, 'a') << QByteArray(" v ") << QVariant(QByteArray("v"));
    QTest::newRow("key is two hyphens") << QByteArray("--") << QByteArray("v") << QVariant(QByteArray("v"));
}

void TestOptions::optionText2Value()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QVariant, expected);
    const QVariant result = T_ProdIdInfo::OptionText2Value(key, value);
    // Validity and type are compared before the value because QVariant's own comparison can
    // convert one type into another and so hide a wrong type.
    QCOMPARE(result.isValid(), expected.isValid());
    QCOMPARE(result.userType(), expected.userType());
    QCOMPARE(result, expected);
}

void TestOptions::optionValue2Text()
{
    T_VolParam param;
    param.FromText("6 n - y");
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant::fromValue(param)), QString("6 n - y"));
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant::fromValue(E_FPSM_FIXQP)), QString("fixqp"));
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant::fromValue(E_TT_RAW)), QString("raw"));
    // A flag is written as "true", not as the "y" and "n" used inside the volume text.
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant(true)), QString("true"));
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant(-42)), QString("-42"));
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant(QByteArray("Hall"))), QString("Hall"));
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(QVariant()), QString());

    // Every value the vocabulary reads turns back into text that reads to the same value.
    const QVariant volume = T_ProdIdInfo::OptionText2Value("--mic=1", "12 y - n");
    QCOMPARE(T_ProdIdInfo::OptionValue2Text(volume), QString("12 y - n"));
    const QVariant mode = T_ProdIdInfo::OptionText2Value("--enc-rc-mode", "vbr");
    QCOMPARE(T_ProdIdInfo::OptionText2Value("--enc-rc-mode", T_ProdIdInfo::OptionValue2Text(mode).toUtf8()), mode);
}

// The registered names must match the C++ spelling, E_TrasportType included, since code that
// prints or looks up a type by its name depends on the exact text.
void TestOptions::metaTypeNames()
{
    QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<T_VolParam>())), QByteArray("T_VolParam"));
    QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<E_FPSMode>())), QByteArray("E_FPSMode"));
    QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<E_TrasportType>())), QByteArray("E_TrasportType"));
}

HOI_TEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
