#include "discoveryround.h"

#include "hoicomm/devicesearcher.h"
#include "hoidev/devfactory.h"
#include "hoidev/devorder.h"
#include "hoidev/devregistry.h"
#include "hoidev/operationlog.h"
#include "hoilogging.h"
#include "hoiprod/prodcatalogue.h"

#include <algorithm>
#include <utility>

CDiscoveryRound::CDiscoveryRound(const CDevFactory& factory, CDevRegistry& registry, COperationLog& log,
                                 QDeviceSearcher& searcher, E_Kind eKind, QObject* pParent)
    : QObject(pParent), m_factory(factory), m_registry(registry), m_log(log), m_searcher(searcher),
      m_eKind(eKind), m_merge(factory, registry, IsSilent() ? nullptr : pParent,
                              [this](CHOIDev* pDev) { emit OnNewDevice(pDev); })
{
    connect(&m_sliceTimer, &QTimer::timeout, this, &CDiscoveryRound::slotOnSlice);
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
    m_sliceTimer.stop();
    m_eStep = E_RS_LISTENING;
    m_mapMerging.clear();
    m_merge.Start({});
    m_setClaimed.clear();
    m_listToFlag.clear();
}

void CDiscoveryRound::Forget(CHOIDev* pDev)
{
    m_merge.Forget(pDev);
    m_setClaimed.remove(pDev);
    m_listToFlag.removeOne(pDev);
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
    const T_ProdIdInfo* pInfo = m_factory.FindProduct(strHost, &eType);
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
        m_log.Write(
            QString("[%1] found device: Hostname=%2, IP=%3, Status=%4")
                .arg(strBroadcastAddr, m_factory.Catalogue().DisplayHostName(strHost), strIp, strStat));
    }
    if (!pInfo) {
        answer.bUnknownSeen = true;
        if (!IsSilent())
            m_log.Write(QString("Unkown Device type, device host name is '%1'.").arg(strHost));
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
        return m_registry.FindDevByHostName(strName) != nullptr;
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
        m_log.Write(strLine);
}

void CDiscoveryRound::slotOnStop()
{
    m_searcher.disconnect(this);
    m_mapMerging = TakeAnswers();
    m_merge.Start(m_mapMerging);
    m_eStep = E_RS_MERGING;
    m_sliceTimer.start();
}

// The other events of the loop, the window's among them, get their turns between the slices.
void CDiscoveryRound::slotOnSlice()
{
    const QDeadlineTimer deadline(kSliceMs, Qt::PreciseTimer);
    switch (m_eStep) {
    case E_RS_MERGING:
        if (m_merge.MergeUntil(deadline))
            EndMerge();
        break;
    case E_RS_FLAGGING:
        m_registry.UpdateOnlineFlags(m_setClaimed, m_listToFlag, deadline);
        if (m_listToFlag.isEmpty())
            m_eStep = E_RS_REPORTING;
        break;
    case E_RS_REPORTING:
        Report();
        break;
    case E_RS_LISTENING:
        break;
    }
}

// The answers of catalogue models; the online check makes no device.
QMap<QString, CDiscoveryMerge::T_Answer> CDiscoveryRound::TakeAnswers()
{
    QMap<QString, CDiscoveryMerge::T_Answer> answers;
    const QMap<QString, T_AddrAnswer> heard = std::exchange(m_mapAddrAnswers, {});
    for (auto it = heard.cbegin(); it != heard.cend(); ++it) {
        if (!it->strHost.isEmpty())
            answers.insert(it.key(), {it->strHost, it->strStatus});
    }
    return answers;
}

void CDiscoveryRound::EndMerge()
{
    m_setClaimed = m_merge.TakeClaimed();
    for (const QString& strIpAddr : m_merge.Impostors())
        NoteImpostor(strIpAddr, m_mapMerging.value(strIpAddr).strHost);
    m_mapMerging.clear();
    m_listToFlag = m_registry.Devices();
    m_eStep = E_RS_FLAGGING;
}

void CDiscoveryRound::Report()
{
    m_sliceTimer.stop();
    m_eStep = E_RS_LISTENING;
    const QSet<CHOIDev*> setClaimed = std::exchange(m_setClaimed, {});
    qCDebug(lcHoiDev) << "multicast found device count =" << setClaimed.size();
    emit OnDiscovered(SortedDevs(setClaimed.values()));
}

// Even the otherwise silent online check says so: someone on the network poses as a registered device.
void CDiscoveryRound::NoteImpostor(const QString& strIpAddr, const QString& strHost)
{
    if (m_setImpostorsLogged.contains(strIpAddr))
        return;
    m_setImpostorsLogged.insert(strIpAddr);
    m_log.Write(
        QString(
            "Answers from %1 under the host name '%2' are ignored: that device answers from its own address.")
            .arg(strIpAddr, strHost));
}
