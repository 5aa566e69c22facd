#pragma once

#include "hoidev/hoidev.h"

#include <QMap>
#include <QSet>
#include <QString>

class CHOIDevMgr;
struct T_ProdIdInfo;

// One discovery's answers merged with the registry: the registered devices they claim, under which host
// name and at which address, and the new devices they make. Each registered device is claimed by at most
// one interface of one answer: first by its host name, for all answers, then by address for the
// interfaces that no host name matched.
class CDiscoveryMerge
{
public:
    // The answer a discovery took from one sender address.
    struct T_Answer
    {
        QString strHost;
        QString strStatus;
    };

    // With a parent, an interface that claims no registered device is a new device, a child of it;
    // without one, such interfaces are left out.
    CDiscoveryMerge(CHOIDevMgr& mgr, QObject* pNewParent);

    // The answers by sender address; returns the devices they claimed.
    QSet<CHOIDev*> Merge(const QMap<QString, T_Answer>& answers);

private:
    void MergeByAddress(const QString& strIpAddr, const T_Answer& answer, const T_ProdIdInfo* pInfo,
                        CHOIDev::DevType eType);
    CHOIDev* FindUnclaimedAt(const QString& strIpAddr, const T_ProdIdInfo* pInfo) const;
    void ClaimDevice(CHOIDev* pDev, const QString& strName, const QString& strIpAddr,
                     const QString& strStatus);

    CHOIDevMgr& m_mgr;
    QObject* const m_pNewParent;
    QSet<CHOIDev*> m_setClaimed;
};

// The registry names of a found device: an encoder with several inputs is one device per interface,
// "<host>:1" to "<host>:<count>".
QStringList InterfaceNames(const QString& strHost, const T_ProdIdInfo& info, CHOIDev::DevType eType);
