#pragma once

#include <QMetaType>

// What happened to a device in the manager's registry.
enum E_DeviceNotify
{
    E_DN_ADDED = 1,
    E_DN_REMOVED = 2,
    E_DN_ONLINE_CHANGED = 3,
};

// Status of one scene.
enum E_SceneStatus
{
    E_SS_EDIT = 0,
    E_SS_UPDATED = 1,
    E_SS_APPLIED = 2,
    E_SS_FAILED = 3,
};

// Who started a scene's full apply; the numbers are those the scene's Apply(int) takes.
enum class E_ApplyMode
{
    E_AM_NONE = 0,
    E_AM_BY_HAND = 1,
    E_AM_BY_SCHEDULE = 2,
};

// Kind of a progress report; every value but E_PN_IDLE means an operation is running.
enum E_ProgressNotify
{
    E_PN_IDLE = 0,
    E_PN_DEVICE = 1,
    E_PN_SCENE = 3,
};

Q_DECLARE_METATYPE(E_DeviceNotify)
Q_DECLARE_METATYPE(E_SceneStatus)
Q_DECLARE_METATYPE(E_ProgressNotify)
