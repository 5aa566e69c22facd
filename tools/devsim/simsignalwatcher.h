#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal of the event loop (through a socket pair), so that the
// simulator ends cleanly.
class CSimSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CSimSignalWatcher(QObject* pParent = nullptr);
    ~CSimSignalWatcher() override;
    bool IsValid() const { return m_pNotifier != nullptr; }

signals:
    void OnTerminate(int nSignal);

private slots:
    void slotOnActivated();

private:
    static void Handler(int nSignal);
    static int s_fds[2];
    QSocketNotifier* m_pNotifier = nullptr;
};
