#pragma once

#include "hoiprod/devcapabilities.h"

#include <QList>

class CHOIDev;

// A device as the catalogue's capability questions see it (its host name and its side); none for no
// device, which asks about the installation as a whole.
CDevCapabilities::Dev CapDevOf(const CHOIDev* pDev);
QList<CDevCapabilities::T_Dev> CapDevsOf(const QList<CHOIDev*>& listDevs);

// The catalogue's capability questions asked of devices, for the window and the control API: with a
// device, whether that device has the capability; with null, whether any device of the installation
// could have it. Pair questions take a TX and an RX in either order.
class CDeviceCaps
{
public:
    explicit CDeviceCaps(const CDevCapabilities& caps) : m_caps(caps) {}

    bool IsIrEnable(const CHOIDev* pDev) const;
    bool IsRs232Enable(const CHOIDev* pDev) const;
    bool IsCecEnable(const CHOIDev* pDev) const;
    bool IsRxMonitorEnable(const CHOIDev* pDev) const;
    bool IsTxEdidResetEnable(const CHOIDev* pDev) const;
    bool IsVwAdvanceEnable(const CHOIDev* pDev) const;
    bool IsVideoSettingEnable(const CHOIDev* pDev) const;
    bool IsAudioSettingEnable(const CHOIDev* pDev) const;
    bool IsVideoWallEnable(const CHOIDev* pDev) const;
    bool IsMultiHostEnable(const CHOIDev* pDev) const;
    bool IsOsdEnable(const CHOIDev* pDev) const;
    bool CanLink(const CHOIDev* pDevA, const CHOIDev* pDevB) const;
    bool CanMakeVideoWall(const CHOIDev* pDevA, const CHOIDev* pDevB) const;
    // Whether the RX can show all of the TX devices at once.
    bool IsMultiChannelEnable(const QList<CHOIDev*>& listTx, const CHOIDev* pRx) const;

private:
    bool Has(const CHOIDev* pDev, CProdCatalogue::E_Capability eCap) const;

    const CDevCapabilities& m_caps;
};
