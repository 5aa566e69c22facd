#pragma once

#include <QByteArray>
#include <QString>

class CIrCodeDb;

// The frame that carries one infrared code to a device: 70 bytes of header and trailer around the code
// data, numbers big-endian, the last byte a check over everything from offset 8.
QByteArray BuildIrFrame(quint32 nIdCode, quint32 nOperateCode, quint32 nFrequenceCode,
                        const QByteArray& executeCode);

// The frame of the code stored for (type, key); false when the database has none.
bool BuildIrFrame(const CIrCodeDb& codeDb, const QString& strCtrlId, const QString& strKeyValue,
                  QByteArray& frame);
