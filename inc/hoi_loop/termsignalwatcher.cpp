/*
 * Carries a Unix signal into the Qt event loop over a socket pair: the handler writes one byte to
 * end 0, a notifier on end 1 wakes the loop, and the slot reads the byte and emits it.
 */
#include "termsignalwatcher.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fdSignal[2] = {-1, -1};

void OnSignal(int nSignal)
{
    // A handler may only make async-signal-safe calls, and write() is one.
    const unsigned char c = static_cast<unsigned char>(nSignal);
    [[maybe_unused]] const ssize_t n = ::write(g_fdSignal[0], &c, 1);
}
} // namespace

bool CTermSignalWatcher::InstallHandlers(const QList<int>& listSignals)
{
    if (g_fdSignal[1] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fdSignal) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool bOk = true;
    for (const int nSignal : listSignals)
        bOk = ::sigaction(nSignal, &action, nullptr) == 0 && bOk;
    return bOk;
}

CTermSignalWatcher::CTermSignalWatcher(QObject* pParent) : QObject(pParent)
{
    if (!InstallHandlers())
        return;
    m_pNotifier = new QSocketNotifier(g_fdSignal[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CTermSignalWatcher::slotOnActivated);
}

void CTermSignalWatcher::slotOnActivated()
{
    // One byte per activation is enough, as a level-triggered notifier fires again while more are
    // waiting.
    unsigned char c = 0;
    if (::read(g_fdSignal[1], &c, 1) == 1)
        emit OnTerminate(c);
}
