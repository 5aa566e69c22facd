#include "scenefixture.h"

#include "hoidev/hoiscene.h"
#include "testsupport.h"

namespace {
const char* const kCatalogue =
    "<hoiprod>"
    "<product id=\"TA\" name=\"TA\" type=\"tx\" video_wall=\"RA|RB|RN\" vw_multi_tx=\"true\"/>"
    "<product id=\"TB\" name=\"TB\" type=\"tx\" video_wall=\"RA\"/>"
    "<product id=\"TN\" name=\"TN\" type=\"tx\"/>"
    "<product id=\"RA\" name=\"RA\" type=\"rx\" tx=\"TA|TB|TN\" video_wall=\"TA|TB\""
    " rx_monitor=\"true\" vw_multi_tx=\"true\"/>"
    "<product id=\"RB\" name=\"RB\" type=\"rx\" tx=\"TA|TB\" video_wall=\"TA\""
    " osd_enable=\"false\" vw_advance=\"true\"/>"
    "<product id=\"RN\" name=\"RN\" type=\"rx\" tx=\"TA\"/>"
    "<product id=\"RM\" name=\"RM\" type=\"rx\" tx=\"TA\" rx_monitor=\"true\" video_wall=\"TB\"/>"
    "</hoiprod>";
} // namespace

CSceneFixture::CSceneFixture()
{
    m_bValid = m_dir.isValid() && m_mgr.LoadProducts(HoiTest::WriteTempFile(m_dir, "config.xml", kCatalogue));
}

CHOIDev* CSceneFixture::Dev(const QString& strHostName)
{
    if (strHostName.isEmpty())
        return nullptr;
    CHOIDev*& pDev = m_mapDevs[strHostName];
    if (!pDev) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        const T_ProdIdInfo* pInfo = m_mgr.FindProductByHostName(strHostName, &eType);
        pDev = new CHOIDev(&m_mgr, eType, pInfo ? pInfo->param_prefix : QString(), pInfo && pInfo->old_api,
                           CHOIDev::E_CT_TELNET, &m_devices);
        pDev->SetHostName(strHostName, true);
    }
    return pDev;
}

CHOIScene* CSceneFixture::MakeScene(const QString& strGrid, const QString& strWalls)
{
    CHOIScene* pScene = m_mgr.AddScene(QString("scene %1").arg(++m_nScenes));
    if (!pScene ||
        !HoiTest::FillScene(*pScene, strGrid, [this](const QString& strHost) { return Dev(strHost); }) ||
        !HoiTest::AddSceneWalls(*pScene, strWalls))
        return nullptr;
    return pScene;
}

QString CSceneFixture::WallInconsistency(const CHOIScene& scene)
{
    const QList<CHOIVideoWall*>& listWalls = scene.GetVideoWalls();
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            CHOIVideoWall* pCellWall = scene.GetCell(r, c).pVideoWall;
            for (CHOIVideoWall* pWall : listWalls) {
                const bool bInside = pWall->Contains(r, c);
                if (bInside != (pCellWall == pWall))
                    return QString("cell %1,%2 and wall %3").arg(r).arg(c).arg(listWalls.indexOf(pWall));
            }
            if (pCellWall && !listWalls.contains(pCellWall))
                return QString("cell %1,%2 points to an unlisted wall").arg(r).arg(c);
        }
    }
    for (CHOIVideoWall* pWall : listWalls) {
        if (pWall->m_nRowCount < 1 || pWall->m_nColCount < 1 ||
            pWall->m_nRow + pWall->m_nRowCount > scene.GetRowCount() ||
            pWall->m_nCol + pWall->m_nColCount > scene.GetColCount())
            return QString("wall %1 leaves the grid").arg(listWalls.indexOf(pWall));
    }
    return QString();
}
