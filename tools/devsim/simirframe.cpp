/*
 * Finds, checks and builds infrared frames, whose numbers are stored high byte first. Scan looks
 * only at the leading length to tell whether a stream holds a whole frame, Check then examines
 * exactly one such frame, and Build produces one. Check and Build share the table of constant
 * bytes but each spell out the other offsets, so a change of layout has to be made in both.
 */
#include "simirframe.h"

namespace {

// The step through unsigned char matters where char is signed: a byte such as 0xfd would otherwise
// be extended with one bits and spoil the higher bytes. The caller ensures that four bytes exist
// at nAt.
quint32 Be32(const QByteArray& b, int nAt)
{
    return (static_cast<quint32>(static_cast<unsigned char>(b.at(nAt))) << 24) |
           (static_cast<quint32>(static_cast<unsigned char>(b.at(nAt + 1))) << 16) |
           (static_cast<quint32>(static_cast<unsigned char>(b.at(nAt + 2))) << 8) |
           static_cast<quint32>(static_cast<unsigned char>(b.at(nAt + 3)));
}

quint32 Be16(const QByteArray& b, int nAt)
{
    return (static_cast<quint32>(static_cast<unsigned char>(b.at(nAt))) << 8) |
           static_cast<quint32>(static_cast<unsigned char>(b.at(nAt + 1)));
}

void PutBe32(QByteArray& b, int nAt, quint32 n)
{
    for (int i = 0; i < 4; ++i)
        b[nAt + i] = static_cast<char>((n >> (24 - 8 * i)) & 0xff);
}

QString Hex(quint32 n, int nDigits)
{
    return QStringLiteral("0x%1").arg(n, nDigits, 16, QLatin1Char('0'));
}

// The length of an entry follows from its hexadecimal text. The table leaves out offsets 0 to 3, 6
// to 11 and everything from 53 on, which differ between frames.
struct T_Constant
{
    int nAt;
    const char* pHex;
};

// the constant bytes of the header, by offset
const T_Constant kConstants[] = {
    {4, "00fd"},      {12, "00001e01"}, {16, "00000001"}, {20, "00000001"}, {24, "0000000000000000"},
    {32, "00000008"}, {36, "49324300"}, {40, "002dedd0"}, {44, "00002000"}, {48, "0000ff02"},
    {52, "01"},
};

} // namespace

// *pLength is set once the length has been read and is plausible, even if the frame is still
// incomplete. With fewer than four bytes or on Garbage it is left alone.
CSimIrFrame::E_Scan CSimIrFrame::Scan(const QByteArray& stream, int* pLength)
{
    if (stream.size() < 4)
        return E_Scan::NeedMore;
    const quint32 nLength = Be32(stream, 0);
    // Testing the range before the cast keeps a huge length from turning into a negative int.
    if (nLength < kOverhead || nLength > kOverhead + kMaxCodeBytes)
        return E_Scan::Garbage;
    *pLength = static_cast<int>(nLength);
    return stream.size() < static_cast<int>(nLength) ? E_Scan::NeedMore : E_Scan::Frame;
}

QJsonObject CSimIrFrame::Check(const QByteArray& frame)
{
    QJsonObject o;
    const auto fail = [&o](const QString& strError) {
        o.insert(QStringLiteral("valid"), false);
        o.insert(QStringLiteral("error"), strError);
        return o;
    };
    // This has to come first, because the reads below use fixed offsets without checking the size.
    if (frame.size() < kOverhead)
        return fail(QStringLiteral("%1 bytes are fewer than a frame's %2").arg(frame.size()).arg(kOverhead));
    // The code length comes from the frame's real size, and every length field is then measured
    // against it.
    const int n = frame.size() - kOverhead;
    if (Be32(frame, 0) != static_cast<quint32>(frame.size()))
        return fail(QStringLiteral("total length %1, but %2 bytes").arg(Be32(frame, 0)).arg(frame.size()));
    for (const T_Constant& c : kConstants) {
        const QByteArray want = QByteArray::fromHex(c.pHex);
        if (frame.mid(c.nAt, want.size()) != want)
            return fail(
                QStringLiteral("bytes at offset %1 are %2, not %3")
                    .arg(c.nAt)
                    .arg(QString::fromLatin1(frame.mid(c.nAt, want.size()).toHex()), QLatin1String(c.pHex)));
    }
    // n + 61 is the number of bytes from offset 8 to the last code byte at 68 + n; for 10 code
    // bytes that is 71.
    if (Be16(frame, 6) != static_cast<quint32>(n + 61))
        return fail(QStringLiteral("length at offset 6 is %1, not %2").arg(Be16(frame, 6)).arg(n + 61));
    if (Be32(frame, 8) != static_cast<quint32>(n + 61))
        return fail(QStringLiteral("length at offset 8 is %1, not %2").arg(Be32(frame, 8)).arg(n + 61));
    // This length includes its own four bytes, so 10 code bytes give 14.
    if (Be32(frame, 65) != static_cast<quint32>(n + 4))
        return fail(QStringLiteral("code length at offset 65 is %1, not %2").arg(Be32(frame, 65)).arg(n + 4));
    unsigned char nCheck = 0;
    // The XOR covers offset 8 up to the last code byte; the check byte follows directly at 69 + n.
    for (int i = 8; i <= 68 + n; ++i)
        nCheck ^= static_cast<unsigned char>(frame.at(i));
    const auto nGot = static_cast<unsigned char>(frame.at(69 + n));
    if (nGot != nCheck)
        return fail(QStringLiteral("check byte is %1, not %2").arg(Hex(nGot, 2), Hex(nCheck, 2)));
    o.insert(QStringLiteral("valid"), true);
    // qint64 keeps values above 0x7fffffff positive in the JSON.
    o.insert(QStringLiteral("id_code"), static_cast<qint64>(Be32(frame, 53)));
    o.insert(QStringLiteral("operate_code"), static_cast<qint64>(Be32(frame, 57)));
    o.insert(QStringLiteral("frequency_code"), static_cast<qint64>(Be32(frame, 61)));
    o.insert(QStringLiteral("code"), QString::fromLatin1(frame.mid(69, n).toHex()));
    return o;
}

// The code should not exceed kMaxCodeBytes, because Scan reports a longer frame as Garbage. An
// empty code is possible.
QByteArray CSimIrFrame::Build(quint32 nIdCode, quint32 nOperateCode, quint32 nFrequencyCode,
                              const QByteArray& code)
{
    const int n = code.size();
    QByteArray f(n + kOverhead, '\0');
    PutBe32(f, 0, static_cast<quint32>(n + kOverhead));
    for (const T_Constant& c : kConstants) {
        const QByteArray bytes = QByteArray::fromHex(c.pHex);
        for (int i = 0; i < bytes.size(); ++i)
            f[c.nAt + i] = bytes.at(i);
    }
    f[6] = static_cast<char>(((n + 61) >> 8) & 0xff);
    f[7] = static_cast<char>((n + 61) & 0xff);
    PutBe32(f, 8, static_cast<quint32>(n + 61));
    PutBe32(f, 53, nIdCode);
    PutBe32(f, 57, nOperateCode);
    PutBe32(f, 61, nFrequencyCode);
    PutBe32(f, 65, static_cast<quint32>(n + 4));
    for (int i = 0; i < n; ++i)
        f[69 + i] = code.at(i);
    // Computed last, since it covers the lengths, the three codes and the code bytes filled in
    // above.
    unsigned char nCheck = 0;
    for (int i = 8; i <= 68 + n; ++i)
        nCheck ^= static_cast<unsigned char>(f.at(i));
    f[69 + n] = static_cast<char>(nCheck);
    return f;
}
