#pragma once

#include <QDateTime>
#include <QString>

class CHOIDev;

// What one RX shows, as far as the console knows: the source, the scene, cell and video wall that put
// it there, how that is known and when it was last confirmed. A plain record of the routing model.
struct T_Route
{
    enum E_Source
    {
        E_RS_UNKNOWN,  // nothing known: never confirmed, or the device failed or could not be reached
        E_RS_APPLIED,  // this console applied it and the device reported success
        E_RS_REPORTED, // read back from the device
    };

    E_Source eSource = E_RS_UNKNOWN;
    // The TX input shown; null for a stopped link.
    CHOIDev* pTx = nullptr;
    // The TX's input index (1 for the first), 0 without a TX.
    int nInput = 0;
    // The scene and its cell that put the route there; empty and -1 when none did.
    QString strScene;
    int nRow = -1;
    int nCol = -1;
    bool bInWall = false;
    QString strWall;
    // Invalid while unknown.
    QDateTime dtConfirmed;

    bool IsKnown() const { return eSource != E_RS_UNKNOWN; }
    bool operator==(const T_Route& other) const;
    bool operator!=(const T_Route& other) const { return !(*this == other); }
};
