#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/scenerestoreinfo.h"
#include "hoiprod/prodidinfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class QDeviceSearcher;

// The one registry of devices, scenes and schedules, the owner of the product catalogue, and the
// coordinator of everything that happens to more than one device at a time: searches, the periodic
// online check, HDCP writes and the time-stamped operation log.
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
    const QList<T_ProdIdInfo*>& GetProducts() const { return m_listProducts; }
    const QMap<QString, bool>& GetHdcpMap() const { return m_mapHdcp; }
    bool IsIrEnableGlobal() const { return m_bIrEnable; }
    bool IsRs232EnableGlobal() const { return m_bRs232Enable; }
    bool IsCecEnableGlobal() const { return m_bCecEnable; }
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
    bool IsVideoWallSupport(const CHOIDev* pDev) const;

    // Devices.
    bool StartSearch(bool bRestoreSceneAfterSearch);
    bool IsSearching() const { return m_nSearchState != 0; }
    bool RemoveDevice(CHOIDev* pDev);
    int DevCount() const { return m_listDevs.size(); }
    CHOIDev* DevAt(int nIndex) const { return m_listDevs.at(nIndex); }
    bool HasUnknownTypeDev() const;
    CHOIDev* FindDevByHostName(const QString& strHostName) const;
    CHOIDev* FindDevByIp(const QString& strIpAddr) const;
    CHOIDev* FindDevByHostNameId(const QString& strId) const;
    CHOIDev* FindTxByMulticastIp(const QString& strIp, CHOIDev* pExclude) const;
    void ConnectDevSignals(CHOIDev* pDev);

    // Project file.
    void ClearAll();
    bool LoadProject();
    bool ImportDevInfoFile(const QString& strPath);
    const QString& GetLastImportPath() const { return m_strLastImportPath; }

signals:
    void OnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);
    void OnSearchStart();
    void OnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);
    void OnDevNameChanged(CHOIDev* pCurDev);
    void OnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);

public slots:
    void EmitProgressLog(QString strLog);

private slots:
    void slotOnDevSendData(CHOIDev* pDev, QByteArray strData, bool bSucceed);
    void slotOnDevRecvData(CHOIDev* pDev, QByteArray strData);
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnStartBroadcast(int nTotal, int iCurrent, QString addr);
    void slotOnVertifyDevId(CHOIDev* pDev, bool bSucceed, E_CommResult eResult);
    void slotOnSearchStop();
    void slotOnFoundDevice(QString strBroadcastAddr, QByteArray strIpAddr, QByteArray strHostName,
                           QByteArray strStatus);
    void slotOnDevReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue,
                            E_CommResult eResult);
    void slotOnCheckOnLine();

private:
    template <typename Pred> bool AnyProduct(Pred pred) const;
    template <typename Pred> bool DevProductHas(const CHOIDev* pDev, Pred pred) const;
    void ClearProducts();
    void ResolvePartners();
    void MergeFoundInterface(const QString& strName, const QString& strIpAddr, const QString& strStatus,
                             const T_ProdIdInfo* pInfo, CHOIDev::DevType eType);
    void UpdateOnlineFlags();
    void ApplyHdcpSilently();
    void StartUpdatePhase();
    void StopUpdateSignals(CHOIDev* pDev);
    void CompleteSearch();
    void FinishSearch(int nDevFound);
    void EmitUpdateProgress();
    void DeleteDevice(CHOIDev* pDev);
    bool HdcpValue(const CHOIDev* pDev, bool* pEnable) const;

    QMap<CHOIDev*, T_SceneRestoreInfo> m_mapSearch;
    QMap<QString, bool> m_mapHdcp;
    QList<T_ProdIdInfo*> m_listProducts;
    bool m_bIrEnable = true;
    bool m_bRs232Enable = true;
    bool m_bCecEnable = true;
    int m_nSearchState = 0;
    bool m_bSilent = false;
    int m_nUpdatedCount = 0;
    QString m_strLastImportPath;
    QDeviceSearcher* m_pSearcher = nullptr;
    bool m_bRestoreAfterSearch = true;
    QList<CHOIDev*> m_listDevs;
    QTimer m_onlineTimer;
    int m_nFirstOnlineCheckMs = kFirstOnlineCheckMs;
    T_ProdIdInfo m_defaultProduct;
    qint64 m_nStampSecs = -1;
    QString m_strStamp;
};

// The one manager of the running program; set right after it is constructed.
extern CHOIDevMgr* g_pDevMgr;
