#include "irframe.h"

#include "ircodedb.h"

#include <QtEndian>

#include <cstring>

namespace {
constexpr int kFrameOverhead = 70;
constexpr int kCheckedFrom = 8;
constexpr int kCodeOffset = 69;

template <typename T> void PutBigEndian(QByteArray& frame, int nOffset, T value)
{
    qToBigEndian<T>(value, frame.data() + nOffset);
}
} // namespace

QByteArray BuildIrFrame(quint32 nIdCode, quint32 nOperateCode, quint32 nFrequenceCode,
                        const QByteArray& executeCode)
{
    const int n = executeCode.size();
    QByteArray frame(n + kFrameOverhead, '\0');
    PutBigEndian<quint32>(frame, 0, quint32(n + kFrameOverhead));
    PutBigEndian<quint16>(frame, 4, 0x00FD);
    PutBigEndian<quint16>(frame, 6, quint16(n + 61));
    PutBigEndian<quint32>(frame, 8, quint32(n + 61));
    PutBigEndian<quint32>(frame, 12, 0x00001E01);
    PutBigEndian<quint32>(frame, 16, 0x00000001);
    PutBigEndian<quint32>(frame, 20, 0x00000001);
    PutBigEndian<quint32>(frame, 32, 0x00000008);
    PutBigEndian<quint32>(frame, 36, 0x49324300); // "I2C" and a zero byte
    PutBigEndian<quint32>(frame, 40, 0x002DEDD0);
    PutBigEndian<quint32>(frame, 44, 0x00002000);
    PutBigEndian<quint32>(frame, 48, 0x0000FF02);
    frame[52] = 0x01;
    PutBigEndian<quint32>(frame, 53, nIdCode);
    PutBigEndian<quint32>(frame, 57, nOperateCode);
    PutBigEndian<quint32>(frame, 61, nFrequenceCode);
    PutBigEndian<quint32>(frame, 65, quint32(n + 4));
    if (n > 0)
        std::memcpy(frame.data() + kCodeOffset, executeCode.constData(), size_t(n));
    char check = 0;
    for (int i = kCheckedFrom; i < kCodeOffset + n; ++i)
        check ^= frame.at(i);
    frame[kCodeOffset + n] = check;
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
