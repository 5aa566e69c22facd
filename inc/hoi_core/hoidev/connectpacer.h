#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

// Spreads the connect attempts of many devices over several turns of the event loop. Opening a
// connection is the dearest part of queuing a device's commands, and an operation on hundreds of devices
// that opened all of them at once would hold the loop (and the window) for a long time. Within a burst,
// a small batch of attempts runs at once and the rest follow, a batch per turn, in the order asked for.
// Outside a burst every attempt runs at once.
class CConnectPacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAttemptsPerTurn = 16;

    // While one lives, attempts are paced. An operation that connects many devices holds one while it
    // queues their commands.
    class CBurst
    {
    public:
        CBurst();
        ~CBurst();
        CBurst(const CBurst&) = delete;
        CBurst& operator=(const CBurst&) = delete;
    };

    static CConnectPacer& Instance();

    // Runs the attempt now or in a later turn; an attempt whose owner is gone by then is dropped.
    void Run(QObject* pOwner, std::function<void()> fnAttempt);
    int WaitingCount() const { return int(m_queue.size()); }

private:
    explicit CConnectPacer(QObject* pParent);
    void slotOnTurn();

    struct T_Attempt
    {
        QPointer<QObject> pOwner;
        std::function<void()> fnAttempt;
    };

    QTimer m_turn;
    int m_nBursts = 0;
    // Attempts made since the turn began.
    int m_nThisTurn = 0;
    std::deque<T_Attempt> m_queue;
};
