/*
 * Delays the sending of one audio channel's edits with a single-shot timer; the derived class's
 * slotApply() runs when it expires or when SendPending() cuts the wait short. The guarded device
 * pointer turns null when the device is destroyed, after which sending does nothing.
 */
#include "audiochannelbox.h"

#include "hoidev/hoidev.h"
#include "hoiprod/volparam.h"

#include <QTimer>

namespace {
int g_nApplyDelayMs = CAudioChannelBox::kApplyDelayMs;
} // namespace

void CAudioChannelBox::SetApplyDelayMs(int nMs)
{
    g_nApplyDelayMs = nMs;
}

CAudioChannelBox::CAudioChannelBox(const T_ProdIdInfo* pProd, CHOIDev* pDev, int nKind, int nIndex,
                                   QWidget* pParent)
    : QGroupBox(pParent), m_pProd(pProd), m_nKind(nKind), m_nIndex(nIndex), m_pDev(pDev),
      m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    m_pTimer->setInterval(g_nApplyDelayMs);
    connect(m_pTimer, &QTimer::timeout, this, &CAudioChannelBox::slotApply);
}

bool CAudioChannelBox::IsSendPending() const
{
    return m_pTimer->isActive();
}

void CAudioChannelBox::SendPending()
{
    if (!IsSendPending())
        return;
    // Stopped first, so that the timeout cannot apply the same change again.
    m_pTimer->stop();
    slotApply();
}

void CAudioChannelBox::DetachDevice()
{
    m_pTimer->stop();
    m_pDev = nullptr;
    setEnabled(false);
}

void CAudioChannelBox::RestartTimer()
{
    // Starting a running timer begins the interval anew: at 500 ms, changes at 0 and 300 ms lead
    // to one slotApply() at 800 ms.
    m_pTimer->start();
}

void CAudioChannelBox::StopTimer()
{
    m_pTimer->stop();
}

T_VolParam CAudioChannelBox::StoredParam() const
{
    T_VolParam stored;
    if (m_pDev)
        m_pDev->GetVolParam(m_nKind, m_nIndex, &stored);
    return stored;
}

void CAudioChannelBox::Send(const T_VolParam& value)
{
    if (m_pDev)
        m_pDev->SetVolParam(m_nKind, m_nIndex, value, true);
}
