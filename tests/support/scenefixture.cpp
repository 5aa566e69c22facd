#include "scenefixture.h"

#include "hoidev/hoiscene.h"

CHOIDev* CSceneFixture::Dev(const QString& strHostName)
{
    if (strHostName.isEmpty())
        return nullptr;
    CHOIDev*& pDev = m_mapDevs[strHostName];
    if (!pDev)
        pDev = MakeDev(strHostName, &m_devices);
    return pDev;
}

CHOIScene* CSceneFixture::MakeScene(const QString& strGrid, const QString& strWalls)
{
    CHOIScene* pScene = Mgr().AddScene(QString("scene %1").arg(++m_nScenes));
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
