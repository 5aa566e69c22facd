#pragma once

#include <QString>
#include <QtGlobal>

class CHOIDev;
class QMimeData;

// The drag formats of the grid editor and the handles they carry. A payload is three signed 32-bit
// integers in a QDataStream (default version, big-endian). Handles mean something only inside the running
// program: a device handle names a device for as long as the device lives, and a device removed from the
// registry no longer resolves, so a drop that arrives for it does nothing.
class CDragData
{
public:
    static const QString kTxFormat;   // a TX from the device list: device handle, hot spot x, hot spot y
    static const QString kRxFormat;   // an RX from the device list: likewise
    static const QString kCellFormat; // the RX of a tile: tile handle, row, column

    struct T_Payload
    {
        qint32 nHandle = 0;
        qint32 nFirst = 0;
        qint32 nSecond = 0;
    };

    static QByteArray Encode(const T_Payload& payload);
    // False when the data lacks the format or its payload is short.
    static bool Decode(const QMimeData* pData, const QString& strFormat, T_Payload& payload);

    static qint32 DevHandle(CHOIDev* pDev);
    // The registered device of the handle, or null.
    static CHOIDev* DevOfHandle(qint32 nHandle);
    // The drag data of a device from the device list; null for a device of neither type.
    static QMimeData* MakeDevData(CHOIDev* pDev);
};
