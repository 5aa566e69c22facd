#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/scenerestoreinfo.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class CDiscoveryRound;
class CHOIDev;
class CHOIDevMgr;
class QDeviceSearcher;

// One device search a user started: discovery, then the read-back of every device the answers claimed,
// then the scenes rebuilt from what the devices reported, if asked for. The new devices it found are its
// children until their read-back has ended with their identity verified, when they join the registry;
// one that fails before is dropped.
class CDevSearchSession : public QObject
{
    Q_OBJECT

public:
    enum E_State
    {
        E_DSS_DISCOVERING,
        // Reading back the devices discovery found.
        E_DSS_UPDATING,
        E_DSS_DONE
    };
    // Read-backs start a few at a time, as long as the event loop keeps up: at most this many in one
    // turn of the loop, and on a tick of this interval.
    static constexpr int kUpdateBatch = 8;
    // So many read-backs may always run at once, whatever else makes the loop's turns long: their own
    // share of a turn stays small, and the search goes on at a fair pace.
    static constexpr int kMinUpdateWindow = 64;
    static constexpr int kPaceTickMs = 2;
    // How long one turn of the event loop may take: the devices whose read-back runs all answer within
    // a turn, so that no more run at once than fit into it.
    static constexpr int kTurnBudgetMs = 10;

    CDevSearchSession(CHOIDevMgr& mgr, QDeviceSearcher& searcher, bool bRestoreScene, QObject* pParent);

    void Start();
    E_State GetState() const { return m_eState; }
    // The device has left the registry: the search is no longer about it.
    void Forget(CHOIDev* pDev);
    // The device failed its identity check: it leaves the search, and the search's own devices or (unless
    // the manager keeps it at its last good address) the registry.
    void DropUnverified(CHOIDev* pDev);

signals:
    void OnStarted();
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    // A device's read-back ended without its identity verified.
    void OnUnverified(CHOIDev* pDev, E_CommResult eResult);
    // Every device found finished its read-back: the scene parameters they reported, and those whose
    // read-back failed.
    void OnReadBack(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos, const QSet<CHOIDev*>& setFailed);
    // The search has ended; nDevFound devices finished their read-back.
    void OnFinished(int nDevFound);

private slots:
    void slotOnBroadcast(int nTotal, int nCurrent, QString strAddr);
    void slotOnDiscovered(QList<CHOIDev*> listClaimed);
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnDevReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue,
                            E_CommResult eResult);

private:
    bool Owns(const CHOIDev* pDev) const;
    void LeaveOutBeyondFileLimit(QList<CHOIDev*>& listClaimed);
    void Drop(CHOIDev* pDev);
    void slotOnPaceTick();
    void AdjustWindow(qint64 nTurnUs);
    void StartNextUpdates();
    void StartUpdate(CHOIDev* pDev);
    void StopUpdateSignals(CHOIDev* pDev);
    void EmitUpdateProgress();
    void CompleteUpdates();
    void Finish();

    CHOIDevMgr& m_mgr;
    CDiscoveryRound* m_pRound = nullptr;
    const bool m_bRestoreScene;
    E_State m_eState = E_DSS_DISCOVERING;
    // The devices discovery found, with the scene parameters their read-back reports.
    QMap<CHOIDev*, T_SceneRestoreInfo> m_mapFound;
    // Devices of the map whose read-back has not started yet, and those whose read-back runs.
    QList<CHOIDev*> m_listUpdateQueue;
    QSet<CHOIDev*> m_setInFlight;
    QSet<CHOIDev*> m_setReadFailed;
    // How many read-backs may run at once; it follows the length of the loop's turns.
    int m_nWindow = kMinUpdateWindow;
    QTimer m_paceTimer;
    QElapsedTimer m_sinceTick;
    qint64 m_nTickCpuUs = 0;
    int m_nUpdatedCount = 0;
};
