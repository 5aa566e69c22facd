#pragma once

#include <QByteArray>
#include <QJsonObject>

// The infrared frame a device takes on its infrared port, all numbers big-endian, n bytes of code:
//   0  total length n + 70        4  00 FD            6  n + 61 (16 bit)    8  n + 61 (32 bit)
//  12  00 00 1E 01               16  00 00 00 01     20  00 00 00 01       24  eight zero bytes
//  32  00 00 00 08               36  49 32 43 00     40  00 2D ED D0       44  00 00 20 00
//  48  00 00 FF 02               52  01              53  ID code           57  operate code
//  61  frequency code            65  n + 4           69  the code          69 + n  check byte, the XOR of
//  bytes 8 to 68 + n.
class CSimIrFrame
{
public:
    static constexpr int kOverhead = 70;
    static constexpr int kMaxCodeBytes = 65536;

    enum class E_Scan
    {
        NeedMore, // not enough bytes for a whole frame yet
        Frame,    // a frame of *pLength bytes is at the front (valid or not)
        Garbage,  // the length field cannot belong to a frame: the bytes cannot be framed
    };

    // Looks at the front of a byte stream.
    static E_Scan Scan(const QByteArray& stream, int* pLength);
    // Checks one whole frame; fills "valid", and "error" or the decoded fields.
    static QJsonObject Check(const QByteArray& frame);
    // Builds a valid frame (used by tests and the README example).
    static QByteArray Build(quint32 nIdCode, quint32 nOperateCode, quint32 nFrequencyCode,
                            const QByteArray& code);
};
