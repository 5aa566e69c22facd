#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// A fuzzer's input read from its front: single bytes that choose what a run does, pieces of text, and
// the rest cut into chunks whose lengths the input gives as well. Reads past the end give zeros and
// empty pieces, so that every input is a valid one.
class CFuzzInput
{
public:
    CFuzzInput(const uint8_t* pData, size_t nSize);

    bool AtEnd() const { return m_nPos >= m_data.size(); }
    quint8 TakeByte();
    // A piece whose length (0 to 255) the next byte gives.
    QByteArray TakeField();
    QByteArray TakeRest();
    // The rest of the input cut into chunks: the next byte gives the count of chunk lengths that follow
    // (1 to 16), each length byte the length of a chunk less one; the lengths are used in turn until the
    // input ends, the last chunk taking what is left.
    QList<QByteArray> TakeChunks();

private:
    QByteArray TakeBytes(int nCount);

    QByteArray m_data;
    int m_nPos = 0;
};
