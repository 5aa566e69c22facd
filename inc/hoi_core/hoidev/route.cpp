#include "route.h"

bool T_Route::operator==(const T_Route& other) const
{
    return eSource == other.eSource && pTx == other.pTx && nInput == other.nInput &&
           strScene == other.strScene && nRow == other.nRow && nCol == other.nCol &&
           bInWall == other.bInWall && strWall == other.strWall && dtConfirmed == other.dtConfirmed;
}
