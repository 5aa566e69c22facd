#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/applyfailures.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/hoiscene.h"
#include "hoidev/route.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>

class CHOIDev;
class CDevCapabilities;

// Turns a scene into device settings. Every operation only queues commands on the devices' channels and
// registers the devices as pending; the devices' reports of their command queues end it with a log line
// and a status, and tell for each RX the route it shows now. Reads the scene as it is while commands are
// queued and never changes it; the scene owns its apply and relays the signals.
class CSceneApply : public QObject
{
    Q_OBJECT

public:
    explicit CSceneApply(const CHOIScene& scene);

    E_SceneStatus GetStatus() const { return m_eStatus; }
    void SetStatus(E_SceneStatus eStatus) { m_eStatus = eStatus; }
    // Busy while an operation waits for devices to finish their command queues. Starting an operation
    // discards the pending set of one still running.
    bool IsBusy() const { return !m_setPendingDevs.isEmpty(); }
    // Only the full apply sets it; none when no full apply runs.
    E_ApplyMode GetApplyMode() const { return m_eApplyMode; }
    // The devices that failed the running or last operation, with the reason of each.
    const QList<T_ApplyFailure>& GetFailures() const { return m_failures.List(); }
    // Registers a device whose command queue the running operation waits for.
    void AddPendingDev(CHOIDev* pDev);
    // The scene let go of the device: the running operation no longer waits for it.
    void ForgetDev(CHOIDev* pDev) { m_setPendingDevs.remove(pDev); }

    // Full apply, started by hand or by a schedule; true when commands were queued for at least one device.
    bool Apply(E_ApplyMode eMode);
    // Re-applies the links of the listed cells (row, column).
    bool UpdateCellLink(const QList<QPair<int, int>>& listCells);
    bool UpdateCellLink(int nRow, int nCol);
    // Stops the links of the devices and clears their scene; false when none could be reached.
    bool StopLink(const QList<CHOIDev*>& listDevs);
    // Queues the stop-link commands of one device and registers it, without starting an operation.
    bool StopDevLink(CHOIDev* pDev, bool bClearScene);
    // Sends (without saving) the video wall fine adjustment of one device.
    bool ApplyVideoWallDevSetup(CHOIDev* pDev, CHOIScene::E_VwSetupItem eItem);
    // Takes the devices out of video wall mode; false when none could be reached.
    bool ApplyVideoWallTo1x1(const QList<CHOIDev*>& listDevs);
    // Gives up the running operation; the stored status stays.
    void AbortApply();

public slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);

signals:
    void OnStatusChange(E_SceneStatus eStatus);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);
    // An RX reported the end of its commands, failed or was given up: the route it was given, or an
    // unknown one.
    void OnRouteResult(CHOIDev* pRx, const T_Route& route);

private:
    void StartOperation();
    bool FailOperation();
    bool EndQueuing();
    void FinishOperation();
    void Log(const QString& strText) { emit OnProgressLog(strText); }
    bool Reach(CHOIDev* pDev);
    bool ConnectOrLog(CHOIDev* pDev);
    T_Route AppliedRoute(CHOIDev* pRx, CHOIDev* pTx, const CHOIVideoWall* pWall, bool bInScene = true) const;
    // The route an RX pending for the running operation shows once it reports success.
    void Plan(CHOIDev* pDev, const T_Route& route);
    // The routes of the devices still pending are lost.
    void LosePlans();
    bool CheckLinkIds(const QList<CHOIDev*>& listTx);
    void WriteSceneInfo(CHOIDev* pDev, bool bSave);
    void LeaveVideoWallMode(CHOIDev* pDev);
    void QueueAdjustment(CHOIDev* pDev, CHOIScene::E_VwSetupItem eItem);
    QString ViOfCell(const T_SceneCell& cell) const;
    bool ApplyTx(CHOIDev* pTx);
    bool ApplyRx(const T_SceneCell& cell, CHOIDev* pRx);
    bool ApplyCellLink(const T_SceneCell& cell);
    bool ApplyVideoWall(const CHOIVideoWall& wall);
    bool ApplyVideoWallRow(const CHOIVideoWall& wall, int r, int& nCount);
    bool ApplyVideoWallTx(const CHOIVideoWall& wall, CHOIDev* pTx, int r);
    bool ApplyVideoWallRx(const CHOIVideoWall& wall, CHOIDev* pTx, CHOIDev* pRx, int r, int c);
    void StopHalfFilledCell(const T_SceneCell& cell);

    const CHOIScene& m_scene;
    const CDevCapabilities& m_caps;
    E_SceneStatus m_eStatus = E_SS_EDIT;
    QSet<CHOIDev*> m_setPendingDevs;
    QMap<CHOIDev*, T_Route> m_mapPlans;
    int m_nTotal = 0;
    int m_nErrors = 0;
    CApplyFailures m_failures;
    E_ApplyMode m_eApplyMode = E_ApplyMode::E_AM_NONE;
};
