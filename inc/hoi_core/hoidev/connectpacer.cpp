#include "connectpacer.h"

#include <QCoreApplication>

CConnectPacer::CBurst::CBurst()
{
    CConnectPacer& pacer = Instance();
    // Each burst starts with a batch of its own.
    if (pacer.m_nBursts++ == 0)
        pacer.m_nThisTurn = 0;
}

CConnectPacer::CBurst::~CBurst()
{
    --Instance().m_nBursts;
}

CConnectPacer& CConnectPacer::Instance()
{
    static QPointer<CConnectPacer> s_pPacer;
    if (!s_pPacer)
        s_pPacer = new CConnectPacer(QCoreApplication::instance());
    return *s_pPacer;
}

CConnectPacer::CConnectPacer(QObject* pParent) : QObject(pParent)
{
    // A timer of 0 ms fires once per turn of the loop, after the turn's other events.
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &CConnectPacer::slotOnTurn);
}

void CConnectPacer::Run(QObject* pOwner, std::function<void()> fnAttempt)
{
    if (m_nBursts == 0) {
        fnAttempt();
        return;
    }
    // Starting a running timer again would move it among all the program's timers for nothing.
    if (!m_turn.isActive())
        m_turn.start();
    if (m_queue.empty() && m_nThisTurn < kAttemptsPerTurn) {
        ++m_nThisTurn;
        fnAttempt();
        return;
    }
    m_queue.push_back({pOwner, std::move(fnAttempt)});
}

void CConnectPacer::slotOnTurn()
{
    m_nThisTurn = 0;
    while (!m_queue.empty() && m_nThisTurn < kAttemptsPerTurn) {
        const T_Attempt attempt = std::move(m_queue.front());
        m_queue.pop_front();
        if (!attempt.pOwner)
            continue;
        ++m_nThisTurn;
        attempt.fnAttempt();
    }
    if (m_queue.empty())
        m_turn.stop();
}
