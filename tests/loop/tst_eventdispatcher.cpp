// The main thread's event dispatcher, as the programs install it: the epoll one by default, Qt's with
// HOI_EVENT_DISPATCHER=qt (the suite's second run holds the epoll one to Qt's behaviour). Timers, socket
// notifiers, posted events, wake-ups from another thread, nested loops and the window system's events.
#include "epolldispatcher.h"
#include "testmain.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected pair of local stream sockets; writing to one end makes the other readable.
class CSocketPair
{
public:
    CSocketPair()
    {
        m_bValid = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) == 0;
    }
    ~CSocketPair()
    {
        if (m_bValid) {
            ::close(m_fds[0]);
            ::close(m_fds[1]);
        }
    }
    CSocketPair(const CSocketPair&) = delete;
    CSocketPair& operator=(const CSocketPair&) = delete;

    bool IsValid() const { return m_bValid; }
    int ReadEnd() const { return m_fds[0]; }
    bool MakeReadable() const { return ::write(m_fds[1], "x", 1) == 1; }
    void Drain() const
    {
        char buf[64];
        while (::read(m_fds[0], buf, sizeof buf) > 0) {
        }
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_bValid = false;
};

// Counts the activations of a read notifier on a socket pair.
struct T_ReadWatch
{
    CSocketPair pair;
    QSocketNotifier notifier{pair.ReadEnd(), QSocketNotifier::Read};
    int nActivations = 0;

    T_ReadWatch()
    {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] { ++nActivations; });
    }
};

bool IsEpollRun()
{
    return qgetenv("HOI_EVENT_DISPATCHER").trimmed().toLower() != "qt";
}

// How late a timer may be on a busy machine and still count as on time.
constexpr int kLateMs = 150;

} // namespace

class TestEventDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void followsTheSwitch();
    void timersFireInOrder_data();
    void timersFireInOrder();
    void timerBookkeeping();
    void zeroTimerStarvesNothing();
    void notifiersAreLevelTriggered();
    void burstLetsTimersThrough_data();
    void burstLetsTimersThrough();
    void writeNotifierAndDisabling();
    void regularFileIsAlwaysReady();
    void removedInsideActivation_data();
    void removedInsideActivation();
    void excludeSocketNotifiers();
    void wakeUpFromAnotherThread();
    void nestedLoopSparesBusyTimer();
    void windowSystemEventsArrive();
    void platformsThatFitEpoll_data();
    void platformsThatFitEpoll();
};

void TestEventDispatcher::followsTheSwitch()
{
    QCOMPARE(QCoreApplication::eventDispatcher()->inherits("CEpollDispatcher"), IsEpollRun());
}

void TestEventDispatcher::timersFireInOrder_data()
{
    QTest::addColumn<int>("nType");
    QTest::newRow("precise") << int(Qt::PreciseTimer);
    QTest::newRow("coarse") << int(Qt::CoarseTimer);
}

// Started together, single-shot timers fire by interval, none early, none much late. The loop blocks in
// the dispatcher between them, so the times are the dispatcher's own.
void TestEventDispatcher::timersFireInOrder()
{
    QFETCH(int, nType);
    const QList<int> intervals = {40, 5, 30, 0, 20, 10};
    QList<int> fired;
    QList<qint64> elapsedNs;
    QEventLoop loop;
    QElapsedTimer clock;
    std::vector<std::unique_ptr<QTimer>> timers;
    clock.start();
    for (const int nIntervalMs : intervals) {
        timers.push_back(std::make_unique<QTimer>());
        QTimer& timer = *timers.back();
        timer.setSingleShot(true);
        timer.setTimerType(Qt::TimerType(nType));
        connect(&timer, &QTimer::timeout, this, [&, nIntervalMs] {
            fired << nIntervalMs;
            elapsedNs << clock.nsecsElapsed();
            if (fired.size() == intervals.size())
                loop.quit();
        });
        timer.start(nIntervalMs);
    }
    QTimer::singleShot(HoiTest::kShortMs, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(fired, QList<int>({0, 5, 10, 20, 30, 40}));
    // Coarse timers may fire up to 5 % early, and Qt's dispatcher keeps them to whole milliseconds, so
    // that edge may come up to one millisecond sooner still.
    const bool bPrecise = nType == Qt::PreciseTimer;
    const double fEarly = bPrecise ? 1.0 : 0.95;
    const qint64 nRoundingNs = bPrecise ? 0 : 1000000;
    for (int i = 0; i < fired.size(); ++i) {
        const QByteArray what = QByteArray::number(fired.at(i)) + " ms timer after " +
                                QByteArray::number(elapsedNs.at(i) / 1e6, 'f', 3) + " ms";
        QVERIFY2(elapsedNs.at(i) >= qint64(fired.at(i) * fEarly * 1e6) - nRoundingNs, what.constData());
        QVERIFY2(elapsedNs.at(i) <= (fired.at(i) + kLateMs) * qint64(1000000), what.constData());
    }
}

// registeredTimers() and remainingTime() know a running timer, and forget it once stopped.
void TestEventDispatcher::timerBookkeeping()
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(1000);
    QAbstractEventDispatcher* pDispatcher = QCoreApplication::eventDispatcher();
    const QList<QAbstractEventDispatcher::TimerInfo> infos = pDispatcher->registeredTimers(&timer);
    QCOMPARE(infos.size(), 1);
    QCOMPARE(infos.at(0).timerId, timer.timerId());
    QCOMPARE(infos.at(0).interval, 1000);
    QCOMPARE(infos.at(0).timerType, Qt::PreciseTimer);
    const int nLeftMs = pDispatcher->remainingTime(timer.timerId());
    QVERIFY2(nLeftMs > 1000 - kLateMs && nLeftMs <= 1000, qPrintable(QString::number(nLeftMs)));

    const int nTimerId = timer.timerId();
    timer.stop();
    QCOMPARE(pDispatcher->remainingTime(nTimerId), -1);
    QVERIFY(pDispatcher->registeredTimers(&timer).isEmpty());
    QVERIFY(!pDispatcher->unregisterTimer(nTimerId));
}

// A zero timer restarting itself leaves room for notifiers, posted calls and other timers.
void TestEventDispatcher::zeroTimerStarvesNothing()
{
    T_ReadWatch watch;
    QVERIFY(watch.pair.IsValid());
    int nTicks = 0;
    QTimer zero;
    connect(&zero, &QTimer::timeout, this, [&nTicks] { ++nTicks; });
    zero.start(0);
    bool bPosted = false;
    QMetaObject::invokeMethod(
        this, [&bPosted] { bPosted = true; }, Qt::QueuedConnection);
    bool bOther = false;
    QTimer::singleShot(20, this, [&bOther] { bOther = true; });
    QVERIFY(watch.pair.MakeReadable());

    QTRY_VERIFY_WITH_TIMEOUT(bPosted && bOther && watch.nActivations > 0, HoiTest::kShortMs);
    QVERIFY(nTicks > 0);
}

// A read notifier keeps firing while data waits, and stops once it is read.
void TestEventDispatcher::notifiersAreLevelTriggered()
{
    T_ReadWatch watch;
    QVERIFY(watch.pair.IsValid());
    QVERIFY(watch.pair.MakeReadable());
    QTRY_VERIFY_WITH_TIMEOUT(watch.nActivations >= 3, HoiTest::kShortMs);

    watch.pair.Drain();
    const int nBefore = watch.nActivations;
    T_ReadWatch sentinel;
    QVERIFY(sentinel.pair.MakeReadable());
    QTRY_VERIFY_WITH_TIMEOUT(sentinel.nActivations >= 3, HoiTest::kShortMs);
    // a drain inside a pass may leave one activation queued in it
    QVERIFY(watch.nActivations <= nBefore + 1);
}

// Sockets ready at once are served in the pass that finds them, the timers due behind them after; once a
// pass has spent its budget on them, a due timer goes ahead of the sockets still waiting.
void TestEventDispatcher::burstLetsTimersThrough_data()
{
    QTest::addColumn<bool>("spent");
    QTest::addColumn<int>("beforeTimer");
    QTest::newRow("within the budget") << false << 4;
    QTest::newRow("budget spent") << true << 1;
}

void TestEventDispatcher::burstLetsTimersThrough()
{
    QFETCH(bool, spent);
    QFETCH(int, beforeTimer);
    auto* pDispatcher = qobject_cast<CEpollDispatcher*>(QCoreApplication::eventDispatcher());
    if (!pDispatcher)
        QSKIP("the budget is the epoll dispatcher's");
    const int64_t nBudgetNs = pDispatcher->NotifierBudgetNs();
    if (spent)
        pDispatcher->SetNotifierBudgetNs(0);
    QString strOrder;
    std::vector<std::unique_ptr<T_ReadWatch>> watches;
    for (int i = 0; i < 4; ++i) {
        watches.push_back(std::make_unique<T_ReadWatch>());
        T_ReadWatch& watch = *watches.back();
        QVERIFY(watch.pair.IsValid() && watch.pair.MakeReadable());
        connect(&watch.notifier, &QSocketNotifier::activated, this, [&strOrder, &watch] {
            watch.pair.Drain();
            strOrder += 's';
        });
    }
    QTimer due; // a timer proper: a single shot of 0 ms would be a posted call
    due.setSingleShot(true);
    connect(&due, &QTimer::timeout, this, [&strOrder] { strOrder += 't'; });
    due.start(0);

    QTRY_COMPARE_WITH_TIMEOUT(strOrder.size(), 5, HoiTest::kShortMs);
    pDispatcher->SetNotifierBudgetNs(nBudgetNs);
    QCOMPARE(strOrder.indexOf('t'), beforeTimer);
}

// A write notifier fires on a writable socket; a disabled notifier stays silent though its socket is
// ready, and fires again once enabled.
void TestEventDispatcher::writeNotifierAndDisabling()
{
    CSocketPair pair;
    QVERIFY(pair.IsValid());
    QSocketNotifier writer(pair.ReadEnd(), QSocketNotifier::Write);
    int nWrites = 0;
    connect(&writer, &QSocketNotifier::activated, this, [&nWrites] { ++nWrites; });
    QTRY_VERIFY_WITH_TIMEOUT(nWrites > 0, HoiTest::kShortMs);

    T_ReadWatch watch;
    watch.notifier.setEnabled(false);
    QVERIFY(watch.pair.MakeReadable());
    writer.setEnabled(false);
    const int nWritesBefore = nWrites;
    T_ReadWatch sentinel;
    QVERIFY(sentinel.pair.MakeReadable());
    QTRY_VERIFY_WITH_TIMEOUT(sentinel.nActivations >= 3, HoiTest::kShortMs);
    QCOMPARE(watch.nActivations, 0);
    QCOMPARE(nWrites, nWritesBefore);

    watch.notifier.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(watch.nActivations > 0, HoiTest::kShortMs);
}

// epoll refuses regular files; their notifiers fire all the same, as poll() reports them ready, and
// stop once removed.
void TestEventDispatcher::regularFileIsAlwaysReady()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    auto pNotifier = std::make_unique<QSocketNotifier>(file.handle(), QSocketNotifier::Read);
    int nActivations = 0;
    connect(pNotifier.get(), &QSocketNotifier::activated, this, [&nActivations] { ++nActivations; });
    QTRY_VERIFY_WITH_TIMEOUT(nActivations >= 3, HoiTest::kShortMs);

    pNotifier.reset();
    const int nBefore = nActivations;
    T_ReadWatch sentinel;
    QVERIFY(sentinel.pair.MakeReadable());
    QTRY_VERIFY_WITH_TIMEOUT(sentinel.nActivations >= 3, HoiTest::kShortMs);
    QCOMPARE(nActivations, nBefore);
}

void TestEventDispatcher::removedInsideActivation_data()
{
    QTest::addColumn<bool>("bTimers");
    QTest::newRow("notifiers") << false;
    QTest::newRow("timers") << true;
}

// Two sources due in the same pass: whichever comes first deletes the other, and puts a new one of the
// same kind in its place (which may reuse its timer id or descriptor). The deleted one never fires; the
// new one fires in a later pass.
void TestEventDispatcher::removedInsideActivation()
{
    QFETCH(bool, bTimers);
    CSocketPair pairs[2];
    std::unique_ptr<QObject> sources[2];
    int nFired = 0;
    bool bReplacementFired = false;
    std::unique_ptr<QObject> replacement;
    std::unique_ptr<CSocketPair> replacementPair;

    const auto fire = [&](int nIndex) {
        ++nFired;
        sources[1 - nIndex].reset();
        if (bTimers) {
            auto* pTimer = new QTimer;
            pTimer->setSingleShot(true);
            connect(pTimer, &QTimer::timeout, this, [&bReplacementFired] { bReplacementFired = true; });
            pTimer->start(0);
            replacement.reset(pTimer);
        } else {
            pairs[nIndex].Drain();
            replacementPair = std::make_unique<CSocketPair>();
            auto* pNotifier = new QSocketNotifier(replacementPair->ReadEnd(), QSocketNotifier::Read);
            connect(pNotifier, &QSocketNotifier::activated, this, [&] {
                bReplacementFired = true;
                replacementPair->Drain();
            });
            replacementPair->MakeReadable();
            replacement.reset(pNotifier);
        }
    };
    for (int i = 0; i < 2; ++i) {
        QVERIFY(pairs[i].IsValid());
        if (bTimers) {
            auto* pTimer = new QTimer;
            pTimer->setSingleShot(true);
            connect(pTimer, &QTimer::timeout, this, [&fire, i] { fire(i); });
            pTimer->start(10);
            sources[i].reset(pTimer);
        } else {
            auto* pNotifier = new QSocketNotifier(pairs[i].ReadEnd(), QSocketNotifier::Read);
            connect(pNotifier, &QSocketNotifier::activated, this, [&fire, i] { fire(i); });
            sources[i].reset(pNotifier);
        }
    }
    if (!bTimers)
        for (const CSocketPair& pair : pairs)
            QVERIFY(pair.MakeReadable());

    QTRY_VERIFY_WITH_TIMEOUT(bReplacementFired, HoiTest::kShortMs);
    QCOMPARE(nFired, 1);
}

// Processing without the notifiers leaves a ready socket alone, even while waiting for a timer.
void TestEventDispatcher::excludeSocketNotifiers()
{
    if (!IsEpollRun())
        QSKIP("Qt's glib dispatcher, the default one, activates notifiers all the same");
    T_ReadWatch watch;
    QVERIFY(watch.pair.MakeReadable());
    bool bTimer = false;
    QTimer::singleShot(20, this, [&bTimer] { bTimer = true; });
    QElapsedTimer clock;
    clock.start();
    while (!bTimer && clock.elapsed() < HoiTest::kShortMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::WaitForMoreEvents);
    QVERIFY(bTimer);
    QCOMPARE(watch.nActivations, 0);

    QTRY_VERIFY_WITH_TIMEOUT(watch.nActivations > 0, HoiTest::kShortMs);
}

// A loop blocked with nothing to wait for but a distant timer wakes for a call posted by another
// thread, and for the interrupt of its quit.
void TestEventDispatcher::wakeUpFromAnotherThread()
{
    QTimer distant;
    distant.start(HoiTest::kMediumMs);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    guard.start(HoiTest::kShortMs);
    int nCalls = 0;
    std::unique_ptr<QThread> thread(QThread::create([this, &loop, &nCalls] {
        QMetaObject::invokeMethod(
            this, [&nCalls] { ++nCalls; }, Qt::QueuedConnection);
        // the quit comes from this thread too: exit() interrupts the waiting dispatcher
        QMetaObject::invokeMethod(
            this,
            [&loop, &nCalls] {
                if (nCalls == 1)
                    loop.exit(0);
            },
            Qt::QueuedConnection);
    }));
    QTimer::singleShot(0, thread.get(), [&thread] { thread->start(); });
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(nCalls, 1);
    thread->wait();
}

// A timer whose handler runs a nested loop does not fire again inside it, while other timers and
// notifiers do; afterwards it keeps its rhythm.
void TestEventDispatcher::nestedLoopSparesBusyTimer()
{
    T_ReadWatch watch;
    QTimer busy;
    int nBusy = 0;
    int nInner = 0;
    bool bInnerNotifier = false;
    connect(&busy, &QTimer::timeout, this, [&] {
        if (++nBusy != 1)
            return;
        QEventLoop nested;
        QTimer inner;
        connect(&inner, &QTimer::timeout, &nested, [&] {
            if (++nInner == 5)
                nested.quit();
        });
        inner.start(5);
        QVERIFY(watch.pair.MakeReadable());
        connect(&watch.notifier, &QSocketNotifier::activated, &nested, [&] {
            bInnerNotifier = true;
            watch.pair.Drain();
        });
        nested.exec();
    });
    busy.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(nBusy >= 3, HoiTest::kShortMs);
    QCOMPARE(nInner, 5);
    QVERIFY(bInnerNotifier);
}

// What the window system reports (here the offscreen platform's exposure of a shown window) reaches the
// window.
void TestEventDispatcher::windowSystemEventsArrive()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, HoiTest::kShortMs));
}

void TestEventDispatcher::platformsThatFitEpoll_data()
{
    QTest::addColumn<QByteArray>("platformVar");
    QTest::addColumn<QByteArray>("themeVar");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("bFits");
    const QStringList none;
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << none << true;
    QTest::newRow("minimal") << QByteArray("minimal") << QByteArray() << none << true;
    QTest::newRow("offscreen with options")
        << QByteArray("offscreen:fontengine=freetype") << QByteArray() << none << true;
    QTest::newRow("xcb") << QByteArray("xcb") << QByteArray() << none << false;
    QTest::newRow("wayland") << QByteArray("wayland") << QByteArray() << none << false;
    QTest::newRow("unset, so X11") << QByteArray() << QByteArray() << none << false;
    QTest::newRow("argument over variable")
        << QByteArray("offscreen") << QByteArray() << QStringList({"-platform", "xcb"}) << false;
    QTest::newRow("double dash argument")
        << QByteArray("xcb") << QByteArray() << QStringList({"--platform", "offscreen"}) << true;
    QTest::newRow("GTK theme") << QByteArray("offscreen") << QByteArray("gtk3") << none << false;
    QTest::newRow("GTK theme argument")
        << QByteArray("offscreen") << QByteArray() << QStringList({"-platformtheme", "gtk3"}) << false;
    QTest::newRow("other theme") << QByteArray("offscreen") << QByteArray("qt5ct") << none << true;
}

// The windowed programs keep Qt's dispatcher where the platform's events would not arrive otherwise.
void TestEventDispatcher::platformsThatFitEpoll()
{
    QFETCH(QByteArray, platformVar);
    QFETCH(QByteArray, themeVar);
    QFETCH(QStringList, args);
    QFETCH(bool, bFits);
    const QByteArray oldPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray oldTheme = qgetenv("QT_QPA_PLATFORMTHEME");
    const auto setVar = [](const char* pszName, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(pszName);
        else
            qputenv(pszName, value);
    };
    setVar("QT_QPA_PLATFORM", platformVar);
    setVar("QT_QPA_PLATFORMTHEME", themeVar);
    std::vector<QByteArray> argBytes = {"program"};
    for (const QString& strArg : args)
        argBytes.push_back(strArg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : argBytes)
        argv.push_back(arg.data());
    const bool bResult = EpollFitsPlatform(int(argv.size()), argv.data());
    setVar("QT_QPA_PLATFORM", oldPlatform);
    setVar("QT_QPA_PLATFORMTHEME", oldTheme);
    QCOMPARE(bResult, bFits);
}

HOI_TEST_MAIN(TestEventDispatcher)
#include "tst_eventdispatcher.moc"
