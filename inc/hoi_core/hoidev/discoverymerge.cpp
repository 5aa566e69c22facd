#include "discoverymerge.h"

#include "hoidev/devfactory.h"
#include "hoidev/devregistry.h"
#include "hoilogging.h"
#include "hoiprod/prodidinfo.h"

QStringList InterfaceNames(const QString& strHost, const T_ProdIdInfo& info, CHOIDev::DevType eType)
{
    const int nIfCount = (eType == CHOIDev::E_DT_TX && info.tx_if_count >= 2) ? info.tx_if_count : 1;
    if (nIfCount == 1)
        return {strHost};
    QStringList names;
    for (int i = 1; i <= nIfCount; ++i)
        names << strHost + ':' + QString::number(i);
    return names;
}

CDiscoveryMerge::CDiscoveryMerge(const CDevFactory& factory, const CDevRegistry& registry,
                                 QObject* pNewParent, NewDevFn fnNewDev)
    : m_factory(factory), m_registry(registry), m_pNewParent(pNewParent), m_fnNewDev(std::move(fnNewDev))
{
}

void CDiscoveryMerge::Start(QMap<QString, T_Answer> answers)
{
    m_mapAnswers = std::move(answers);
    m_itNext = m_mapAnswers.cbegin();
    m_nNext = 0;
    m_bByAddress = false;
    m_vecNamesClaimed.assign(size_t(m_mapAnswers.size()), false);
    m_setClaimed.clear();
    m_listImpostors.clear();
}

// At least one step a call, however late it is.
bool CDiscoveryMerge::MergeUntil(const QDeadlineTimer& deadline)
{
    do {
        if (m_itNext == m_mapAnswers.cend()) {
            if (m_bByAddress)
                return true;
            m_bByAddress = true;
            m_itNext = m_mapAnswers.cbegin();
            m_nNext = 0;
            continue;
        }
        if (!m_bByAddress)
            m_vecNamesClaimed[m_nNext] = MergeByName(m_itNext.key(), m_itNext.value());
        else if (!m_vecNamesClaimed[m_nNext])
            MergeByAddress(m_itNext.key(), m_itNext.value());
        ++m_itNext;
        ++m_nNext;
    } while (!deadline.hasExpired());
    return false;
}

// Whether every interface of the answer now names a claimed device: the pass by address has nothing
// left to do for it then.
bool CDiscoveryMerge::MergeByName(const QString& strIpAddr, const T_Answer& answer)
{
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = m_factory.FindProduct(answer.strHost, &eType);
    if (!pInfo)
        return true;
    bool bAllClaimed = true;
    for (const QString& strName : InterfaceNames(answer.strHost, *pInfo, eType)) {
        CHOIDev* pDev = m_registry.FindDevByHostName(strName);
        if (!pDev) {
            bAllClaimed = false;
            continue;
        }
        const QString& strOwnAddr = pDev->GetIpAddr();
        if (strOwnAddr != strIpAddr && m_mapAnswers.value(strOwnAddr).strHost == answer.strHost)
            NoteImpostor(strIpAddr);
        else if (!m_setClaimed.contains(pDev))
            ClaimDevice(pDev, strName, strIpAddr, answer.strStatus);
        bAllClaimed = bAllClaimed && m_setClaimed.contains(pDev);
    }
    return bAllClaimed;
}

void CDiscoveryMerge::NoteImpostor(const QString& strIpAddr)
{
    if (m_listImpostors.isEmpty() || m_listImpostors.last() != strIpAddr)
        m_listImpostors << strIpAddr;
}

// The interfaces of the answer that no host name matched: a registered device of the same model at the
// address that no answer has claimed takes the new host name (a device whose host name changed keeps
// its identity); otherwise the interface is a new device.
void CDiscoveryMerge::MergeByAddress(const QString& strIpAddr, const T_Answer& answer)
{
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = m_factory.FindProduct(answer.strHost, &eType);
    if (!pInfo)
        return;
    for (const QString& strName : InterfaceNames(answer.strHost, *pInfo, eType)) {
        CHOIDev* pNamed = m_registry.FindDevByHostName(strName);
        if (pNamed && m_setClaimed.contains(pNamed))
            continue;
        CHOIDev* pDev = FindUnclaimedAt(strIpAddr, pInfo);
        if (!pDev && !m_pNewParent) {
            qCDebug(lcHoiDev) << "ignore new device:" << strIpAddr;
            return;
        }
        if (!pDev) {
            pDev = m_factory.MakeDevice(eType, pInfo, m_pNewParent);
            if (m_fnNewDev)
                m_fnNewDev(pDev);
        }
        ClaimDevice(pDev, strName, strIpAddr, answer.strStatus);
    }
}

// Only a device of the same model: its type and command set were fixed when it was made.
CHOIDev* CDiscoveryMerge::FindUnclaimedAt(const QString& strIpAddr, const T_ProdIdInfo* pInfo) const
{
    for (CHOIDev* pDev : m_registry.FindDevsByIp(strIpAddr)) {
        if (!m_setClaimed.contains(pDev) && m_factory.FindProduct(pDev->GetHostName()) == pInfo)
            return pDev;
    }
    return nullptr;
}

void CDiscoveryMerge::ClaimDevice(CHOIDev* pDev, const QString& strName, const QString& strIpAddr,
                                  const QString& strStatus)
{
    m_setClaimed.insert(pDev);
    pDev->SetStatus(strStatus);
    pDev->MoveToAddress(strIpAddr);
    pDev->SetHostName(strName, true);
}
