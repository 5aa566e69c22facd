#pragma once

#include "hoiprod/prodcatalogue.h"

#include <QList>
#include <QString>

#include <optional>

// The capability questions about the devices of an installation, answered from the catalogue alone. A
// device is named by its host name and the side of a link it is on, so that the editing rules of scenes,
// the apply and the window can ask them without a device registry.
class CDevCapabilities
{
public:
    enum E_Side
    {
        // A device of no known type: it can be on neither end of a link.
        E_SIDE_NONE,
        E_SIDE_TX,
        E_SIDE_RX
    };

    struct T_Dev
    {
        QString strHostName;
        E_Side eSide = E_SIDE_NONE;
    };
    // No device: the question is whether any device of the installation could have the capability.
    using Dev = std::optional<T_Dev>;

    explicit CDevCapabilities(const CProdCatalogue& catalogue) : m_catalogue(catalogue) {}

    // The catalogue entry of the device, or a default entry; never null.
    const T_ProdIdInfo* ProductOf(const Dev& dev) const;
    // Whether the device's entry has the capability; a device without an entry has none.
    bool Has(const Dev& dev, CProdCatalogue::E_Capability eCap) const;
    // The same for the capabilities of the screen side, which only an RX can have.
    bool RxHas(const Dev& dev, CProdCatalogue::E_Capability eCap) const;
    // A video wall member is also on the side its entry is for.
    bool IsVideoWallEnable(const Dev& dev) const;
    // Pair questions take a TX and an RX in either order; any other pair can do nothing together.
    bool CanLink(const Dev& devA, const Dev& devB) const;
    bool CanMakeVideoWall(const Dev& devA, const Dev& devB) const;
    // Whether the RX can show all of the TX devices at once.
    bool IsMultiChannelEnable(const QList<T_Dev>& listTx, const Dev& rx) const;

private:
    const T_ProdIdInfo* EntryOf(const T_Dev& dev) const;
    bool GetTxRxEntries(const Dev& devA, const Dev& devB, const T_ProdIdInfo*& pTxInfo,
                        const T_ProdIdInfo*& pRxInfo) const;

    const CProdCatalogue& m_catalogue;
};
