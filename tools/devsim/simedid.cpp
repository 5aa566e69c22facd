/*
 * Composes a monitor's EDID block and prints it as a hexadecimal dump. MonitorInfo checks that the
 * manufacturer has three characters before it calls Build, which reads them without a check of its
 * own.
 */
#include "simedid.h"

QByteArray CSimEdid::Build(const QByteArray& manufacturer, quint32 nSerial)
{
    QByteArray e(128, '\0');
    const char header[] = {0, '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', 0};
    for (int i = 0; i < 8; ++i)
        e[i] = header[i];
    // Each letter becomes five bits with A as 1. "SAM" gives 19, 1 and 13, packed to 0x4c2d and
    // stored high byte first.
    const auto code = [&manufacturer](int i) {
        return static_cast<quint16>((manufacturer.at(i) - 'A' + 1) & 0x1f);
    };
    const quint16 id = static_cast<quint16>((code(0) << 10) | (code(1) << 5) | code(2));
    e[8] = static_cast<char>(id >> 8);
    e[9] = static_cast<char>(id & 0xff);
    e[10] = static_cast<char>(nSerial & 0xff); // product code, little-endian
    e[11] = static_cast<char>((nSerial >> 8) & 0xff);
    for (int i = 0; i < 4; ++i)
        e[12 + i] = static_cast<char>((nSerial >> (8 * i)) & 0xff);
    e[16] = 1;  // week
    e[17] = 30; // 2020
    e[18] = 1;  // EDID 1.3
    e[19] = 3;
    e[20] = static_cast<char>(0x80); // digital input
    e[21] = 53;                      // 53 x 30 cm
    e[22] = 30;
    e[23] = 120; // gamma 2.2
    e[24] = 0x0a;
    // 1920x1080 at 60 Hz, 148.5 MHz
    const unsigned char timing[18] = {0x02, 0x3a, 0x80, 0x18, 0x71, 0x38, 0x2d, 0x40, 0x58,
                                      0x2c, 0x45, 0x00, 0x10, 0x09, 0x00, 0x00, 0x00, 0x1e};
    // The four 18-byte descriptors start at 54, 72, 90 and 108 and end at 125; byte 126, the
    // number of extension blocks, stays 0.
    for (int i = 0; i < 18; ++i)
        e[54 + i] = static_cast<char>(timing[i]);
    // monitor name descriptor
    e[72 + 3] = static_cast<char>(0xfc);
    const QByteArray name = "HOI SIM " + manufacturer;
    // The text is ended by a line feed and padded with spaces: "HOI SIM SAM" fills 11 places, then
    // come one line feed and one space.
    for (int i = 0; i < 13; ++i)
        e[72 + 5 + i] = i < name.size() ? name.at(i) : (i == name.size() ? '\n' : ' ');
    // the two remaining descriptors are dummies (tag 0x10)
    e[90 + 3] = 0x10;
    e[108 + 3] = 0x10;
    int nSum = 0;
    for (int i = 0; i < 127; ++i)
        nSum += static_cast<unsigned char>(e.at(i));
    // All 128 bytes must add up to a multiple of 256. The outer remainder turns 256 into 0 when
    // the sum already is one.
    e[127] = static_cast<char>((256 - nSum % 256) % 256);
    return e;
}

QByteArray CSimEdid::MonitorInfo(const QByteArray& manufacturer, quint32 nSerial)
{
    if (manufacturer.size() != 3)
        return "monitor: not connected\r\n";
    const QByteArray e = Build(manufacturer, nSerial);
    QByteArray out = "monitor: connected\r\nedid:\r\n";
    for (int nLine = 0; nLine < 8; ++nLine) {
        for (int nCol = 0; nCol < 4; ++nCol) {
            if (nCol > 0)
                out += ' ';
            out += e.mid(nLine * 16 + nCol * 4, 4).toHex(' ');
            out += " |";
        }
        out += "\r\n";
    }
    return out;
}
