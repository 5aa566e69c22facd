#pragma once

#include "hoiprod/prodidinfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

class QIODevice;

// The product catalogue (config.xml) and the HDCP list (hdcp.xml): which device models exist, what each
// of them can do, and which devices get an HDCP setting after a search. Every question is answered from
// a catalogue entry or a host name; the catalogue knows nothing of the devices themselves.
class CProdCatalogue
{
public:
    // What a model may be able to do; the installation-wide switches of the catalogue's root element
    // gate the infrared, serial and CEC capabilities.
    enum E_Capability
    {
        E_CAP_IR,
        E_CAP_RS232,
        E_CAP_CEC,
        E_CAP_RX_MONITOR,
        E_CAP_TX_EDID_RESET,
        E_CAP_VW_ADVANCE,
        E_CAP_VIDEO_SETTING,
        E_CAP_AUDIO_SETTING,
        E_CAP_VIDEO_WALL,
        E_CAP_MULTI_HOST,
        E_CAP_OSD
    };

    CProdCatalogue() = default;
    CProdCatalogue(const CProdCatalogue&) = delete;
    CProdCatalogue& operator=(const CProdCatalogue&) = delete;
    ~CProdCatalogue();

    // Reads config.xml from an open file; false when its root is not "hoiprod". A syntax error keeps the
    // entries read up to it.
    bool Load(QIODevice* pFile);
    void Clear();
    bool LoadHdcpList(const QString& strFile);

    const QList<T_ProdIdInfo*>& Products() const { return m_listProducts; }
    // The TX or RX entry whose id is the host name's model (the text before its first "-"). Host name
    // parts are typed into device shells, so a name that is not plain text belongs to no product.
    T_ProdIdInfo* FindByHostName(const QString& strHostName) const;
    T_ProdIdInfo* FindById(const QString& strId) const;
    static bool IsTxEntry(const T_ProdIdInfo& info);
    // An entry with the defaults of every attribute, for devices of no known product.
    const T_ProdIdInfo* DefaultProduct() const { return &m_defaultProduct; }

    bool IsIrEnableGlobal() const { return m_bIrEnable; }
    bool IsRs232EnableGlobal() const { return m_bRs232Enable; }
    bool IsCecEnableGlobal() const { return m_bCecEnable; }
    // Whether the entry has the capability (false without an entry), and whether any entry has it.
    bool Has(const T_ProdIdInfo* pInfo, E_Capability eCap) const;
    bool AnyHas(E_Capability eCap) const;
    // The RX entry names the TX entry as a source; both name each other as video wall partners.
    static bool CanLink(const T_ProdIdInfo* pTx, const T_ProdIdInfo* pRx);
    static bool CanMakeVideoWall(const T_ProdIdInfo* pTx, const T_ProdIdInfo* pRx);

    // The host name with the product's display name in place of its id.
    QString DisplayHostName(const QString& strHostName) const;
    // Text a device printed, with every product's "id-" shown as its "name-".
    QString WithDisplayNames(const QString& strText) const;

    const QMap<QString, bool>& HdcpMap() const { return m_mapHdcp; }
    // The HDCP setting the list gives the host name; false when it lists none.
    bool FindHdcp(const QString& strHostName, bool* pEnable) const;

private:
    bool HasFlag(const T_ProdIdInfo& info, E_Capability eCap) const;
    void Index();

    QList<T_ProdIdInfo*> m_listProducts;
    // The first entry of each id, and the first TX or RX entry of each id.
    QHash<QString, T_ProdIdInfo*> m_hashById;
    QHash<QString, T_ProdIdInfo*> m_hashByModel;
    // Each product's "id-" and "name-".
    QList<QPair<QString, QString>> m_listDisplayNames;
    bool m_bIrEnable = true;
    bool m_bRs232Enable = true;
    bool m_bCecEnable = true;
    T_ProdIdInfo m_defaultProduct;
    QMap<QString, bool> m_mapHdcp;
};
