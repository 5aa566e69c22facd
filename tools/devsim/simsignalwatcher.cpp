/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal: the handler writes the signal number to a
 * socket pair, and a notifier on the other end emits OnTerminate from the event loop. The pair is
 * static, so only one watcher may exist at a time.
 */
#include "simsignalwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

int CSimSignalWatcher::s_fds[2] = {-1, -1};

CSimSignalWatcher::CSimSignalWatcher(QObject* pParent) : QObject(pParent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0)
        return;
    m_pNotifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSimSignalWatcher::slotOnActivated);
    struct sigaction sa = {};
    sa.sa_handler = &CSimSignalWatcher::Handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(nSignal, &sa, nullptr);
    // Writing to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

CSimSignalWatcher::~CSimSignalWatcher()
{
    // Default handling returns before the descriptors close, so Handler cannot write to a closed
    // one.
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(nSignal, SIG_DFL);
    delete m_pNotifier;
    for (int& fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Runs in signal context, where only async-signal-safe calls such as write() are allowed.
void CSimSignalWatcher::Handler(int nSignal)
{
    const unsigned char c = static_cast<unsigned char>(nSignal);
    const ssize_t n = ::write(s_fds[0], &c, 1);
    (void)n;
}

void CSimSignalWatcher::slotOnActivated()
{
    unsigned char c = 0;
    if (::read(s_fds[1], &c, 1) == 1)
        emit OnTerminate(c);
}
