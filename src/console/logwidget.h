#pragma once

#include <QDockWidget>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace Ui {
class CLogWidget;
}

// The operation log: every time-stamped line the device manager emits, one paragraph each, newest last.
// Only the newest kMaxLines lines are kept, so that a console left running for weeks stays small and fast.
// A search logs thousands of lines a second: they are added to the view together, a few times a second.
// The view shows the kept lines that pass its filter (device traffic is hidden unless asked for) and
// follows the newest line until the operator scrolls up; lines that come meanwhile light up "New lines".
class CLogWidget : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 10000;
    static constexpr int kFlushMs = 100;
    // Lines added in one turn of the event loop: a turn stays within a few milliseconds.
    static constexpr int kFlushBatch = 200;

    explicit CLogWidget(QWidget* pParent = nullptr);
    ~CLogWidget() override;

public slots:
    void slotOnProgressLog(QString strLog);

private:
    bool IsShown(const QString& strLine) const;
    void Flush();
    void Clear();
    // Shows the kept lines again, after the filter changed.
    void Refill();
    // The selection, or every kept line, traffic and all, when nothing is selected.
    void Copy();
    void FollowEnd();
    void OnScrolled(int nValue);

    std::unique_ptr<Ui::CLogWidget> m_pUi;
    QStringList m_listKept;
    QStringList m_listPending;
    QTimer m_flushTimer;
    // The view shows the newest line; it stops when the operator scrolls away from the end.
    bool m_bFollow = true;
};
