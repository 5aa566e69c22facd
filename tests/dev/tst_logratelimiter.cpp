// The log limiter alone: how many lines of each source pass, how many are held back, and when and how
// the held-back lines are reported.
#include "hoidev/logratelimiter.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

namespace {
// Short enough for quick reports, long enough that feeding a row's lines never spans a tick (they are
// fed without returning to the event loop anyway).
constexpr int kTickMs = 20;
constexpr int kBurst = CLogRateLimiter::kBurstLines;
constexpr int kRefill = CLogRateLimiter::kLinesPerTick;

QString Source(int nIndex)
{
    return QString("Device('rx %1') recv data").arg(nIndex);
}

// Feeds nLines lines of each source; the lines of each that passed, or -1 when the sources differ.
int Feed(CLogRateLimiter& limiter, int nSources, int nLines)
{
    int nCommon = -1;
    for (int nSource = 0; nSource < nSources; ++nSource) {
        int nAdmitted = 0;
        for (int i = 0; i < nLines; ++i)
            nAdmitted += limiter.Admit(Source(nSource)) ? 1 : 0;
        if (nSource > 0 && nAdmitted != nCommon)
            return -1;
        nCommon = nAdmitted;
    }
    return nCommon;
}

// Waits for the tick's reports: one for each source, each of nCount lines.
bool ReportsCome(QSignalSpy& reports, int nSources, int nCount)
{
    if (!reports.wait(HoiTest::kShortMs) || reports.count() != nSources)
        return false;
    QSet<QString> setSources;
    for (const QList<QVariant>& report : qAsConst(reports)) {
        setSources.insert(report.at(0).toString());
        if (report.at(1).toInt() != nCount)
            return false;
    }
    reports.clear();
    return setSources.size() == nSources && setSources.contains(Source(nSources - 1));
}
} // namespace

class TestLogRateLimiter : public QObject
{
    Q_OBJECT

private slots:
    void budgets_data();
    void budgets();
};

void TestLogRateLimiter::budgets_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("admitted");
    QTest::addColumn<int>("reported");
    // After the first tick's report (none when reported is 0).
    QTest::addColumn<int>("laterLines");
    QTest::addColumn<int>("laterAdmitted");
    QTest::addColumn<int>("laterReported");
    QTest::newRow("a few lines pass") << 1 << 5 << 5 << 0 << 0 << 0 << 0;
    QTest::newRow("a whole burst passes") << 1 << kBurst << kBurst << 0 << 0 << 0 << 0;
    QTest::newRow("one over the burst") << 1 << kBurst + 1 << kBurst << 1 << 0 << 0 << 0;
    QTest::newRow("a flood") << 1 << 50 * kBurst << kBurst << 49 * kBurst << 0 << 0 << 0;
    QTest::newRow("each source its own budget") << 3 << kBurst + 7 << kBurst << 7 << 0 << 0 << 0;
    QTest::newRow("a tick refills a part") << 1 << kBurst + 1 << kBurst << 1 << kRefill << kRefill << 0;
    QTest::newRow("a flood goes on: one report a tick")
        << 2 << 2 * kBurst << kBurst << kBurst << 3 * kRefill << kRefill << 2 * kRefill;
}

void TestLogRateLimiter::budgets()
{
    QFETCH(int, sources);
    QFETCH(int, lines);
    QFETCH(int, admitted);
    QFETCH(int, reported);
    QFETCH(int, laterLines);
    QFETCH(int, laterAdmitted);
    QFETCH(int, laterReported);
    CLogRateLimiter limiter;
    limiter.SetTickMs(kTickMs);
    QSignalSpy reports(&limiter, &CLogRateLimiter::OnSuppressed);

    QCOMPARE(Feed(limiter, sources, lines), admitted);
    if (reported == 0) {
        // Several ticks: nothing held back, nothing reported.
        QVERIFY(!reports.wait(5 * kTickMs));
        return;
    }
    QVERIFY(ReportsCome(reports, sources, reported));
    // Right after the first tick.
    QCOMPARE(Feed(limiter, sources, laterLines), laterAdmitted);
    if (laterReported > 0)
        QVERIFY(ReportsCome(reports, sources, laterReported));
    else
        QVERIFY(!reports.wait(5 * kTickMs));
}

HOI_TEST_GUILESS_MAIN(TestLogRateLimiter)
#include "tst_logratelimiter.moc"
