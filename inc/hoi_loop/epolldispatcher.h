#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <cstdint>
#include <deque>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

struct epoll_event;
struct timespec;

// An event dispatcher for Linux built on epoll, for a program's main thread. Qt's own dispatchers hand
// every socket to poll() on each iteration, and the glib one adds and removes a poll source each time a
// write notifier is switched on or off; with a thousand device channels that costs more than serving
// them. Here waiting costs O(ready sockets) and registering or removing a notifier O(1).
//
// Socket notifiers are level-triggered; the read, write and exception notifiers of one descriptor share
// one epoll entry. Timers live in a deadline-ordered set and bound the epoll wait (to the nanosecond
// where the kernel has epoll_pwait2, else in whole milliseconds rounded up); each timer fires at most
// once per pass and never while its own timer event is still being handled further up the stack. An
// eventfd carries wakeUp() (which any thread may call) and interrupt(). Notifiers and timers may be added
// or removed from inside their own activation, and event loops may nest: pending activations are kept in
// one queue that a nested loop continues. A pass hands out notifier activations for a few milliseconds
// at most and leaves the rest queued for the next, so that a burst of ready sockets (hundreds of devices
// answering at once) never holds back the timers, posted events and repaints behind it for long.
class CEpollDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT

public:
    explicit CEpollDispatcher(QObject* pParent = nullptr);
    ~CEpollDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;

    void registerSocketNotifier(QSocketNotifier* pNotifier) override;
    void unregisterSocketNotifier(QSocketNotifier* pNotifier) override;

    void registerTimer(int nTimerId, int nIntervalMs, Qt::TimerType eType, QObject* pObject) override;
    bool unregisterTimer(int nTimerId) override;
    bool unregisterTimers(QObject* pObject) override;
    QList<TimerInfo> registeredTimers(QObject* pObject) const override;
    int remainingTime(int nTimerId) override;

    void wakeUp() override;
    void interrupt() override;
    void flush() override;

    // Test seam: how long one pass may hand out notifier activations before it lets the rest wait.
    int64_t NotifierBudgetNs() const { return m_nNotifierBudgetNs; }
    void SetNotifierBudgetNs(int64_t nBudgetNs) { m_nNotifierBudgetNs = nBudgetNs; }

private:
    // The notifiers of one descriptor, by QSocketNotifier::Type, and which of them wait in the queue
    // (bit 1 << type).
    struct T_FdEntry
    {
        QSocketNotifier* apNotifiers[3] = {nullptr, nullptr, nullptr};
        unsigned nQueuedTypes = 0;
        bool bUnpollable = false;
    };
    struct T_Timer
    {
        int nIntervalMs = 0;
        Qt::TimerType eType = Qt::CoarseTimer;
        QObject* pObject = nullptr;
        int64_t nDeadlineNs = 0;
        bool bActive = false; // its timer event is being handled
    };
    using TimerKey = std::pair<int64_t, int>; // deadline, timer id

    static int64_t NowNs();
    T_FdEntry* Entry(int fd);
    void UpdateEpoll(int fd);
    void SetUnpollable(int fd, bool bUnpollable);
    bool IsEmpty(const T_FdEntry& entry) const;
    int64_t WaitTimeoutNs(QEventLoop::ProcessEventsFlags flags) const;
    int64_t NextDeadlineNs() const;
    bool Wait(int64_t nTimeoutNs, bool bNotifiers);
    int EpollWait(struct epoll_event* pEvents, const struct timespec* pTimeout, int64_t nTimeoutNs);
    void QueueActivations(int fd, uint32_t nEvents);
    bool QueueNotifier(int fd, int nType);
    void DrainWakeUp();
    bool SendPosted();
    int ActivateNotifiers();
    int ActivateTimers();
    bool ActivateTimer(int nTimerId, int64_t nNowNs);
    void Schedule(int nTimerId, T_Timer& timer, int64_t nFromNs);
    void EraseTimer(std::unordered_map<int, T_Timer>::iterator it);

    int m_epollFd = -1;
    int m_wakeFd = -1;
    bool m_bHavePwait2 = true;
    int64_t m_nNotifierBudgetNs;
    std::atomic<bool> m_bWakePending{false};
    std::atomic<bool> m_bInterrupted{false};

    std::vector<T_FdEntry> m_fds; // indexed by descriptor
    struct T_Queued
    {
        QSocketNotifier* pNotifier;
        int fd;
        int nType;
    };
    std::deque<T_Queued> m_queue;  // activations waiting to be sent, across nested loops
    std::vector<int> m_unpollable; // descriptors that epoll refuses

    std::unordered_map<int, T_Timer> m_timers;
    std::set<TimerKey> m_deadlines;
};
