// The product catalogue (config.xml) as any file may hold it, and every question the program asks of
// its entries.
#include "fuzzenv.h"

#include "hoiprod/prodcatalogue.h"

#include <QBuffer>

namespace {
// Both loops in AskEverything walk this list, so a capability missing here is never put to the
// catalogue.
constexpr CProdCatalogue::E_Capability kCapabilities[] = {CProdCatalogue::E_CAP_IR,
                                                          CProdCatalogue::E_CAP_RS232,
                                                          CProdCatalogue::E_CAP_CEC,
                                                          CProdCatalogue::E_CAP_RX_MONITOR,
                                                          CProdCatalogue::E_CAP_TX_EDID_RESET,
                                                          CProdCatalogue::E_CAP_VW_ADVANCE,
                                                          CProdCatalogue::E_CAP_VIDEO_SETTING,
                                                          CProdCatalogue::E_CAP_AUDIO_SETTING,
                                                          CProdCatalogue::E_CAP_VIDEO_WALL,
                                                          CProdCatalogue::E_CAP_MULTI_HOST,
                                                          CProdCatalogue::E_CAP_OSD};

// The answers are dropped: a run shows only that no question crashes or hangs on the entries just
// loaded.
void AskEverything(const CProdCatalogue& catalogue)
{
    const QList<T_ProdIdInfo*>& listProducts = catalogue.Products();
    for (const T_ProdIdInfo* pInfo : listProducts) {
        // Builds a host name from the entry's own id, so an id of ZTX100 gives ZTX100-0a1b2c and
        // an empty one gives -0a1b2c.
        const QString strHost = pInfo->id + "-0a1b2c";
        catalogue.FindByHostName(strHost);
        catalogue.FindById(pInfo->id);
        catalogue.DisplayHostName(strHost + ":2");
        catalogue.WithDisplayNames("Device " + strHost + " and " + pInfo->name);
        pInfo->HasAudioPorts();
        for (CProdCatalogue::E_Capability eCap : kCapabilities)
            catalogue.Has(pInfo, eCap);
        // Starts from the first entry again, so both orders of a pair and an entry with itself are
        // asked: 3 entries make 9 pairs.
        for (const T_ProdIdInfo* pOther : listProducts) {
            CProdCatalogue::CanLink(pInfo, pOther);
            CProdCatalogue::CanMakeVideoWall(pInfo, pOther);
        }
    }
    // Stands outside the entry loop, so an empty catalogue is asked too.
    for (CProdCatalogue::E_Capability eCap : kCapabilities)
        catalogue.AnyHas(eCap);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    QByteArray content(reinterpret_cast<const char*>(pData), int(nSize));
    // QBuffer reads from content without owning it, so content must be declared first and outlive
    // it.
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    // A new catalogue for each input keeps entries of earlier inputs out of the result.
    CProdCatalogue catalogue;
    catalogue.Load(&buffer);
    AskEverything(catalogue);
    return 0;
}
