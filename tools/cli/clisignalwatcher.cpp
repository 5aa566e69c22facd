#include "clisignalwatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fdSignal[2] = {-1, -1};

void OnTermSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fdSignal[0], &c, 1);
}
} // namespace

CCliSignalWatcher::CCliSignalWatcher(QObject* pParent) : QObject(pParent)
{
    if (g_fdSignal[1] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fdSignal) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    m_pNotifier = new QSocketNotifier(g_fdSignal[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CCliSignalWatcher::slotOnSignal);
}

void CCliSignalWatcher::slotOnSignal()
{
    char c = 0;
    [[maybe_unused]] const ssize_t n = ::read(g_fdSignal[1], &c, 1);
    QCoreApplication::exit(0);
}
