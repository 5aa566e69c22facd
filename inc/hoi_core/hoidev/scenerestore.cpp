#include "scenerestore.h"

#include "hoidev/devorder.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoiscene.h"
#include "hoidev/operationlog.h"
#include "hoidev/txref.h"

#include <utility>

CSceneRestore::CSceneRestore(COperationLog& log, const QList<CHOIDev*>& listDevs, SceneFn fnFindScene,
                             SceneFn fnAddScene, QObject* pParent)
    : QObject(pParent), m_log(log), m_listDevs(listDevs), m_fnFindScene(std::move(fnFindScene)),
      m_fnAddScene(std::move(fnAddScene))
{
}

void CSceneRestore::Restore(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos)
{
    m_log.Write("Start restoring scene...");
    QMap<QString, QList<CHOIDev*>> mapGroups;
    for (CHOIDev* pDev : SortedDevs(mapInfos.keys())) {
        if (pDev->GetType() == CHOIDev::E_DT_RX && !pDev->GetScene().isEmpty())
            mapGroups[pDev->GetScene()].append(pDev);
    }
    const CTxFinder txFinder(m_listDevs);
    bool bChanged = false;
    for (auto it = mapGroups.cbegin(); it != mapGroups.cend(); ++it)
        bChanged = RestoreSceneOf(it.key(), it.value(), mapInfos, txFinder) || bChanged;
    if (bChanged)
        emit OnRestoreScene();
    m_log.Write("The scene is restored.");
}

bool CSceneRestore::RestoreSceneOf(const QString& strName, const QList<CHOIDev*>& listRx,
                                   const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos,
                                   const CTxFinder& txFinder)
{
    int nRows = 0;
    int nCols = 0;
    for (CHOIDev* pRx : listRx) {
        nRows = qMax(nRows, int(mapInfos.value(pRx).nRowCount));
        nCols = qMax(nCols, int(mapInfos.value(pRx).nColCount));
    }
    if (nRows == 0 || nCols == 0)
        return false;
    CHOIScene* pScene = EmptySceneNamed(strName);
    pScene->SetSize(nRows, nCols);
    QList<CHOIDev*> listHandledTx;
    for (CHOIDev* pRx : listRx) {
        const T_SceneRestoreInfo info = mapInfos.value(pRx);
        if (!pScene->RestoreCell(info.nRow, info.nCol, {}, pRx))
            continue;
        // Edits of the scene never move its cells, so the reference stays good.
        const T_SceneCell& cell = pScene->GetCell(info.nRow, info.nCol);
        pScene->SetDevSetup(pRx, info.Setup());
        for (const T_TxRef& ref : TxRefsOf(pRx)) {
            CHOIDev* pTx = txFinder.Find(ref);
            if (!pTx)
                continue;
            // The wall first: making it rewrites the TX lists of its cells, this one's included.
            if (!listHandledTx.contains(pTx)) {
                listHandledTx.append(pTx);
                const auto itTx = mapInfos.constFind(pTx);
                if (itTx != mapInfos.cend() && itTx->bVwEnabled)
                    pScene->CombineCells(itTx->Wall());
            }
            if (!cell.listTx.contains(pTx))
                pScene->RestoreCell(info.nRow, info.nCol, cell.listTx + QList<CHOIDev*>{pTx}, pRx);
        }
    }
    pScene->SetStatus(E_SS_UPDATED);
    return true;
}

// The scene of the name, emptied, or a new one.
CHOIScene* CSceneRestore::EmptySceneNamed(const QString& strName)
{
    CHOIScene* pScene = m_fnFindScene(strName);
    if (pScene) {
        pScene->SetSize(0, 0);
        m_log.Write(QString("Update scene '%1'.").arg(strName));
        return pScene;
    }
    pScene = m_fnAddScene(strName);
    m_log.Write(QString("Create new scene '%1'.").arg(strName));
    return pScene;
}
