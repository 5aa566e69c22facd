// A device's read-back after a search, with the device's output as the network delivers it: the device
// object takes what its channel reads (its own fields, host name included), and however the output
// goes, the operation completes at most once. The project saved afterwards loads again.
#include "fakecomm.h"
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoidev/hoidevmgr.h"

#include <cstdlib>

using HoiTest::CFakeComm;

namespace {
const char* const kHostNames[] = {"ZTX100-0a1b2c", "ZTX400-0a1b3d:2", "ZRX200-0a1c01", "ZRX300-0a1c02",
                                  "ZRX150-0a1c03", "ZRX500-0a1c04",   "ZTX110-0a1b4e"};
constexpr int kHostNameCount = int(sizeof(kHostNames) / sizeof(kHostNames[0]));

// The channel of the device being read back; the device owns it.
CFakeComm* g_pComm = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    CHOIDevMgr mgr;
    if (!mgr.LoadProducts(HoiFuzz::DataFile("config.xml")))
        std::abort();
    mgr.DevFactory().Options().fnMakeChannel = [](const QString& strPrefix, const QString& strIfIndex,
                                                  CHOIDev* pDev) {
        g_pComm = new CFakeComm(strPrefix, strIfIndex, pDev);
        return g_pComm;
    };
    const QString strHostName = kHostNames[input.TakeByte() % kHostNameCount];
    CHOIDev* pDev = mgr.DevFactory().MakeDeviceByHostName(strHostName);
    pDev->SetIpAddr("10.0.0.2");
    mgr.AddImportedDevice(pDev);
    int nCompleted = 0;
    QObject::connect(pDev, &CHOIDev::OnCmdCompleted, [&nCompleted] { ++nCompleted; });
    if (!pDev->UpdateFromDev() || !g_pComm)
        std::abort();
    g_pComm->SetChallengeSeed(1);
    for (const QByteArray& chunk : input.TakeChunks()) {
        // A device that connects again after a failure is reached again.
        if (g_pComm->IsConnecting())
            g_pComm->Accept();
        if (!g_pComm->IsConnected())
            break;
        g_pComm->Feed(chunk);
        if (nCompleted > 1)
            std::abort();
    }
    g_pComm = nullptr;
    HoiFuzz::CheckSaveLoads(mgr);
    mgr.ClearAll();
    HoiFuzz::RunDeferredDeletes();
    return 0;
}
