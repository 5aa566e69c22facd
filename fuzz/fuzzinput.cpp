#include "fuzzinput.h"

#include <algorithm>

namespace {
constexpr int kMaxChunkLengths = 16;
}

CFuzzInput::CFuzzInput(const uint8_t* pData, size_t nSize)
    : m_data(reinterpret_cast<const char*>(pData), int(std::min<size_t>(nSize, INT32_MAX)))
{
}

quint8 CFuzzInput::TakeByte()
{
    return AtEnd() ? 0 : quint8(m_data.at(m_nPos++));
}

QByteArray CFuzzInput::TakeBytes(int nCount)
{
    const QByteArray bytes = m_data.mid(m_nPos, nCount);
    m_nPos += bytes.size();
    return bytes;
}

QByteArray CFuzzInput::TakeField()
{
    return TakeBytes(TakeByte());
}

QByteArray CFuzzInput::TakeRest()
{
    return TakeBytes(m_data.size() - m_nPos);
}

QList<QByteArray> CFuzzInput::TakeChunks()
{
    const int nLengthCount = TakeByte() % kMaxChunkLengths + 1;
    QList<int> listLengths;
    for (int i = 0; i < nLengthCount; ++i)
        listLengths << TakeByte() + 1;
    QList<QByteArray> listChunks;
    for (int i = 0; !AtEnd(); ++i)
        listChunks << TakeBytes(listLengths.at(i % nLengthCount));
    return listChunks;
}
