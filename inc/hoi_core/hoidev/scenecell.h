#pragma once

#include <QList>

class CHOIDev;
class CHOIVideoWall;

// One grid position of a scene. The scene owns the record; the devices and the wall are only pointed to.
struct T_SceneCell
{
    // At most 16 TX devices; the first is the cell's TX, more than one means the RX shows several sources.
    QList<CHOIDev*> listTx;
    CHOIDev* pRx = nullptr;
    CHOIVideoWall* pVideoWall = nullptr;
};
