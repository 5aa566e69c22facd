#include "onlinecheck.h"

#include "hoidev/discoveryround.h"
#include "hoidev/hoidevmgr.h"

COnlineCheck::COnlineCheck(CHOIDevMgr& mgr, QDeviceSearcher& searcher, int nFirstMs, int nRepeatMs,
                           QObject* pParent)
    : QObject(pParent), m_mgr(mgr),
      m_pRound(new CDiscoveryRound(mgr.DevFactory(), mgr.Registry(), mgr.Log(), searcher,
                                   CDiscoveryRound::E_DR_ONLINE_CHECK, this)),
      m_nFirstMs(nFirstMs)
{
    m_timer.setInterval(nRepeatMs);
    connect(&m_timer, &QTimer::timeout, this, &COnlineCheck::slotOnTick);
    connect(m_pRound, &CDiscoveryRound::OnDiscovered, this, &COnlineCheck::slotOnDiscovered);
}

void COnlineCheck::Start()
{
    QTimer::singleShot(m_nFirstMs, this, &COnlineCheck::slotOnTick);
}

void COnlineCheck::SetIntervalsMs(int nFirstMs, int nRepeatMs)
{
    m_nFirstMs = nFirstMs;
    m_timer.setInterval(nRepeatMs);
}

void COnlineCheck::Cancel()
{
    m_pRound->Cancel();
    m_setFound.clear();
}

void COnlineCheck::Forget(CHOIDev* pDev)
{
    m_pRound->Forget(pDev);
    m_setFound.remove(pDev);
}

void COnlineCheck::slotOnTick()
{
    if (!m_timer.isActive())
        m_timer.start();
    if (m_mgr.IsSearching())
        return;
    m_setFound.clear();
    emit OnDiscoveryStart();
    m_pRound->Start();
}

void COnlineCheck::slotOnDiscovered(QList<CHOIDev*> listFound)
{
    m_setFound = QSet<CHOIDev*>(listFound.cbegin(), listFound.cend());
    for (CHOIDev* pDev : qAsConst(listFound)) {
        bool bEnable = false;
        if (m_mgr.HdcpValue(pDev, &bEnable) &&
            pDev->SetVideoParam(T_ProdIdInfo::E_OPT_HDCP_ENABLE, bEnable, true))
            pDev->SetHdcpApplied(true);
    }
    emit OnChecked();
}
