#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/drift.h"
#include "hoidev/scenerestoreinfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

class CHOIDev;
class CHOIScene;
class COperationLog;
class CRoutingModel;

// Finds out whether the devices still show what scenes say. A check reads back the scene parameters of
// every RX of the scenes, and of the sources of their walls (which report the walls), with the
// read-back's own commands, queue and time-outs and nothing written; what they report goes into the
// routing model, and every RX cell that the model then says does not show its TX, or whose RX could
// not be reached, is drift. Like a scene operation it only queues commands, and the devices' reports of
// their queues end it, with exactly one OnFinished.
class CSceneCheck : public QObject
{
    Q_OBJECT

public:
    CSceneCheck(COperationLog& log, CRoutingModel& routing, QObject* pParent = nullptr);

    // Starts a check of the scenes; false, with nothing started, while one runs or when they hold no RX.
    bool Start(const QList<CHOIScene*>& listScenes);
    bool IsRunning() const { return m_bRunning; }
    // The device has left the registry: the check no longer waits for it.
    void Forget(CHOIDev* pDev);
    // The drift of the last check that ended.
    const QList<T_Drift>& LastDrift() const { return m_listLast; }
    // Sends the partial link update to the cells of the drifted devices, scene by scene, so that they
    // show their scene again; the number of scenes whose update started.
    static int Reapply(const QList<T_Drift>& listDrift);

signals:
    void OnProgress(int nPercent);
    void OnFinished(const QList<T_Drift>& listDrift);

private slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnDevReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue,
                            E_CommResult eResult);

private:
    static QList<CHOIDev*> DevicesOf(const QList<CHOIScene*>& listScenes);
    void Read(CHOIDev* pDev);
    void Settle(CHOIDev* pDev, bool bReached);
    void FinishIfDone();
    void Finish();
    QList<T_Drift> Compare() const;
    void LogResult(const QList<T_Drift>& listDrift);

    COperationLog& m_log;
    CRoutingModel& m_routing;
    bool m_bRunning = false;
    QList<QPointer<CHOIScene>> m_listScenes;
    // The devices read, with the scene parameters they reported.
    QMap<CHOIDev*, T_SceneRestoreInfo> m_mapInfos;
    QSet<CHOIDev*> m_setPending;
    QSet<CHOIDev*> m_setFailed;
    QList<T_Drift> m_listLast;
};
