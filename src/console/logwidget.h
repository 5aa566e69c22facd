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
    void Flush();
    void Clear();

    std::unique_ptr<Ui::CLogWidget> m_pUi;
    QStringList m_listPending;
    QTimer m_flushTimer;
};
