#include "devregistry.h"

#include "hoicomm/basecomm.h"
#include "hoidev/hoidev.h"

#include <QTimer>

#include <algorithm>

CDevRegistry::CDevRegistry(QObject* pParent) : QObject(pParent) {}

void CDevRegistry::Add(CHOIDev* pDev)
{
    m_listDevs.append(pDev);
    m_index.Add(pDev);
    connect(pDev, &CHOIDev::OnLookupKeysChanged, this,
            [this](CHOIDev* pChanged) { m_index.Update(pChanged); });
}

void CDevRegistry::Remove(CHOIDev* pDev)
{
    disconnect(pDev, &CHOIDev::OnLookupKeysChanged, this, nullptr);
    m_listDevs.removeAll(pDev);
    m_index.Remove(pDev);
}

bool CDevRegistry::HasUnknownTypeDev() const
{
    return std::any_of(m_listDevs.cbegin(), m_listDevs.cend(),
                       [](const CHOIDev* pDev) { return pDev->GetType() == CHOIDev::E_DT_UNKNOWN; });
}

CHOIDev* CDevRegistry::FindDevByHostName(const QString& strHostName) const
{
    return strHostName.isEmpty() ? nullptr : m_index.FirstByHostName(strHostName);
}

CHOIDev* CDevRegistry::FindDevByIp(const QString& strIpAddr) const
{
    return m_index.FirstByIp(strIpAddr);
}

CHOIDev* CDevRegistry::FindDevByHostNameId(const QString& strId) const
{
    return strId.isEmpty() ? nullptr : m_index.FirstByHostNameId(strId);
}

CHOIDev* CDevRegistry::FindTxByMulticastIp(const QString& strIp, const CHOIDev* pExclude) const
{
    for (CHOIDev* pDev : m_listDevs) {
        if (pDev != pExclude && pDev->GetType() == CHOIDev::E_DT_TX && pDev->GetMulticastIp() == strIp)
            return pDev;
    }
    return nullptr;
}

void CDevRegistry::UpdateOnlineFlags(const QSet<CHOIDev*>& setFound, QList<CHOIDev*>& listToGo,
                                     const QDeadlineTimer& deadline)
{
    while (!listToGo.isEmpty()) {
        CHOIDev* pDev = listToGo.takeFirst();
        SetOnline(pDev, setFound.contains(pDev));
        if (deadline.hasExpired())
            return;
    }
}

void CDevRegistry::SetOnline(CHOIDev* pDev, bool bOnline)
{
    if (bOnline == pDev->IsOnline())
        return;
    if (!bOnline && pDev->GetComm())
        QueueAbort(pDev);
    pDev->SetOnline(bOnline);
    emit OnOnlineChanged(pDev);
}

// Closing a live connection costs the kernel tens of microseconds: when a whole installation goes
// offline at once, aborting every connection in one turn of the loop would hold the window for longer
// than a frame, so the aborts go out a slice per turn.
void CDevRegistry::QueueAbort(CHOIDev* pDev)
{
    if (m_listToAbort.isEmpty())
        QTimer::singleShot(0, this, &CDevRegistry::AbortQueuedConnections);
    m_listToAbort.append(pDev);
}

void CDevRegistry::AbortQueuedConnections()
{
    const int nCount = qMin(kAbortsPerTurn, m_listToAbort.size());
    for (int i = 0; i < nCount; ++i) {
        const QPointer<CHOIDev> pDev = m_listToAbort.takeFirst();
        // A device that answered again since keeps its connection.
        if (pDev && !pDev->IsOnline() && pDev->GetComm())
            pDev->GetComm()->AbortConnect();
    }
    if (!m_listToAbort.isEmpty())
        QTimer::singleShot(0, this, &CDevRegistry::AbortQueuedConnections);
}
