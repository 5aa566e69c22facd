// The HDCP list (hdcp.xml) as any file may hold it, and the look-ups a search makes in it.
#include "fuzzenv.h"

#include "hoiprod/prodcatalogue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CProdCatalogue catalogue;
    catalogue.LoadHdcpList(
        HoiFuzz::WriteFile("hdcp.xml", QByteArray(reinterpret_cast<const char*>(pData), int(nSize))));
    const QMap<QString, bool>& mapHdcp = catalogue.HdcpMap();
    for (auto it = mapHdcp.cbegin(); it != mapHdcp.cend(); ++it) {
        bool bEnable = false;
        catalogue.FindHdcp(it.key(), &bEnable);
        catalogue.FindHdcp(it.key().toUpper(), &bEnable);
    }
    return 0;
}
