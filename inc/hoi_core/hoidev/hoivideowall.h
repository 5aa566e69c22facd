#pragma once

#include <QObject>
#include <QString>

// A rectangle of scene cells that spreads one source (or one source per row) over several screens.
// A plain record: the scene that lists it owns it.
class CHOIVideoWall
{
    Q_GADGET

public:
    enum E_VideoWallMode
    {
        E_VWM_SINGLE_HOST = 0, // one TX feeds the whole wall
        E_VWM_MULTI_HOST = 1,  // each row of the wall has its own TX
    };
    Q_ENUM(E_VideoWallMode)

    // Modes other than multi host (possible in files and device reports) act as single host.
    bool IsMultiHost() const { return m_nMode == E_VWM_MULTI_HOST; }
    bool Contains(int nRow, int nCol) const;

    int m_nMode = E_VWM_SINGLE_HOST;
    int m_nRow = 0; // grid position of the top-left cell
    int m_nCol = 0;
    int m_nRowCount = 0;
    int m_nColCount = 0;
    // Outer (bezel included) and viewable size of one monitor, in the devices' own unit.
    int m_nOw = 0;
    int m_nOh = 0;
    int m_nVw = 0;
    int m_nVh = 0;
    bool m_bShowOsd = false;
    QString m_strName;
};
