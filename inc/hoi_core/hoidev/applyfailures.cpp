#include "hoidev/applyfailures.h"

#include "hoidev/hoidev.h"

void CApplyFailures::Add(const CHOIDev& dev, E_CommResult eResult)
{
    m_listFailures.append({dev.GetName(), ReasonOf(dev, eResult)});
}

void CApplyFailures::AddUnreachable(const CHOIDev& dev)
{
    m_listFailures.append({dev.GetName(), E_AFR_OFFLINE});
}

// The channel reports a device that never answered, a refused login and an unknown command alike, as a
// plain failure; the device knows which it was.
E_ApplyFailReason CApplyFailures::ReasonOf(const CHOIDev& dev, E_CommResult eResult)
{
    switch (dev.GetFailCause()) {
    case CHOIDev::E_FC_NOT_CONNECTED:
        return E_AFR_OFFLINE;
    case CHOIDev::E_FC_LOGIN_REFUSED:
        return E_AFR_LOGIN_REFUSED;
    case CHOIDev::E_FC_UNKNOWN_COMMAND:
        return E_AFR_UNKNOWN_COMMAND;
    case CHOIDev::E_FC_NONE:
        break;
    }
    switch (eResult) {
    case E_CR_CONNECT_TIMEOUT:
        return E_AFR_OFFLINE;
    case E_CR_TIMEOUT:
        return E_AFR_TIMEOUT;
    case E_CR_SUCCEED:
    case E_CR_FAILED:
        break;
    }
    return E_AFR_CONNECTION_LOST;
}
