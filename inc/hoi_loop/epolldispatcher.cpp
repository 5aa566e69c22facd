#include "epolldispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kMaxEvents = 256;
// A quarter of a frame: what a burst leaves of the frame goes to the timers and repaints behind it.
constexpr int64_t kNotifierBudgetNs = 4000000;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerS = 1000000000;

// What epoll reports that concerns each notifier type (as poll() results are read by Qt): a hang-up
// or an error is news for the reader, an error also for the writer.
constexpr uint32_t kReadEvents = EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP;
constexpr uint32_t kWriteEvents = EPOLLOUT | EPOLLERR;
constexpr uint32_t kExceptionEvents = EPOLLPRI;
constexpr uint32_t kWanted[3] = {EPOLLIN | EPOLLRDHUP, EPOLLOUT, EPOLLPRI};

} // namespace

CEpollDispatcher::CEpollDispatcher(QObject* pParent)
    : QAbstractEventDispatcher(pParent), m_nNotifierBudgetNs(kNotifierBudgetNs)
{
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epollFd < 0 || m_wakeFd < 0)
        qFatal("epoll dispatcher: epoll or eventfd unavailable: %s", std::strerror(errno));
    struct epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.fd = m_wakeFd;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev) != 0)
        qFatal("epoll dispatcher: epoll_ctl on the eventfd: %s", std::strerror(errno));
}

CEpollDispatcher::~CEpollDispatcher()
{
    ::close(m_wakeFd);
    ::close(m_epollFd);
}

int64_t CEpollDispatcher::NowNs()
{
    struct timespec ts = {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNsPerS + ts.tv_nsec;
}

// ---- event loop

bool CEpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_bInterrupted.store(false);
    emit awake();
    bool bWork = SendPosted();
    if (m_bInterrupted.load())
        return bWork;

    const bool bNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    const int64_t nTimeoutNs = bWork ? 0 : WaitTimeoutNs(flags);
    if (nTimeoutNs != 0)
        emit aboutToBlock();
    if (Wait(nTimeoutNs, bNotifiers))
        bWork = SendPosted() || bWork;
    if (nTimeoutNs != 0)
        emit awake();

    int nActivated = bNotifiers ? ActivateNotifiers() : 0;
    if (!(flags & QEventLoop::X11ExcludeTimers))
        nActivated += ActivateTimers();
    return bWork || nActivated > 0;
}

// 0 when there is something to do already, -1 to wait for an event, else up to the next timer.
int64_t CEpollDispatcher::WaitTimeoutNs(QEventLoop::ProcessEventsFlags flags) const
{
    const bool bNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    if (!(flags & QEventLoop::WaitForMoreEvents) ||
        (bNotifiers && !(m_queue.empty() && m_unpollable.empty())) || m_bWakePending.load())
        return 0;
    if (flags & QEventLoop::X11ExcludeTimers)
        return -1;
    const int64_t nDeadlineNs = NextDeadlineNs();
    if (nDeadlineNs < 0)
        return -1;
    return std::max<int64_t>(nDeadlineNs - NowNs(), 0);
}

// The first deadline of a timer that may fire (not one busy in an outer loop), or -1.
int64_t CEpollDispatcher::NextDeadlineNs() const
{
    for (const TimerKey& key : m_deadlines)
        if (!m_timers.at(key.second).bActive)
            return key.first;
    return -1;
}

// Waits and queues the notifiers that became ready; true when wakeUp() was called.
bool CEpollDispatcher::Wait(int64_t nTimeoutNs, bool bNotifiers)
{
    struct timespec timeout = {};
    timeout.tv_sec = static_cast<time_t>(nTimeoutNs / kNsPerS);
    timeout.tv_nsec = static_cast<long>(nTimeoutNs % kNsPerS);
    const struct timespec* pTimeout = nTimeoutNs < 0 ? nullptr : &timeout;
    if (!bNotifiers) {
        // only the eventfd may end this wait
        struct pollfd pfd = {m_wakeFd, POLLIN, 0};
        if (::ppoll(&pfd, 1, pTimeout, nullptr) <= 0)
            return false;
        DrainWakeUp();
        return true;
    }
    struct epoll_event events[kMaxEvents];
    const int n = EpollWait(events, pTimeout, nTimeoutNs);
    bool bWoken = false;
    for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == m_wakeFd) {
            DrainWakeUp();
            bWoken = true;
        } else
            QueueActivations(events[i].data.fd, events[i].events);
    }
    for (const int fd : m_unpollable)
        QueueActivations(fd, EPOLLIN | EPOLLOUT);
    return bWoken;
}

// epoll_pwait2() waits to the nanosecond, so that a precise timer is not late by the rounding of its
// wait to whole milliseconds; kernels before 5.11 lack it and get epoll_wait(), rounded up.
int CEpollDispatcher::EpollWait(struct epoll_event* pEvents, const struct timespec* pTimeout,
                                int64_t nTimeoutNs)
{
    if (m_bHavePwait2) {
        const int n = ::epoll_pwait2(m_epollFd, pEvents, kMaxEvents, pTimeout, nullptr);
        if (n >= 0 || errno != ENOSYS)
            return n;
        m_bHavePwait2 = false;
    }
    const int nTimeoutMs =
        nTimeoutNs < 0
            ? -1
            : static_cast<int>(std::min<int64_t>((nTimeoutNs + kNsPerMs - 1) / kNsPerMs, INT32_MAX));
    return ::epoll_wait(m_epollFd, pEvents, kMaxEvents, nTimeoutMs);
}

void CEpollDispatcher::DrainWakeUp()
{
    uint64_t nCount = 0;
    const ssize_t n = ::read(m_wakeFd, &nCount, sizeof nCount);
    (void)n;
}

// Clears the wake-up first, so that an event posted while sending wakes the next wait.
bool CEpollDispatcher::SendPosted()
{
    const bool bWasPending = m_bWakePending.exchange(false);
    QCoreApplication::sendPostedEvents();
    return bWasPending;
}

bool CEpollDispatcher::hasPendingEvents()
{
    return m_bWakePending.load() || !m_queue.empty();
}

void CEpollDispatcher::wakeUp()
{
    if (m_bWakePending.exchange(true))
        return;
    const uint64_t nOne = 1;
    const ssize_t n = ::write(m_wakeFd, &nOne, sizeof nOne);
    (void)n;
}

void CEpollDispatcher::interrupt()
{
    m_bInterrupted.store(true);
    wakeUp();
}

void CEpollDispatcher::flush() {}

// ---- socket notifiers

CEpollDispatcher::T_FdEntry* CEpollDispatcher::Entry(int fd)
{
    return fd >= 0 && static_cast<size_t>(fd) < m_fds.size() ? &m_fds[static_cast<size_t>(fd)] : nullptr;
}

bool CEpollDispatcher::IsEmpty(const T_FdEntry& entry) const
{
    return !entry.apNotifiers[0] && !entry.apNotifiers[1] && !entry.apNotifiers[2];
}

void CEpollDispatcher::registerSocketNotifier(QSocketNotifier* pNotifier)
{
    const int fd = static_cast<int>(pNotifier->socket());
    const int nType = static_cast<int>(pNotifier->type());
    if (fd < 0 || nType < 0 || nType > 2)
        return;
    if (static_cast<size_t>(fd) >= m_fds.size())
        m_fds.resize(std::max<size_t>(static_cast<size_t>(fd) + 1, m_fds.size() * 2));
    QSocketNotifier*& pSlot = m_fds[static_cast<size_t>(fd)].apNotifiers[nType];
    if (pSlot && pSlot != pNotifier)
        qWarning("epoll dispatcher: a second socket notifier of the same type for descriptor %d", fd);
    pSlot = pNotifier;
    UpdateEpoll(fd);
}

void CEpollDispatcher::unregisterSocketNotifier(QSocketNotifier* pNotifier)
{
    const int fd = static_cast<int>(pNotifier->socket());
    const int nType = static_cast<int>(pNotifier->type());
    T_FdEntry* pEntry = Entry(fd);
    if (!pEntry || nType < 0 || nType > 2 || pEntry->apNotifiers[nType] != pNotifier)
        return;
    pEntry->apNotifiers[nType] = nullptr;
    if (pEntry->nQueuedTypes & (1u << nType)) {
        pEntry->nQueuedTypes &= ~(1u << nType);
        m_queue.erase(std::find_if(m_queue.begin(), m_queue.end(),
                                   [pNotifier](const T_Queued& q) { return q.pNotifier == pNotifier; }));
    }
    UpdateEpoll(fd);
}

// Makes the epoll entry of fd ask for what its notifiers want. The descriptor may have been closed
// (and even reused) behind a notifier's back, so a failing modify is retried as an add and vice versa.
void CEpollDispatcher::UpdateEpoll(int fd)
{
    T_FdEntry& entry = m_fds[static_cast<size_t>(fd)];
    if (IsEmpty(entry)) {
        SetUnpollable(fd, false);
        ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
        return;
    }
    struct epoll_event ev = {};
    for (int nType = 0; nType < 3; ++nType)
        if (entry.apNotifiers[nType])
            ev.events |= kWanted[nType];
    ev.data.fd = fd;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &ev) == 0)
        return;
    if (errno == ENOENT && ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) == 0)
        return;
    if (errno == EPERM) {
        SetUnpollable(fd, true);
        return;
    }
    qWarning("epoll dispatcher: descriptor %d cannot be watched: %s", fd, std::strerror(errno));
}

// epoll refuses regular files and the like, which poll() reports ready at all times; their notifiers
// are activated on every pass, as Qt's dispatchers do.
void CEpollDispatcher::SetUnpollable(int fd, bool bUnpollable)
{
    T_FdEntry& entry = m_fds[static_cast<size_t>(fd)];
    if (entry.bUnpollable == bUnpollable)
        return;
    entry.bUnpollable = bUnpollable;
    if (bUnpollable)
        m_unpollable.push_back(fd);
    else
        m_unpollable.erase(std::find(m_unpollable.begin(), m_unpollable.end(), fd));
}

void CEpollDispatcher::QueueActivations(int fd, uint32_t nEvents)
{
    const T_FdEntry* pEntry = Entry(fd);
    if (!pEntry)
        return;
    bool bQueued = (nEvents & kReadEvents) && QueueNotifier(fd, QSocketNotifier::Read);
    bQueued = ((nEvents & kWriteEvents) && QueueNotifier(fd, QSocketNotifier::Write)) || bQueued;
    bQueued = ((nEvents & kExceptionEvents) && QueueNotifier(fd, QSocketNotifier::Exception)) || bQueued;
    // A hang-up or an error cannot be masked: someone must hear of it, or the wait would spin.
    for (int nType = 0; nType < 3 && !bQueued; ++nType)
        bQueued = QueueNotifier(fd, nType);
}

// True when the notifier is registered (and now queued, once).
bool CEpollDispatcher::QueueNotifier(int fd, int nType)
{
    T_FdEntry& entry = m_fds[static_cast<size_t>(fd)];
    QSocketNotifier* pNotifier = entry.apNotifiers[nType];
    if (!pNotifier)
        return false;
    if (!(entry.nQueuedTypes & (1u << nType))) {
        m_queue.push_back(T_Queued{pNotifier, fd, nType});
        entry.nQueuedTypes |= 1u << nType;
    }
    return true;
}

// Sends the queued activations until the pass's budget is spent; what a handler unregisters leaves the
// queue with it. The next pass does not wait while activations are left.
int CEpollDispatcher::ActivateNotifiers()
{
    const int64_t nEndNs = NowNs() + m_nNotifierBudgetNs;
    int nActivated = 0;
    while (!m_queue.empty() && (nActivated == 0 || NowNs() < nEndNs)) {
        const T_Queued next = m_queue.front();
        m_queue.pop_front();
        m_fds[static_cast<size_t>(next.fd)].nQueuedTypes &= ~(1u << next.nType);
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(next.pNotifier, &event);
        ++nActivated;
    }
    return nActivated;
}

// ---- timers

void CEpollDispatcher::registerTimer(int nTimerId, int nIntervalMs, Qt::TimerType eType, QObject* pObject)
{
    T_Timer timer;
    timer.eType = eType;
    // very coarse timers have the resolution of a second
    timer.nIntervalMs = eType == Qt::VeryCoarseTimer ? (nIntervalMs + 500) / 1000 * 1000 : nIntervalMs;
    timer.pObject = pObject;
    timer.nDeadlineNs = NowNs() + int64_t{timer.nIntervalMs} * kNsPerMs;
    const auto it = m_timers.find(nTimerId);
    if (it != m_timers.end())
        EraseTimer(it);
    m_timers.emplace(nTimerId, timer);
    m_deadlines.emplace(timer.nDeadlineNs, nTimerId);
}

bool CEpollDispatcher::unregisterTimer(int nTimerId)
{
    const auto it = m_timers.find(nTimerId);
    if (it == m_timers.end())
        return false;
    EraseTimer(it);
    return true;
}

bool CEpollDispatcher::unregisterTimers(QObject* pObject)
{
    bool bAny = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second.pObject != pObject) {
            ++it;
            continue;
        }
        m_deadlines.erase(TimerKey(it->second.nDeadlineNs, it->first));
        it = m_timers.erase(it);
        bAny = true;
    }
    return bAny;
}

void CEpollDispatcher::EraseTimer(std::unordered_map<int, T_Timer>::iterator it)
{
    m_deadlines.erase(TimerKey(it->second.nDeadlineNs, it->first));
    m_timers.erase(it);
}

QList<QAbstractEventDispatcher::TimerInfo> CEpollDispatcher::registeredTimers(QObject* pObject) const
{
    QList<TimerInfo> list;
    for (const auto& item : m_timers)
        if (item.second.pObject == pObject)
            list.append(TimerInfo(item.first, item.second.nIntervalMs, item.second.eType));
    return list;
}

int CEpollDispatcher::remainingTime(int nTimerId)
{
    const auto it = m_timers.find(nTimerId);
    if (it == m_timers.end())
        return -1;
    const int64_t nLeftNs = it->second.nDeadlineNs - NowNs();
    return nLeftNs <= 0 ? 0 : static_cast<int>((nLeftNs + kNsPerMs - 1) / kNsPerMs);
}

// Fires the timers due now. Those a handler registers are not due before their interval, so a pass
// ends even with zero timers restarting themselves.
int CEpollDispatcher::ActivateTimers()
{
    const int64_t nNowNs = NowNs();
    std::vector<int> due;
    for (auto it = m_deadlines.begin(); it != m_deadlines.end() && it->first <= nNowNs; ++it)
        due.push_back(it->second);
    int nActivated = 0;
    for (const int nTimerId : due)
        nActivated += ActivateTimer(nTimerId, nNowNs) ? 1 : 0;
    return nActivated;
}

bool CEpollDispatcher::ActivateTimer(int nTimerId, int64_t nNowNs)
{
    auto it = m_timers.find(nTimerId);
    // gone, restarted or still busy in an outer loop since the list was taken
    if (it == m_timers.end() || it->second.bActive || it->second.nDeadlineNs > nNowNs)
        return false;
    Schedule(nTimerId, it->second, nNowNs);
    it->second.bActive = true;
    QObject* pObject = it->second.pObject;
    QTimerEvent event(nTimerId);
    QCoreApplication::sendEvent(pObject, &event);
    it = m_timers.find(nTimerId);
    if (it != m_timers.end())
        it->second.bActive = false;
    return true;
}

// The next deadline keeps a precise timer's rhythm, unless it has fallen behind by a whole interval.
void CEpollDispatcher::Schedule(int nTimerId, T_Timer& timer, int64_t nFromNs)
{
    m_deadlines.erase(TimerKey(timer.nDeadlineNs, nTimerId));
    const int64_t nIntervalNs = int64_t{timer.nIntervalMs} * kNsPerMs;
    timer.nDeadlineNs += nIntervalNs;
    if (timer.eType != Qt::PreciseTimer || timer.nDeadlineNs < nFromNs)
        timer.nDeadlineNs = nFromNs + nIntervalNs;
    m_deadlines.emplace(timer.nDeadlineNs, nTimerId);
}
