#pragma once

#include "hoidev/route.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

class CHOIDev;
class CHOIScene;

// One RX of a scene that does not show what its cell says, as a check of the scene found it: what the
// cell expects, and what the device reported, or that it could not be reached.
struct T_Drift
{
    QPointer<CHOIDev> pRx;
    QPointer<CHOIScene> pScene;
    QString strScene;
    int nRow = -1;
    int nCol = -1;
    // The cell's TX (null for none) and its video wall's name (empty outside a wall).
    QPointer<CHOIDev> pExpectedTx;
    QString strExpectedWall;
    bool bUnreachable = false;
    // The route the device reported; unknown when it named a source the registry does not hold.
    T_Route reported;

    // The texts of a drift table: "TX-name", "TX-name in wall 'W'", "none", and for the report
    // "unreachable" or "unknown" as well.
    QString ExpectedText() const;
    QString ReportedText() const;
};

Q_DECLARE_METATYPE(T_Drift)
Q_DECLARE_METATYPE(QList<T_Drift>)
