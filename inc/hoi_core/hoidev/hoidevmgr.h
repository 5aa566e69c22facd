#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/devfactory.h"
#include "hoidev/devindex.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/logratelimiter.h"
#include "hoidev/scenerestoreinfo.h"
#include "hoidev/schedule.h"
#include "hoiprod/prodcatalogue.h"
#include "hoiprod/prodidinfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class CDevSearchSession;
class CHOIScene;
class COnlineCheck;

class QDeviceSearcher;

// The one registry of devices, scenes and schedules, the owner of the product catalogue, and the
// coordinator of everything that happens to more than one device at a time: it starts searches (run by
// a CDevSearchSession each) and the periodic online check (COnlineCheck), and keeps the time-stamped
// operation log.
class CHOIDevMgr : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSearchRounds = 3;
    static constexpr int kFirstOnlineCheckMs = 1000;
    static constexpr int kOnlineCheckMs = 5000;

    explicit CHOIDevMgr(QObject* pParent = nullptr);
    ~CHOIDevMgr() override;

    // Starts the silent online check (first after 1000 ms, then every 5000 ms). It sends discovery
    // probes, so only a program that is meant to talk to the network starts it.
    void StartOnlineCheck();
    // Test seam: the online check's intervals.
    void SetOnlineCheckIntervalsMs(int nFirstMs, int nRepeatMs);
    QDeviceSearcher* GetSearcher() const { return m_pSearcher; }

    // Product catalogue and HDCP list. The overloads taking a path read that file instead of the one
    // beside the executable.
    bool LoadProducts();
    bool LoadProducts(const QString& strFile);
    bool LoadHdcpList();
    bool LoadHdcpList(const QString& strFile);
    T_ProdIdInfo* FindProductByHostName(const QString& strHostName, CHOIDev::DevType* pType = nullptr) const;
    T_ProdIdInfo* FindProductById(const QString& strId) const;
    const CProdCatalogue& Catalogue() const { return m_catalogue; }
    const QList<T_ProdIdInfo*>& GetProducts() const { return m_catalogue.Products(); }
    const QMap<QString, bool>& GetHdcpMap() const { return m_catalogue.HdcpMap(); }
    bool IsIrEnableGlobal() const { return m_catalogue.IsIrEnableGlobal(); }
    bool IsRs232EnableGlobal() const { return m_catalogue.IsRs232EnableGlobal(); }
    bool IsCecEnableGlobal() const { return m_catalogue.IsCecEnableGlobal(); }
    // The catalogue entry of the device, or a default entry; never null.
    const T_ProdIdInfo* GetDevProduct(const CHOIDev* pDev) const;
    // The host name with the product's display name in place of its id.
    QString GetDisplayHostName(const QString& strHostName) const;

    // Capability queries: with a device, whether that device has the capability; with null, whether
    // any device of the installation could have it.
    bool IsIrEnable(const CHOIDev* pDev) const;
    bool IsRs232Enable(const CHOIDev* pDev) const;
    bool IsCecEnable(const CHOIDev* pDev) const;
    bool IsRxMonitorEnable(const CHOIDev* pDev) const;
    bool IsTxEdidResetEnable(const CHOIDev* pDev) const;
    bool IsVwAdvanceEnable(const CHOIDev* pDev) const;
    bool IsVideoSettingEnable(const CHOIDev* pDev) const;
    bool IsAudioSettingEnable(const CHOIDev* pDev) const;

    // Devices. Every device of the manager is made by its factory; tests set the factory's options.
    CDevFactory& DevFactory() { return m_devFactory; }
    const CDevFactory& DevFactory() const { return m_devFactory; }
    bool StartSearch(bool bRestoreSceneAfterSearch);
    bool IsSearching() const;
    bool RemoveDevice(CHOIDev* pDev);
    // A device failed its identity check: it leaves the registry, unless the check failed at an address
    // discovery had only just moved it to; it then goes back to its last good address, offline. True
    // when the device was registered.
    bool RetireUnverified(CHOIDev* pDev);
    int DevCount() const { return m_listDevs.size(); }
    CHOIDev* DevAt(int nIndex) const { return m_listDevs.at(nIndex); }
    bool HasUnknownTypeDev() const;
    CHOIDev* FindDevByHostName(const QString& strHostName) const;
    CHOIDev* FindDevByIp(const QString& strIpAddr) const;
    CHOIDev* FindDevByHostNameId(const QString& strId) const;
    // Every listed device at the address, in list order.
    QVector<CHOIDev*> FindDevsByIp(const QString& strIpAddr) const;
    CHOIDev* FindTxByMulticastIp(const QString& strIp, CHOIDev* pExclude) const;
    void ConnectDevSignals(CHOIDev* pDev);
    // A device read from a project file joins the registry at once, without a search and unannounced.
    void AddImportedDevice(CHOIDev* pDev);
    // A device a search found and verified joins the registry, announced.
    void AddFoundDevice(CHOIDev* pDev);
    // A discovery ended: the listed devices it found are online, the others offline.
    void UpdateOnlineFlags(const QSet<CHOIDev*>& setFound);
    // The HDCP setting the HDCP list gives the device, unless it was written to it already.
    bool HdcpValue(const CHOIDev* pDev, bool* pEnable) const;

    // Rebuilds the scenes that the RX devices of the records report; a search with the restore flag calls
    // it once every device is updated.
    void RestoreScene(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos);

    // Project file. Export and save replace the file only once the new one is complete. An import adds
    // to the configuration; callers that clear it first ask CanImportProject before, so that a file that
    // cannot be read costs nothing. A file with an XML error anywhere is refused as a whole, with the
    // reason (line and column) in pStrError.
    void ClearAll();
    // Start-up load of the project file. One that exists but cannot be loaded is moved aside, so that
    // the save at exit cannot replace it; if even that fails, SaveProject writes nothing for the rest of
    // the run. False then, with a message for the user (what was wrong, where the file is now) in
    // pStrError.
    bool LoadProject(QString* pStrError = nullptr);
    bool SaveProject();
    bool ExportDevInfoFile(const QString& strPath);
    bool CanImportProject(const QString& strPath, QString* pStrError = nullptr) const;
    bool ImportDevInfoFile(const QString& strPath, QString* pStrError = nullptr);
    const QString& GetLastImportPath() const { return m_strLastImportPath; }

signals:
    void OnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);
    void OnSearchStart();
    void OnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);
    void OnDevNameChanged(CHOIDev* pCurDev);
    void OnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);
    // RestoreScene created or rebuilt at least one scene.
    void OnRestoreScene();

public:
    // Someone takes the lines of the operation log: a listener, or the debug output.
    bool IsLogWanted() const;

public slots:
    void EmitProgressLog(QString strLog);
    // A line that someone outside the console can make it write at will (a device's output, a client of
    // the control API): each source writes at most what the log limiter lets through, and the lines
    // held back are reported as one summary line of that source, which strSource begins.
    void EmitLimitedLog(const QString& strSource, const QString& strLog);

private slots:
    void slotOnDevSendData(CHOIDev* pDev, QByteArray strData, bool bSucceed);
    void slotOnDevRecvData(CHOIDev* pDev, QByteArray strData);
    void slotOnVertifyDevId(CHOIDev* pDev, bool bSucceed, E_CommResult eResult);
    void slotOnSearchFinished(int nDevFound);
    void slotOnLogSuppressed(const QString& strSource, int nCount);

private:
    bool DevProductHas(const CHOIDev* pDev, CProdCatalogue::E_Capability eCap) const;
    bool RxProductHas(const CHOIDev* pDev, CProdCatalogue::E_Capability eCap) const;
    void JoinRegistry(CHOIDev* pDev);
    void ForgetDevice(CHOIDev* pDev);
    void ReportIdentityFailureOutsideSearch();
    void FinishSearch(int nDevFound);
    bool RestoreSceneOf(const QString& strName, const QList<CHOIDev*>& listRx,
                        const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos);
    CHOIDev* FindTxOfRef(const QString& strId, int nIndex) const;
    void DeleteDevice(CHOIDev* pDev);
    void SetOnline(CHOIDev* pDev, bool bOnline);
    void QueueAbort(CHOIDev* pDev);
    void AbortQueuedConnections();

    CProdCatalogue m_catalogue;
    CDevFactory m_devFactory;
    // The search running, a child of the manager; null between searches.
    CDevSearchSession* m_pSession = nullptr;
    // Devices the last discovery read back: the last search's count, 0 once an online check started.
    int m_nLastUpdatedCount = 0;
    QString m_strLastImportPath;
    // The project file could be neither loaded nor moved aside: it must not be overwritten.
    bool m_bKeepProjectFile = false;
    QDeviceSearcher* m_pSearcher = nullptr;
    COnlineCheck* m_pOnlineCheck = nullptr;
    bool m_bRestoreAfterSearch = true;
    QList<CHOIDev*> m_listDevs;
    // Offline devices whose connections are still to be aborted, oldest first.
    QList<QPointer<CHOIDev>> m_listToAbort;
    static constexpr int kAbortsPerTurn = 50;
    CDevIndex m_index;
    qint64 m_nStampSecs = -1;
    QString m_strStamp;
    CLogRateLimiter m_logLimiter;

    // Scenes, the capability questions their editing rules ask, and the schedules that apply them.
public:
    // Video wall questions: with null, whether any device of the installation could do it.
    bool IsVideoWallEnable(const CHOIDev* pDev) const;
    bool IsMultiHostEnable(const CHOIDev* pDev) const;
    bool IsOsdEnable(const CHOIDev* pDev) const;
    // Pair questions take a TX and an RX in either order.
    bool CanLink(const CHOIDev* pDevA, const CHOIDev* pDevB) const;
    bool CanMakeVideoWall(const CHOIDev* pDevA, const CHOIDev* pDevB) const;
    // Whether the RX can show all of the TX devices at once.
    bool IsMultiChannelEnable(const QList<CHOIDev*>& listTx, const CHOIDev* pRx) const;

    // Scene list, in creation order. Scene names are unique and never empty.
    CHOIScene* AddScene(const QString& strName);
    CHOIScene* FindScene(const QString& strName) const;
    int SceneCount() const { return m_listScenes.size(); }
    CHOIScene* SceneAt(int nIndex) const { return m_listScenes.value(nIndex); }
    int IndexOfScene(CHOIScene* pScene) const { return m_listScenes.indexOf(pScene); }
    // Deleting a scene deletes its schedules.
    void RemoveSceneAt(int nIndex);
    // Returns the number of scenes that held the device.
    int RemoveDevFromScenes(CHOIDev* pDev);

    // Schedules, in the order they were added; the manager owns the records. AddSchedule stores a copy and
    // returns its index, or -1 for a record without a scene or with an unknown type. ReplaceSchedule copies
    // a record into the one at nIndex under the same rule; false when it refuses it or there is none.
    int AddSchedule(const T_Schedule& schedule);
    bool ReplaceSchedule(int nIndex, const T_Schedule& schedule);
    // A schedule read from a project file is taken as it is, without the checks of AddSchedule; the
    // manager owns it from now on.
    void AddImportedSchedule(T_Schedule* pSchedule);
    const QList<T_Schedule*>& GetSchedules() const { return m_listSchedules; }
    void RemoveScheduleAt(int nIndex);
    void ClearSchedules();
    // Where the schedule check reads the local date and time, and how often it runs.
    void SetScheduleClock(std::function<QDateTime()> fnNow) { m_fnScheduleClock = std::move(fnNow); }
    // The local date and time on that clock, which is also what a schedule being edited is checked against.
    QDateTime ScheduleClockNow() const { return m_fnScheduleClock(); }
    void SetScheduleInterval(int nMs) { m_timerSchedule.setInterval(nMs); }

signals:
    void OnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    // A schedule is about to apply the scene.
    void OnScheduleExec(CHOIScene* pScene);

private slots:
    void slotOnSceneDestroy(QObject* pObject);
    void slotOnCheckSchedule();

private:
    T_ProdIdInfo* EntryOf(const CHOIDev* pDev) const;
    bool GetTxRxEntries(const CHOIDev* pDevA, const CHOIDev* pDevB, T_ProdIdInfo*& pTxInfo,
                        T_ProdIdInfo*& pRxInfo) const;
    void ClearScenes();
    static bool IsStorableSchedule(const T_Schedule& schedule);
    void CheckSchedule(T_Schedule& schedule);

    QList<CHOIScene*> m_listScenes;
    QList<T_Schedule*> m_listSchedules;
    QTimer m_timerSchedule;
    std::function<QDateTime()> m_fnScheduleClock = &QDateTime::currentDateTime;
};

// The one manager of the running program; set right after it is constructed.
extern CHOIDevMgr* g_pDevMgr;
