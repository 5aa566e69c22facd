#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

class CActiveScenes;
class CHOIScene;

// A copy of what the control API tells about a scene. Taking it on the event-loop thread is cheap (the
// texts are shared, not copied); turning it into JSON, the costly part, is left to the server thread, so
// that a client asking for a big grid over and over costs the loop next to nothing. Equal snapshots give
// equal JSON, which lets the server keep the last answer.
struct T_ApiSceneSnapshot
{
    struct T_DevRef
    {
        QString strId;
        QString strName;
        QString strHostName;
        bool operator==(const T_DevRef& other) const
        {
            return strId == other.strId && strName == other.strName && strHostName == other.strHostName;
        }
    };
    struct T_Cell
    {
        int nRow = 0;
        int nCol = 0;
        bool bHasRx = false;
        T_DevRef rx;
        QVector<T_DevRef> vecTx;
        bool bInWall = false;
        QString strWall;
        bool operator==(const T_Cell& other) const;
    };
    struct T_Wall
    {
        QString strName;
        QString strMode;
        int nRow = 0, nCol = 0, nRows = 0, nCols = 0;
        int nOw = 0, nOh = 0, nVw = 0, nVh = 0;
        bool bOsd = false;
        bool operator==(const T_Wall& other) const;
    };

    static T_ApiSceneSnapshot Of(const CHOIScene& scene, const CActiveScenes& active);
    QJsonObject ToJson() const;
    bool operator==(const T_ApiSceneSnapshot& other) const;

    QString strName;
    int nRows = 0;
    int nCols = 0;
    int nStatus = 0;
    bool bAutoApply = false;
    bool bBusy = false;
    bool bActive = false;
    // The cells that hold a device, row by row.
    QVector<T_Cell> vecCells;
    QVector<T_Wall> vecWalls;
};
