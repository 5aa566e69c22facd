#include "scenecheck.h"

#include "hoidev/activescenes.h"
#include "hoidev/connectpacer.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoiscene.h"
#include "hoidev/operationlog.h"
#include "hoidev/routingmodel.h"

#include <QMetaObject>
#include <QPair>

CSceneCheck::CSceneCheck(COperationLog& log, CRoutingModel& routing, QObject* pParent)
    : QObject(pParent), m_log(log), m_routing(routing)
{
    qRegisterMetaType<QList<T_Drift>>();
}

bool CSceneCheck::Start(const QList<CHOIScene*>& listScenes)
{
    const QList<CHOIDev*> listDevs = DevicesOf(listScenes);
    if (m_bRunning || listDevs.isEmpty())
        return false;
    m_bRunning = true;
    m_listScenes.clear();
    for (CHOIScene* pScene : listScenes)
        m_listScenes.append(pScene);
    m_mapInfos.clear();
    m_setFailed.clear();
    m_log.Write(listScenes.size() == 1 ? QString("Check scene '%1' ...").arg(listScenes.first()->GetName())
                                       : QString("Check %1 scenes ...").arg(listScenes.size()));
    emit OnProgress(0);
    const CConnectPacer::CBurst burst;
    for (CHOIDev* pDev : listDevs)
        Read(pDev);
    // A check whose devices all failed at once still ends after its start has returned.
    if (m_setPending.isEmpty())
        QMetaObject::invokeMethod(this, &CSceneCheck::Finish, Qt::QueuedConnection);
    return true;
}

// Every RX of a cell, and the source of each wall cell: a wall is what its source reports.
QList<CHOIDev*> CSceneCheck::DevicesOf(const QList<CHOIScene*>& listScenes)
{
    QList<CHOIDev*> listDevs;
    QSet<CHOIDev*> setSeen;
    const auto add = [&](CHOIDev* pDev) {
        if (pDev && !setSeen.contains(pDev)) {
            setSeen.insert(pDev);
            listDevs.append(pDev);
        }
    };
    for (const CHOIScene* pScene : listScenes) {
        for (const T_SceneCell& cell : pScene->GetCells()) {
            if (!cell.pRx)
                continue;
            add(cell.pRx);
            if (cell.pVideoWall)
                add(cell.listTx.value(0));
        }
    }
    return listDevs;
}

void CSceneCheck::Read(CHOIDev* pDev)
{
    m_mapInfos.insert(pDev, T_SceneRestoreInfo());
    if (!pDev->ReadSceneParams()) {
        m_setFailed.insert(pDev);
        return;
    }
    m_setPending.insert(pDev);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CSceneCheck::slotOnDevCmdCompleted, Qt::UniqueConnection);
    connect(pDev, &CHOIDev::OnReadParam, this, &CSceneCheck::slotOnDevReadParam, Qt::UniqueConnection);
}

void CSceneCheck::Forget(CHOIDev* pDev)
{
    if (!m_mapInfos.remove(pDev))
        return;
    m_setFailed.remove(pDev);
    if (m_setPending.contains(pDev))
        Settle(pDev, false);
}

void CSceneCheck::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj == E_CO_COMMAND && m_setPending.contains(pDev))
        Settle(pDev, eResult == E_CR_SUCCEED);
}

void CSceneCheck::slotOnDevReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue,
                                     E_CommResult eResult)
{
    const auto it = m_mapInfos.find(pDev);
    if (eResult == E_CR_SUCCEED && it != m_mapInfos.end() && m_setPending.contains(pDev))
        it->Store(strParamName, strParamValue);
}

void CSceneCheck::Settle(CHOIDev* pDev, bool bReached)
{
    m_setPending.remove(pDev);
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CSceneCheck::slotOnDevCmdCompleted);
    disconnect(pDev, &CHOIDev::OnReadParam, this, &CSceneCheck::slotOnDevReadParam);
    if (!bReached && m_mapInfos.contains(pDev))
        m_setFailed.insert(pDev);
    if (!m_mapInfos.isEmpty())
        emit OnProgress(int((m_mapInfos.size() - m_setPending.size()) * 100 / m_mapInfos.size()));
    FinishIfDone();
}

void CSceneCheck::FinishIfDone()
{
    if (m_bRunning && m_setPending.isEmpty())
        Finish();
}

void CSceneCheck::Finish()
{
    if (!m_bRunning)
        return;
    m_routing.ReadBack(m_mapInfos, m_setFailed);
    m_listLast = Compare();
    m_bRunning = false;
    m_mapInfos.clear();
    m_setFailed.clear();
    LogResult(m_listLast);
    emit OnFinished(m_listLast);
}

QList<T_Drift> CSceneCheck::Compare() const
{
    QList<T_Drift> listDrift;
    for (const QPointer<CHOIScene>& pScene : m_listScenes) {
        if (!pScene)
            continue;
        for (int r = 0; r < pScene->GetRowCount(); ++r) {
            for (int c = 0; c < pScene->GetColCount(); ++c) {
                const T_SceneCell& cell = pScene->GetCell(r, c);
                if (!cell.pRx)
                    continue;
                const T_Route route = m_routing.Route(cell.pRx);
                const bool bUnreachable = m_setFailed.contains(cell.pRx);
                if (!bUnreachable && CActiveScenes::Shows(route, *pScene, cell, r, c))
                    continue;
                T_Drift drift;
                drift.pRx = cell.pRx;
                drift.pScene = pScene;
                drift.strScene = pScene->GetName();
                drift.nRow = r;
                drift.nCol = c;
                drift.pExpectedTx = cell.listTx.value(0);
                drift.strExpectedWall = cell.pVideoWall ? cell.pVideoWall->m_strName : QString();
                drift.bUnreachable = bUnreachable;
                drift.reported = route;
                listDrift.append(drift);
            }
        }
    }
    return listDrift;
}

void CSceneCheck::LogResult(const QList<T_Drift>& listDrift)
{
    int nUnreachable = 0;
    for (const T_Drift& drift : listDrift) {
        nUnreachable += drift.bUnreachable ? 1 : 0;
        m_log.Write(QString("Device('%1') in scene '%2' shows %3, the scene expects %4.")
                        .arg(drift.pRx ? drift.pRx->GetName() : QString(), drift.strScene,
                             drift.ReportedText(), drift.ExpectedText()));
    }
    if (listDrift.isEmpty())
        m_log.Write("The check is complete: every device shows its scene.");
    else
        m_log.Write(QString("The check is complete: %1 device(s) drifted, %2 of them unreachable.")
                        .arg(listDrift.size())
                        .arg(nUnreachable));
}

int CSceneCheck::Reapply(const QList<T_Drift>& listDrift)
{
    QList<CHOIScene*> listScenes;
    QMap<CHOIScene*, QList<QPair<int, int>>> mapCells;
    for (const T_Drift& drift : listDrift) {
        CHOIScene* pScene = drift.pScene;
        // A scene edited since keeps its cells' devices only where they still are.
        if (!pScene || !drift.pRx || !pScene->IsInGrid(drift.nRow, drift.nCol) ||
            pScene->GetCell(drift.nRow, drift.nCol).pRx != drift.pRx)
            continue;
        if (!mapCells.contains(pScene))
            listScenes.append(pScene);
        mapCells[pScene].append(qMakePair(drift.nRow, drift.nCol));
    }
    int nStarted = 0;
    for (CHOIScene* pScene : qAsConst(listScenes))
        nStarted += pScene->UpdateCellLink(mapCells.value(pScene)) ? 1 : 0;
    return nStarted;
}
