#pragma once

#include <QDockWidget>
#include <memory>

namespace Ui {
class CLogWidget;
}

// The operation log: every time-stamped line the device manager emits, one paragraph each, newest last.
// Only the newest kMaxLines lines are kept, so that a console left running for weeks stays small and fast.
class CLogWidget : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 10000;

    explicit CLogWidget(QWidget* pParent = nullptr);
    ~CLogWidget() override;

public slots:
    void slotOnProgressLog(QString strLog);

private:
    std::unique_ptr<Ui::CLogWidget> m_pUi;
};
