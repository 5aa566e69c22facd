#include "scenebuilder.h"

#include "consolefixture.h"
#include "hoidev/hoiscene.h"
#include "scenetext.h"

CHOIScene* BuildScene(CConsoleFixture& fixture, const QString& strName, const QString& strGrid,
                      const QString& strWalls, const QStringList& listWallNames,
                      const QMap<QString, QString>& mapAddresses)
{
    CHOIScene* pScene = fixture.Mgr().AddScene(strName);
    auto devOf = [&fixture, &mapAddresses](const QString& strHost) {
        CHOIDev* pDev = fixture.Mgr().FindDevByHostName(strHost);
        return pDev ? pDev : fixture.AddDev(strHost, mapAddresses.value(strHost));
    };
    if (!pScene || !HoiTest::FillScene(*pScene, strGrid, devOf) || !HoiTest::AddSceneWalls(*pScene, strWalls))
        return nullptr;
    const QList<CHOIVideoWall*>& listWalls = pScene->GetVideoWalls();
    for (int i = 0; i < listWalls.size() && i < listWallNames.size(); ++i)
        listWalls.at(i)->m_strName = listWallNames.at(i);
    return pScene;
}
