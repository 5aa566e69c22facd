#pragma once

#include "hoicomm/commdefs.h"

#include <QList>
#include <QString>

class CHOIDev;

// Why a device failed a scene's operation, in the words an operator acts on.
enum E_ApplyFailReason
{
    E_AFR_TIMEOUT,         // the device stopped answering
    E_AFR_LOGIN_REFUSED,   // the shell refused the console's login
    E_AFR_UNKNOWN_COMMAND, // the firmware lacks a command the operation needs
    E_AFR_OFFLINE,         // no connection could be made
    E_AFR_CONNECTION_LOST, // the connection broke while commands ran
};

struct T_ApplyFailure
{
    // The display name when the device failed: the device itself may be gone by the time it is shown.
    QString strDevName;
    E_ApplyFailReason eReason = E_AFR_TIMEOUT;
};

// The devices that failed the running or last operation of a scene, in the order they failed.
class CApplyFailures
{
public:
    void Clear() { m_listFailures.clear(); }
    // A device whose operation ended with eResult (anything but success).
    void Add(const CHOIDev& dev, E_CommResult eResult);
    // A device no connect attempt could even be made to.
    void AddUnreachable(const CHOIDev& dev);
    const QList<T_ApplyFailure>& List() const { return m_listFailures; }

    static E_ApplyFailReason ReasonOf(const CHOIDev& dev, E_CommResult eResult);

private:
    QList<T_ApplyFailure> m_listFailures;
};
