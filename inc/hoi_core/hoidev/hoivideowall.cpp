#include "hoivideowall.h"

bool CHOIVideoWall::Contains(int nRow, int nCol) const
{
    return nRow >= m_nRow && nRow - m_nRow < m_nRowCount && nCol >= m_nCol && nCol - m_nCol < m_nColCount;
}
