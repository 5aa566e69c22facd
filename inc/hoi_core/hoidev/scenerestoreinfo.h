#pragma once

#include "hoidev/hoivideowall.h"
#include "hoidev/vwdevsetup.h"

#include <QString>

// The scene parameters one device reported during a search's update, collected to rebuild scenes.
struct T_SceneRestoreInfo
{
    quint8 nRow = 0;
    quint8 nCol = 0;
    quint8 nRowCount = 0;
    quint8 nColCount = 0;
    // The video wall this device was given by the last apply.
    int nVwMode = 0;
    int nVwRow = 0;
    int nVwCol = 0;
    int nVwRowCount = 0;
    int nVwColCount = 0;
    int nVwOw = 0;
    int nVwOh = 0;
    int nVwVw = 0;
    int nVwVh = 0;
    bool bVwEnabled = false;
    QString strVwName;
    // The device's fine adjustment inside its wall.
    int nHShift = 0;
    int nVShift = 0;
    int nHScale = 0;
    int nVScale = 0;
    int nDelayKick = 0;

    // The wall this record describes, and the device's adjustment in it.
    CHOIVideoWall Wall() const;
    T_VwDevSetup Setup() const;

    // Stores a reported parameter in its field; false for names that are not scene parameters.
    bool Store(const QByteArray& name, const QByteArray& value);
};
