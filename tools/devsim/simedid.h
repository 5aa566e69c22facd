#pragma once

#include <QByteArray>

// The EDID of the monitor attached to a simulated decoder and the text of its monitor information file.
class CSimEdid
{
public:
    // 128 bytes: header, the manufacturer identifier from three capital letters, a product code and
    // serial number from nSerial, one 1920x1080 timing, a monitor name, and the check sum.
    static QByteArray Build(const QByteArray& manufacturer, quint32 nSerial);
    // What "cat .../monitor_info" prints: a status line, then the EDID as a hexadecimal dump of four
    // "|"-separated columns of four bytes per line. Without a manufacturer the monitor is absent.
    static QByteArray MonitorInfo(const QByteArray& manufacturer, quint32 nSerial);
};
