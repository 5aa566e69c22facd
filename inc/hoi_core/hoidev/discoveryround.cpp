#include "discoveryround.h"

#include "hoicomm/devicesearcher.h"
#include "hoidev/devorder.h"
#include "hoidev/hoidevmgr.h"
#include "hoilogging.h"

#include <algorithm>
#include <utility>

namespace {
// The registry names of a found device: an encoder with several inputs is one device per interface,
// "<host>:1" to "<host>:<count>".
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
} // namespace

CDiscoveryRound::CDiscoveryRound(CHOIDevMgr& mgr, QDeviceSearcher& searcher, E_Kind eKind, QObject* pParent)
    : QObject(pParent), m_mgr(mgr), m_searcher(searcher), m_eKind(eKind)
{
}

void CDiscoveryRound::Start()
{
    Cancel();
    connect(&m_searcher, &QDeviceSearcher::OnFoundDevice, this, &CDiscoveryRound::slotOnFoundDevice);
    connect(&m_searcher, &QDeviceSearcher::OnStartBroadcast, this, &CDiscoveryRound::OnBroadcast);
    connect(&m_searcher, &QDeviceSearcher::OnStop, this, &CDiscoveryRound::slotOnStop);
    m_searcher.StartSearch();
}

void CDiscoveryRound::Cancel()
{
    m_searcher.disconnect(this);
    m_mapAddrAnswers.clear();
}

// Answers are only gathered while discovery runs and merged when it ends: whether an answer under an
// unknown host name is a registered device that was renamed can only be told once every registered
// device had the chance to answer under its own name.
void CDiscoveryRound::slotOnFoundDevice(QString strBroadcastAddr, QByteArray strIpAddr,
                                        QByteArray strHostName, QByteArray strStatus)
{
    const QString strHost = QString::fromUtf8(strHostName);
    const QString strIp = QString::fromUtf8(strIpAddr);
    const QString strStat = QString::fromUtf8(strStatus);
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = m_mgr.FindProductByHostName(strHost, &eType);
    const bool bNamesRegistered = pInfo && NamesRegisteredDevice(strHost, *pInfo, eType);
    T_AddrAnswer& answer = m_mapAddrAnswers[strIp];
    // A registered device's own answer displaces a stranger's taken before it; any other answer after
    // the first from the address is one too many.
    const bool bTaken = !answer.strHost.isEmpty();
    const bool bDisplaces = bTaken && bNamesRegistered && !answer.bNamesRegistered;
    const bool bSurplus = bTaken ? !bDisplaces : !pInfo && answer.bUnknownSeen;
    if (bSurplus || bDisplaces)
        NoteIgnoredAnswers(strIp, answer);
    if (bSurplus)
        return;
    if (!IsSilent()) {
        m_mgr.EmitProgressLog(QString("[%1] found device: Hostname=%2, IP=%3, Status=%4")
                                  .arg(strBroadcastAddr, m_mgr.GetDisplayHostName(strHost), strIp, strStat));
    }
    if (!pInfo) {
        answer.bUnknownSeen = true;
        if (!IsSilent())
            m_mgr.EmitProgressLog(QString("Unkown Device type, device host name is '%1'.").arg(strHost));
        return;
    }
    answer.strHost = strHost;
    answer.strStatus = strStat;
    answer.bNamesRegistered = bNamesRegistered;
}

bool CDiscoveryRound::NamesRegisteredDevice(const QString& strHost, const T_ProdIdInfo& info,
                                            CHOIDev::DevType eType) const
{
    const QStringList names = InterfaceNames(strHost, info, eType);
    return std::any_of(names.cbegin(), names.cend(), [this](const QString& strName) {
        return m_mgr.FindDevByHostName(strName) != nullptr;
    });
}

// Anything can send to the answer port under any source address: one line per address and search.
void CDiscoveryRound::NoteIgnoredAnswers(const QString& strIpAddr, T_AddrAnswer& answer)
{
    if (answer.bIgnoredLogged)
        return;
    answer.bIgnoredLogged = true;
    const QString strLine =
        QString("Answers from %1 under other host names are ignored: an address answers for one device.")
            .arg(strIpAddr);
    if (IsSilent())
        qCDebug(lcHoiDev).noquote() << strLine;
    else
        m_mgr.EmitProgressLog(strLine);
}

void CDiscoveryRound::slotOnStop()
{
    m_searcher.disconnect(this);
    MergeAnswers();
    m_mgr.UpdateOnlineFlags(m_setClaimed);
    qCDebug(lcHoiDev) << "multicast found device count =" << m_setClaimed.size();
    emit OnDiscovered(SortedDevs(std::exchange(m_setClaimed, {}).values()));
}

// Each registered device is claimed by at most one interface of one answer: first by its host name, for
// all answers, then by address for the interfaces that no host name matched.
void CDiscoveryRound::MergeAnswers()
{
    const QMap<QString, T_AddrAnswer> answers = std::exchange(m_mapAddrAnswers, {});
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        const T_ProdIdInfo* pInfo = m_mgr.FindProductByHostName(it->strHost, &eType);
        if (!pInfo)
            continue;
        for (const QString& strName : InterfaceNames(it->strHost, *pInfo, eType)) {
            CHOIDev* pDev = m_mgr.FindDevByHostName(strName);
            if (pDev && !m_setClaimed.contains(pDev))
                ClaimDevice(pDev, strName, it.key(), it->strStatus);
        }
    }
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        if (const T_ProdIdInfo* pInfo = m_mgr.FindProductByHostName(it->strHost, &eType))
            MergeByAddress(it.key(), it.value(), pInfo, eType);
    }
}

// The interfaces of the answer that no host name matched: a registered device of the same model at the
// address that no answer has claimed takes the new host name (a device whose host name changed keeps
// its identity); otherwise the interface is a new device.
void CDiscoveryRound::MergeByAddress(const QString& strIpAddr, const T_AddrAnswer& answer,
                                     const T_ProdIdInfo* pInfo, CHOIDev::DevType eType)
{
    for (const QString& strName : InterfaceNames(answer.strHost, *pInfo, eType)) {
        CHOIDev* pNamed = m_mgr.FindDevByHostName(strName);
        if (pNamed && m_setClaimed.contains(pNamed))
            continue;
        CHOIDev* pDev = FindUnclaimedAt(strIpAddr, pInfo);
        if (!pDev && IsSilent()) {
            qCDebug(lcHoiDev) << "ignore new device:" << strIpAddr;
            return;
        }
        if (!pDev) {
            pDev = new CHOIDev(&m_mgr, eType, pInfo->param_prefix, pInfo->old_api, CHOIDev::E_CT_TELNET,
                               parent());
            m_mgr.ConnectDevSignals(pDev);
        }
        ClaimDevice(pDev, strName, strIpAddr, answer.strStatus);
    }
}

// Only a device of the same model: its type and command set were fixed when it was made.
CHOIDev* CDiscoveryRound::FindUnclaimedAt(const QString& strIpAddr, const T_ProdIdInfo* pInfo) const
{
    for (CHOIDev* pDev : m_mgr.FindDevsByIp(strIpAddr)) {
        if (!m_setClaimed.contains(pDev) && m_mgr.FindProductByHostName(pDev->GetHostName()) == pInfo)
            return pDev;
    }
    return nullptr;
}

void CDiscoveryRound::ClaimDevice(CHOIDev* pDev, const QString& strName, const QString& strIpAddr,
                                  const QString& strStatus)
{
    m_setClaimed.insert(pDev);
    pDev->SetStatus(strStatus);
    pDev->SetIpAddr(strIpAddr);
    pDev->SetHostName(strName, true);
}
