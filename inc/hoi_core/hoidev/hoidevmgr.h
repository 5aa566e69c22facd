#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/activescenes.h"
#include "hoidev/capdev.h"
#include "hoidev/devfactory.h"
#include "hoidev/devregistry.h"
#include "hoidev/directroute.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/operationlog.h"
#include "hoidev/projectfile.h"
#include "hoidev/routingmodel.h"
#include "hoidev/scenecheck.h"
#include "hoidev/scenerestore.h"
#include "hoidev/scenerestoreinfo.h"
#include "hoidev/schedulerunner.h"
#include "hoiprod/devcapabilities.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/prodcatalogue.h"
#include "hoiprod/prodidinfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class CDevSearchSession;
class CHOIScene;
class COnlineCheck;

class QDeviceSearcher;

// The one registry of devices, scenes and schedules, the owner of the product catalogue, and the
// coordinator of everything that happens to more than one device at a time: it starts searches (run by
// a CDevSearchSession each) and the periodic online check (COnlineCheck). The devices are listed and
// looked up in a CDevRegistry, the capability questions are the catalogue's (CDevCapabilities), the
// schedules run in a CScheduleRunner, the project file is read and written by a CProjectStore and the
// time-stamped lines go out through a COperationLog; the manager answers for them to the window and the
// control API.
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
    bool LoadProducts() { return LoadProducts(GetConfigFilePath()); }
    bool LoadProducts(const QString& strFile);
    bool LoadHdcpList() { return LoadHdcpList(GetHdcpFilePath()); }
    bool LoadHdcpList(const QString& strFile) { return m_catalogue.LoadHdcpList(strFile); }
    T_ProdIdInfo* FindProductByHostName(const QString& strHostName, CHOIDev::DevType* pType = nullptr) const
    {
        return m_devFactory.FindProduct(strHostName, pType);
    }
    T_ProdIdInfo* FindProductById(const QString& strId) const { return m_catalogue.FindById(strId); }
    const CProdCatalogue& Catalogue() const { return m_catalogue; }
    const QList<T_ProdIdInfo*>& GetProducts() const { return m_catalogue.Products(); }
    const QMap<QString, bool>& GetHdcpMap() const { return m_catalogue.HdcpMap(); }
    bool IsIrEnableGlobal() const { return m_catalogue.IsIrEnableGlobal(); }
    bool IsRs232EnableGlobal() const { return m_catalogue.IsRs232EnableGlobal(); }
    bool IsCecEnableGlobal() const { return m_catalogue.IsCecEnableGlobal(); }
    const CDevCapabilities& Capabilities() const { return m_caps; }
    // The catalogue entry of the device, or a default entry; never null.
    const T_ProdIdInfo* GetDevProduct(const CHOIDev* pDev) const { return m_caps.ProductOf(CapDevOf(pDev)); }
    // The host name with the product's display name in place of its id.
    QString GetDisplayHostName(const QString& strName) const { return m_catalogue.DisplayHostName(strName); }

    // Capability questions of devices (CDeviceCaps).
    const CDeviceCaps& DevCaps() const { return m_devCaps; }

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
    // The registry's further look-ups and online flags.
    CDevRegistry& Registry() { return m_registry; }
    const CDevRegistry& Registry() const { return m_registry; }
    int DevCount() const { return m_registry.DevCount(); }
    CHOIDev* DevAt(int nIndex) const { return m_registry.DevAt(nIndex); }
    bool HasUnknownTypeDev() const { return m_registry.HasUnknownTypeDev(); }
    CHOIDev* FindDevByHostName(const QString& strName) const { return m_registry.FindDevByHostName(strName); }
    CHOIDev* FindDevByIp(const QString& strIpAddr) const { return m_registry.FindDevByIp(strIpAddr); }
    CHOIDev* FindDevByHostNameId(const QString& strId) const { return m_registry.FindDevByHostNameId(strId); }
    CHOIDev* FindTxByMulticastIp(const QString& strIp, CHOIDev* pExclude) const
    {
        return m_registry.FindTxByMulticastIp(strIp, pExclude);
    }
    void ConnectDevSignals(CHOIDev* pDev);
    // A device read from a project file joins the registry at once, without a search and unannounced.
    void AddImportedDevice(CHOIDev* pDev);
    // A device a search found and verified joins the registry, announced.
    void AddFoundDevice(CHOIDev* pDev);
    // The HDCP setting the HDCP list gives the device, unless it was written to it already.
    bool HdcpValue(const CHOIDev* pDev, bool* pEnable) const
    {
        return !pDev->IsHdcpApplied() && m_catalogue.FindHdcp(pDev->GetHostName(), pEnable);
    }

    // Rebuilds the scenes that the RX devices of the records report; a search with the restore flag calls
    // it once every device is updated.
    void RestoreScene(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos) { m_restore.Restore(mapInfos); }

    // Project file (CProjectStore).
    void ClearAll();
    bool LoadProject(QString* pStrError = nullptr) { return m_project.Load(pStrError); }
    bool SaveProject() { return m_project.Save(); }
    // Before an import replaces the configuration, which it keeps as a backup (CProjectStore::KeepBackup).
    bool KeepProjectBackup() { return m_project.KeepBackup(); }
    bool ExportDevInfoFile(const QString& strPath) { return m_project.Export(strPath); }
    bool CanImportProject(const QString& strPath, QString* pStrError = nullptr) const
    {
        return CProjectStore::CanImport(strPath, pStrError);
    }
    bool ImportDevInfoFile(const QString& strPath, QString* pStrError = nullptr)
    {
        return m_project.Import(strPath, pStrError);
    }
    const QString& GetLastImportPath() const { return m_project.LastImportPath(); }
    // The operation log, for those that write into it on the manager's behalf.
    COperationLog& Log() { return m_log; }

signals:
    void OnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);
    void OnSearchStart();
    void OnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);
    // An online check has ended: the online flags of the devices are set.
    void OnOnlineChecked();
    void OnDevNameChanged(CHOIDev* pCurDev);
    void OnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);
    // RestoreScene created or rebuilt at least one scene.
    void OnRestoreScene();

public:
    // Someone takes the lines of the operation log: a listener, or the debug output.
    bool IsLogWanted() const { return m_log.IsWanted(); }

public slots:
    void EmitProgressLog(QString strLog) { m_log.Write(strLog); }
    // A line that someone outside the console can make it write at will (a device's output, a client of
    // the control API), bounded per source (COperationLog::WriteLimited).
    void EmitLimitedLog(const QString& strSource, const QString& strLog)
    {
        m_log.WriteLimited(strSource, strLog);
    }

private slots:
    void slotOnDevSendData(CHOIDev* pDev, QByteArray strData, bool bSucceed)
    {
        m_log.WriteSent(*pDev, strData, bSucceed);
    }
    void slotOnDevRecvData(CHOIDev* pDev, QByteArray strData) { m_log.WriteReceived(*pDev, strData); }
    void slotOnVertifyDevId(CHOIDev* pDev, bool bSucceed, E_CommResult eResult);
    void slotOnSearchFinished(int nDevFound);

private:
    void ForgetDevice(CHOIDev* pDev);
    void ReportIdentityFailureOutsideSearch();
    void FinishSearch(int nDevFound);

    CProdCatalogue m_catalogue;
    const CDevCapabilities m_caps{m_catalogue};
    const CDeviceCaps m_devCaps{m_caps};
    COperationLog m_log;
    CDevFactory m_devFactory;
    // The search running, a child of the manager; null between searches.
    CDevSearchSession* m_pSession = nullptr;
    // Devices the last discovery read back: the last search's count, 0 once an online check started.
    int m_nLastUpdatedCount = 0;
    CProjectStore m_project{*this};
    QDeviceSearcher* m_pSearcher = nullptr;
    COnlineCheck* m_pOnlineCheck = nullptr;
    bool m_bRestoreAfterSearch = true;
    CDevRegistry m_registry;

    // Scenes, and the schedules that apply them.
public:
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

    // What every RX shows (CRoutingModel), and the scenes that shows (CActiveScenes).
    const CRoutingModel& Routing() const { return m_routing; }
    CRoutingModel& Routing() { return m_routing; }
    const CActiveScenes& ActiveScenes() const { return m_active; }
    // The check of scenes against the devices (CSceneCheck). StartCheck checks the scene, or every
    // scene for null; false, with nothing started, while the console is busy or there is no RX to read.
    CSceneCheck& Check() { return m_check; }
    const CSceneCheck& Check() const { return m_check; }
    bool StartCheck(CHOIScene* pScene);
    // One RX routed to one TX outside the scenes (CDirectRoute); Start it only while the console is not
    // busy.
    CDirectRoute& DirectRoute() { return m_direct; }
    // A search, a scene operation, a check or a direct route runs: a new one would share the devices' queues.
    bool IsBusy() const;

    // Schedules, in the order they were added (CScheduleRunner says what each does).
    CScheduleRunner& Schedules() { return m_schedules; }
    const CScheduleRunner& Schedules() const { return m_schedules; }
    int AddSchedule(const T_Schedule& schedule) { return m_schedules.AddSchedule(schedule); }
    void ClearSchedules() { m_schedules.ClearSchedules(); }

signals:
    void OnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    // A schedule is about to apply the scene.
    void OnScheduleExec(CHOIScene* pScene);

private slots:
    void slotOnSceneDestroy(QObject* pObject) { m_schedules.RemoveSchedulesOf(pObject); }
    void slotOnCheckSchedule() { m_schedules.CheckSchedules(); }

private:
    void ClearScenes();

    QList<CHOIScene*> m_listScenes;
    CScheduleRunner m_schedules;
    CSceneRestore m_restore;
    CRoutingModel m_routing{m_registry.Devices()};
    CActiveScenes m_active{m_routing, m_listScenes};
    CSceneCheck m_check{m_log, m_routing};
    CDirectRoute m_direct{m_log, m_routing, m_caps};
};

// The one manager of the running program; set right after it is constructed.
extern CHOIDevMgr* g_pDevMgr;
