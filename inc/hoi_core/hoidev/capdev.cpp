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

bool CDeviceCaps::Has(const CHOIDev* pDev, CProdCatalogue::E_Capability eCap) const
{
    return m_caps.Has(CapDevOf(pDev), eCap);
}

bool CDeviceCaps::IsIrEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_IR);
}

bool CDeviceCaps::IsRs232Enable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_RS232);
}

bool CDeviceCaps::IsCecEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_CEC);
}

bool CDeviceCaps::IsRxMonitorEnable(const CHOIDev* pDev) const
{
    return m_caps.RxHas(CapDevOf(pDev), CProdCatalogue::E_CAP_RX_MONITOR);
}

bool CDeviceCaps::IsTxEdidResetEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_TX_EDID_RESET);
}

bool CDeviceCaps::IsVwAdvanceEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_VW_ADVANCE);
}

bool CDeviceCaps::IsVideoSettingEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_VIDEO_SETTING);
}

bool CDeviceCaps::IsAudioSettingEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_AUDIO_SETTING);
}

bool CDeviceCaps::IsVideoWallEnable(const CHOIDev* pDev) const
{
    return m_caps.IsVideoWallEnable(CapDevOf(pDev));
}

bool CDeviceCaps::IsMultiHostEnable(const CHOIDev* pDev) const
{
    return Has(pDev, CProdCatalogue::E_CAP_MULTI_HOST);
}

bool CDeviceCaps::IsOsdEnable(const CHOIDev* pDev) const
{
    return m_caps.RxHas(CapDevOf(pDev), CProdCatalogue::E_CAP_OSD);
}

bool CDeviceCaps::CanLink(const CHOIDev* pDevA, const CHOIDev* pDevB) const
{
    return m_caps.CanLink(CapDevOf(pDevA), CapDevOf(pDevB));
}

bool CDeviceCaps::CanMakeVideoWall(const CHOIDev* pDevA, const CHOIDev* pDevB) const
{
    return m_caps.CanMakeVideoWall(CapDevOf(pDevA), CapDevOf(pDevB));
}

bool CDeviceCaps::IsMultiChannelEnable(const QList<CHOIDev*>& listTx, const CHOIDev* pRx) const
{
    return m_caps.IsMultiChannelEnable(CapDevsOf(listTx), CapDevOf(pRx));
}
