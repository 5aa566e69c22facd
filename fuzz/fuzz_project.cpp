// Project files as any file may hold them, imported into a manager with the real catalogue: what the
// program then saves must load again as it was, also after the same file was imported a second time
// into the same manager (an import adds to the configuration).
#include "fuzzenv.h"

#include "hoidev/hoidevmgr.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const QString strInput =
        HoiFuzz::WriteFile("input.hoi", QByteArray(reinterpret_cast<const char*>(pData), int(nSize)));
    CHOIDevMgr mgr;
    if (!mgr.LoadProducts(HoiFuzz::DataFile("config.xml")))
        std::abort();
    if (mgr.ImportDevInfoFile(strInput)) {
        HoiFuzz::CheckSaveLoads(mgr);
        if (!mgr.ImportDevInfoFile(strInput))
            std::abort();
        HoiFuzz::CheckSaveLoads(mgr);
    }
    mgr.ClearAll();
    HoiFuzz::RunDeferredDeletes();
    return 0;
}
