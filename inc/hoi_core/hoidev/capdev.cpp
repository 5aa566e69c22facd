#include "capdev.h"

#include "hoidev/hoidev.h"

namespace {
CDevCapabilities::E_Side SideOf(CHOIDev::DevType eType)
{
    switch (eType) {
    case CHOIDev::E_DT_TX:
        return CDevCapabilities::E_SIDE_TX;
    case CHOIDev::E_DT_RX:
        return CDevCapabilities::E_SIDE_RX;
    default:
        return CDevCapabilities::E_SIDE_NONE;
    }
}
} // namespace

CDevCapabilities::Dev CapDevOf(const CHOIDev* pDev)
{
    if (!pDev)
        return std::nullopt;
    return CDevCapabilities::T_Dev{pDev->GetHostName(), SideOf(pDev->GetType())};
}

QList<CDevCapabilities::T_Dev> CapDevsOf(const QList<CHOIDev*>& listDevs)
{
    QList<CDevCapabilities::T_Dev> listCapDevs;
    listCapDevs.reserve(listDevs.size());
    for (const CHOIDev* pDev : listDevs)
        listCapDevs.append(*CapDevOf(pDev));
    return listCapDevs;
}
