#include "devcapabilities.h"

#include <algorithm>
#include <utility>

const T_ProdIdInfo* CDevCapabilities::EntryOf(const T_Dev& dev) const
{
    return m_catalogue.FindByHostName(dev.strHostName);
}

const T_ProdIdInfo* CDevCapabilities::ProductOf(const Dev& dev) const
{
    const T_ProdIdInfo* pInfo = dev ? EntryOf(*dev) : nullptr;
    return pInfo ? pInfo : m_catalogue.DefaultProduct();
}

bool CDevCapabilities::Has(const Dev& dev, CProdCatalogue::E_Capability eCap) const
{
    return dev ? m_catalogue.Has(EntryOf(*dev), eCap) : m_catalogue.AnyHas(eCap);
}

bool CDevCapabilities::RxHas(const Dev& dev, CProdCatalogue::E_Capability eCap) const
{
    return (!dev || dev->eSide == E_SIDE_RX) && Has(dev, eCap);
}

bool CDevCapabilities::IsVideoWallEnable(const Dev& dev) const
{
    if (!dev)
        return m_catalogue.AnyHas(CProdCatalogue::E_CAP_VIDEO_WALL);
    const T_ProdIdInfo* pInfo = EntryOf(*dev);
    const E_Side eEntrySide = pInfo && CProdCatalogue::IsTxEntry(*pInfo) ? E_SIDE_TX : E_SIDE_RX;
    return pInfo && eEntrySide == dev->eSide && m_catalogue.Has(pInfo, CProdCatalogue::E_CAP_VIDEO_WALL);
}

// The entries of a TX and an RX, sorted into TX and RX; false for any other pair.
bool CDevCapabilities::GetTxRxEntries(const Dev& devA, const Dev& devB, const T_ProdIdInfo*& pTxInfo,
                                      const T_ProdIdInfo*& pRxInfo) const
{
    if (!devA || !devB)
        return false;
    const T_Dev* pTx = &*devA;
    const T_Dev* pRx = &*devB;
    if (pTx->eSide == E_SIDE_RX)
        std::swap(pTx, pRx);
    if (pTx->eSide != E_SIDE_TX || pRx->eSide != E_SIDE_RX)
        return false;
    pTxInfo = EntryOf(*pTx);
    pRxInfo = EntryOf(*pRx);
    return pTxInfo && pRxInfo;
}

bool CDevCapabilities::CanLink(const Dev& devA, const Dev& devB) const
{
    const T_ProdIdInfo* pTxInfo = nullptr;
    const T_ProdIdInfo* pRxInfo = nullptr;
    return GetTxRxEntries(devA, devB, pTxInfo, pRxInfo) && CProdCatalogue::CanLink(pTxInfo, pRxInfo);
}

bool CDevCapabilities::CanMakeVideoWall(const Dev& devA, const Dev& devB) const
{
    const T_ProdIdInfo* pTxInfo = nullptr;
    const T_ProdIdInfo* pRxInfo = nullptr;
    return GetTxRxEntries(devA, devB, pTxInfo, pRxInfo) && CProdCatalogue::CanMakeVideoWall(pTxInfo, pRxInfo);
}

bool CDevCapabilities::IsMultiChannelEnable(const QList<T_Dev>& listTx, const Dev& rx) const
{
    if (listTx.isEmpty() || !rx)
        return false;
    const T_ProdIdInfo* pRxInfo = EntryOf(*rx);
    if (!m_catalogue.Has(pRxInfo, CProdCatalogue::E_CAP_RX_MONITOR))
        return false;
    return std::all_of(listTx.cbegin(), listTx.cend(), [this, pRxInfo](const T_Dev& tx) {
        return CProdCatalogue::CanLink(EntryOf(tx), pRxInfo);
    });
}
