#include "apideviceid.h"

#include "hoidev/hoidevmgr.h"

QString ApiDeviceId::Of(const CHOIDev& dev)
{
    const QString& strHost = dev.GetHostName();
    return strHost.endsWith(":1") ? strHost.left(strHost.size() - 2) : strHost;
}

CHOIDev* ApiDeviceId::Find(const CHOIDevMgr& devMgr, const QString& strKey)
{
    if (strKey.isEmpty())
        return nullptr;
    CHOIDev* pByAlias = nullptr;
    for (int i = 0; i < devMgr.DevCount(); ++i) {
        CHOIDev* pDev = devMgr.DevAt(i);
        if (Of(*pDev) == strKey || pDev->GetHostName() == strKey)
            return pDev;
        if (!pByAlias && pDev->GetAlias() == strKey)
            pByAlias = pDev;
    }
    return pByAlias;
}
