#pragma once

#include <QMetaType>

// Outcome of a device channel's work. Any value other than E_CR_SUCCEED is a failure.
enum E_CommResult {
    E_CR_SUCCEED = 0,
    E_CR_FAILED = 1,
    E_CR_CONNECT_TIMEOUT = 3,
    E_CR_TIMEOUT = 4,
};

// Which channel of a device a completion report belongs to.
enum E_ControlObject {
    E_CO_COMMAND = 0,
    E_CO_IR = 1,
};

Q_DECLARE_METATYPE(E_CommResult)
Q_DECLARE_METATYPE(E_ControlObject)

// Both enumerations travel in queued connections and signal spies, which need them registered by name.
inline void RegisterCommMetaTypes()
{
    qRegisterMetaType<E_CommResult>("E_CommResult");
    qRegisterMetaType<E_ControlObject>("E_ControlObject");
}
