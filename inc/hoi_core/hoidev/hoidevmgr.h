#pragma once

#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/schedule.h"
#include "hoiprod/prodidinfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CHOIScene;

// The one registry of devices, scenes and schedules, and the owner of the product catalogue.
class CHOIDevMgr : public QObject
{
    Q_OBJECT

public:
    explicit CHOIDevMgr(QObject* pParent = nullptr);
    ~CHOIDevMgr() override;

    // Product catalogue and HDCP list. The overloads taking a path read that file instead of the one
    // beside the executable.
    bool LoadProducts();
    bool LoadProducts(const QString& strFile);
    bool LoadHdcpList();
    bool LoadHdcpList(const QString& strFile);
    T_ProdIdInfo* FindProductByHostName(const QString& strHostName, CHOIDev::DevType* pType = nullptr) const;
    T_ProdIdInfo* FindProductById(const QString& strId) const;
    const QList<T_ProdIdInfo*>& GetProducts() const { return m_listProducts; }
    const QMap<QString, bool>& GetHdcpMap() const { return m_mapHdcp; }
    bool IsIrEnableGlobal() const { return m_bIrEnable; }
    bool IsRs232EnableGlobal() const { return m_bRs232Enable; }
    bool IsCecEnableGlobal() const { return m_bCecEnable; }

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

    // Project file.
    void ClearAll();
    bool LoadProject();
    bool ImportDevInfoFile(const QString& strPath);
    const QString& GetLastImportPath() const { return m_strLastImportPath; }

private:
    template <typename Pred> bool AnyProduct(Pred pred) const;
    template <typename Pred> bool DevProductHas(const CHOIDev* pDev, Pred pred) const;
    void ClearProducts();
    void ResolvePartners();

    QMap<QString, bool> m_mapHdcp;
    QList<T_ProdIdInfo*> m_listProducts;
    bool m_bIrEnable = true;
    bool m_bRs232Enable = true;
    bool m_bCecEnable = true;
    QString m_strLastImportPath;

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
    // returns its index, or -1 for a record without a scene or with an unknown type.
    int AddSchedule(const T_Schedule& schedule);
    const QList<T_Schedule*>& GetSchedules() const { return m_listSchedules; }
    void RemoveScheduleAt(int nIndex);
    void ClearSchedules();
    // Where the schedule check reads the local date and time, and how often it runs.
    void SetScheduleClock(std::function<QDateTime()> fnNow) { m_fnScheduleClock = std::move(fnNow); }
    void SetScheduleInterval(int nMs) { m_timerSchedule.setInterval(nMs); }

signals:
    void OnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    // One log line, stamped with the local date and time.
    void OnProgressLog(QString strLog);
    // A schedule is about to apply the scene.
    void OnScheduleExec(CHOIScene* pScene);

public slots:
    void EmitProgressLog(QString strLog);

private slots:
    void slotOnSceneDestroy(QObject* pObject);
    void slotOnCheckSchedule();

private:
    T_ProdIdInfo* EntryOf(const CHOIDev* pDev) const;
    bool GetTxRxEntries(const CHOIDev* pDevA, const CHOIDev* pDevB, T_ProdIdInfo*& pTxInfo,
                        T_ProdIdInfo*& pRxInfo) const;
    void ClearScenes();
    void CheckSchedule(T_Schedule& schedule);

    QList<CHOIScene*> m_listScenes;
    QList<T_Schedule*> m_listSchedules;
    QTimer m_timerSchedule;
    std::function<QDateTime()> m_fnScheduleClock = &QDateTime::currentDateTime;
};

// The one manager of the running program; set right after it is constructed.
extern CHOIDevMgr* g_pDevMgr;
