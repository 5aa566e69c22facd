/*
 * Builds the binary frame for one infrared code, either from given numbers or from a database row
 * looked up by type and key.
 */
#include "irframe.h"

#include "ircodedb.h"

#include <QDataStream>

namespace {
// The fixed fields take 12 + 20 + 12 + 9 + 16 = 69 bytes, and the check byte makes 70.
constexpr int kFrameOverhead = 70;
constexpr int kCheckedFrom = 8;
} // namespace

// The stream writes numbers big-endian.
QByteArray BuildIrFrame(quint32 nIdCode, quint32 nOperateCode, quint32 nFrequenceCode,
                        const QByteArray& executeCode)
{
    const quint32 n = quint32(executeCode.size());
    QByteArray frame;
    frame.reserve(executeCode.size() + kFrameOverhead);
    QDataStream stream(&frame, QIODevice::WriteOnly);
    // n + 61 counts the bytes the check covers: with 10 code bytes the frame has 80, and offsets 8
    // to 78 are 71 bytes.
    stream << quint32(n + kFrameOverhead) << quint16(0x00FD) << quint16(n + 61) << quint32(n + 61);
    stream << quint32(0x00001E01) << quint32(0x00000001) << quint32(0x00000001) << quint64(0);
    stream << quint32(0x00000008) << quint32(0x49324300) /* "I2C" and a zero byte */ << quint32(0x002DEDD0);
    stream << quint32(0x00002000) << quint32(0x0000FF02) << quint8(0x01);
    stream << nIdCode << nOperateCode << nFrequenceCode << quint32(n + 4);
    // Written raw, because streaming the QByteArray would put a length of its own in front.
    stream.writeRawData(executeCode.constData(), executeCode.size());
    char check = 0;
    // Must run before the check byte is appended, so that the XOR does not include it.
    for (int i = kCheckedFrom; i < frame.size(); ++i)
        check ^= frame.at(i);
    stream << quint8(check);
    return frame;
}

bool BuildIrFrame(const CIrCodeDb& codeDb, const QString& strCtrlId, const QString& strKeyValue,
                  QByteArray& frame)
{
    quint32 nIdCode = 0;
    quint32 nOperateCode = 0;
    quint32 nFrequenceCode = 0;
    QByteArray executeCode;
    if (!codeDb.GetIrCode(strCtrlId, strKeyValue, nIdCode, nOperateCode, nFrequenceCode, executeCode))
        return false;
    frame = BuildIrFrame(nIdCode, nOperateCode, nFrequenceCode, executeCode);
    return true;
}
