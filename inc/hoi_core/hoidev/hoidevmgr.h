#pragma once

#include "hoidev/hoidev.h"
#include "hoiprod/prodidinfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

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
};

// The one manager of the running program; set right after it is constructed.
extern CHOIDevMgr* g_pDevMgr;
