// Rebuilding scenes from the parameters devices report: any host names, scene names, inputs and scene
// parameters, for RX and TX devices of the catalogue. The rebuilt scenes must hold together: every wall
// inside its grid, every cell pointing to the wall that covers it, and the project saved afterwards
// loads again.
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoicomm/devparams.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoidev/hoivideowall.h"

#include <cstdlib>

namespace {
const char* const kModels[] = {"ZTX100-", "ZTX400-", "ZRX200-", "ZRX300-", "ZRX150-", "ZRX500-", "ZTX110-"};
constexpr E_DevParam kSceneParams[] = {
    E_DP_S_ROW,          E_DP_S_COL,         E_DP_S_ROW_COUNT,   E_DP_S_COL_COUNT,   E_DP_EN_VIDEO_WALL,
    E_DP_S_VW_NAME,      E_DP_S_VW_MODE,     E_DP_S_VW_POS_ROW,  E_DP_S_VW_POS_COL,  E_DP_S_VW_ROW_COUNT,
    E_DP_S_VW_COL_COUNT, E_DP_VW_MONINFO_HA, E_DP_VW_MONINFO_HT, E_DP_VW_MONINFO_VA, E_DP_VW_MONINFO_VT,
    E_DP_VW_H_SHIFT,     E_DP_VW_V_SHIFT,    E_DP_VW_H_SCALE,    E_DP_VW_V_SCALE,    E_DP_VW_DELAY_KICK};
constexpr int kModelCount = int(sizeof(kModels) / sizeof(kModels[0]));
constexpr int kSceneParamCount = int(sizeof(kSceneParams) / sizeof(kSceneParams[0]));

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
    return nWhich < kSceneParamCount * 12 ? QByteArray(DevParamName(kSceneParams[nWhich % kSceneParamCount]))
                                          : input.TakeField();
}

// A registered device with what it reported of its scene and inputs; null when the registry could not
// hold it (as a search finds them: devices of the catalogue, one of each host name).
CHOIDev* AddDevice(CHOIDevMgr& mgr, CFuzzInput& input)
{
    const QString strHostName = HostName(input);
    const QString strScene = QString::fromUtf8(input.TakeField());
    const QString strVi = QString::fromUtf8(input.TakeField());
    const QString strChSelect = QString::fromUtf8(input.TakeField());
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = mgr.FindProductByHostName(strHostName, &eType);
    if (!pInfo || mgr.FindDevByHostName(strHostName))
        return nullptr;
    auto* pDev = new CHOIDev(&mgr, eType, pInfo->param_prefix, pInfo->old_api, CHOIDev::E_CT_TELNET);
    pDev->SetHostName(strHostName, true);
    pDev->SetScene(strScene);
    pDev->SetVi(strVi);
    pDev->SetChSelect(strChSelect);
    mgr.AddImportedDevice(pDev);
    return pDev;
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
        CHOIDev* pDev = AddDevice(mgr, input);
        T_SceneRestoreInfo info;
        for (int n = input.TakeByte() % 24; n > 0; --n) {
            const QByteArray name = ParamName(input);
            info.Store(name, input.TakeField());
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
