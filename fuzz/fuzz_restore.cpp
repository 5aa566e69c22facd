// Rebuilding scenes from the parameters devices report: any scene names, inputs, scene parameters and
// even host names, reported by RX and TX devices of the catalogue. The rebuilt scenes must hold together:
// every wall inside its grid, every cell pointing to the wall that covers it, and the project saved
// afterwards loads again.
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoicomm/devparams.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoidev/hoivideowall.h"

#include <QMetaObject>

#include <cstdlib>

namespace {
const char* const kModels[] = {"ZTX100-", "ZTX400-", "ZRX200-", "ZRX300-", "ZRX150-", "ZRX500-", "ZTX110-"};
// What the read-back of a search reads and the restore uses, the device's own fields among them.
constexpr E_DevParam kReportedParams[] = {E_DP_S_ROW,          E_DP_S_COL,
                                          E_DP_S_ROW_COUNT,    E_DP_S_COL_COUNT,
                                          E_DP_EN_VIDEO_WALL,  E_DP_S_VW_NAME,
                                          E_DP_S_VW_MODE,      E_DP_S_VW_POS_ROW,
                                          E_DP_S_VW_POS_COL,   E_DP_S_VW_ROW_COUNT,
                                          E_DP_S_VW_COL_COUNT, E_DP_VW_MONINFO_HA,
                                          E_DP_VW_MONINFO_HT,  E_DP_VW_MONINFO_VA,
                                          E_DP_VW_MONINFO_VT,  E_DP_VW_H_SHIFT,
                                          E_DP_VW_V_SHIFT,     E_DP_VW_H_SCALE,
                                          E_DP_VW_V_SCALE,     E_DP_VW_DELAY_KICK,
                                          E_DP_SCENE,          E_DP_VI,
                                          E_DP_CH_SELECT,      E_DP_NAME,
                                          E_DP_HOSTNAME,       E_DP_HOSTNAME_ID,
                                          E_DP_IPADDR,         E_DP_ETHADDR,
                                          E_DP_MULTICAST_IP};
constexpr int kModelCount = int(sizeof(kModels) / sizeof(kModels[0]));
constexpr int kReportedCount = int(sizeof(kReportedParams) / sizeof(kReportedParams[0]));

// A host name of a catalogue model most of the time, so that devices are TX and RX.
QString HostName(CFuzzInput& input)
{
    const quint8 nModel = input.TakeByte();
    const QString strRest = QString::fromLatin1(input.TakeField());
    return nModel < kModelCount * 32 ? kModels[nModel % kModelCount] + strRest : strRest;
}

QByteArray ParamName(CFuzzInput& input)
{
    const quint8 nWhich = input.TakeByte();
    return nWhich < kReportedCount * 8 ? QByteArray(DevParamName(kReportedParams[nWhich % kReportedCount]))
                                       : input.TakeField();
}

// A registered device, as a search finds them: a device of the catalogue, one of each host name; null
// when the registry could not hold it.
CHOIDev* AddDevice(CHOIDevMgr& mgr, const QString& strHostName)
{
    if (!mgr.FindProductByHostName(strHostName) || mgr.FindDevByHostName(strHostName))
        return nullptr;
    CHOIDev* pDev = mgr.DevFactory().MakeDeviceByHostName(strHostName);
    mgr.AddImportedDevice(pDev);
    return pDev;
}

// The device takes the report as its channel delivers it, and the search keeps the scene parameters.
void Report(CHOIDev& dev, T_SceneRestoreInfo& info, const QByteArray& name, const QByteArray& value)
{
    QMetaObject::invokeMethod(&dev, "slotOnReadParam", Qt::DirectConnection, Q_ARG(QByteArray, name),
                              Q_ARG(QByteArray, value), Q_ARG(E_CommResult, E_CR_SUCCEED));
    info.Store(name, value);
}

void CheckScene(const CHOIScene& scene)
{
    const QList<CHOIVideoWall*>& listWalls = scene.GetVideoWalls();
    for (const CHOIVideoWall* pWall : listWalls) {
        if (pWall->m_nRow < 0 || pWall->m_nCol < 0 || pWall->m_nRowCount < 1 || pWall->m_nColCount < 1 ||
            pWall->m_nRowCount > scene.GetRowCount() - pWall->m_nRow ||
            pWall->m_nColCount > scene.GetColCount() - pWall->m_nCol)
            std::abort();
    }
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            CHOIVideoWall* pCellWall = scene.GetCell(r, c).pVideoWall;
            if (pCellWall && (!listWalls.contains(pCellWall) || !pCellWall->Contains(r, c)))
                std::abort();
        }
    }
}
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
    QMap<CHOIDev*, T_SceneRestoreInfo> mapInfos;
    const int nDevices = input.TakeByte() % 16;
    for (int i = 0; i < nDevices; ++i) {
        CHOIDev* pDev = AddDevice(mgr, HostName(input));
        T_SceneRestoreInfo info;
        for (int n = input.TakeByte() % 24; n > 0; --n) {
            const QByteArray name = ParamName(input);
            const QByteArray value = input.TakeField();
            if (pDev)
                Report(*pDev, info, name, value);
        }
        if (pDev)
            mapInfos.insert(pDev, info);
    }
    // A second restore rebuilds the scenes the first made.
    for (int nPass = 0; nPass < 2; ++nPass) {
        mgr.RestoreScene(mapInfos);
        for (int i = 0; i < mgr.SceneCount(); ++i)
            CheckScene(*mgr.SceneAt(i));
    }
    HoiFuzz::CheckSaveLoads(mgr);
    mgr.ClearAll();
    HoiFuzz::RunDeferredDeletes();
    return 0;
}
