#pragma once

#include <QObject>

class QSocketNotifier;

// Ends hoi-cli's event loop with exit code 0 on SIGTERM or SIGINT, so that a command that runs until it
// is stopped (serve) ends in order: the server stops and --save still writes. The signal handler only
// writes to a socket pair; the event loop does the rest.
class CCliSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CCliSignalWatcher(QObject* pParent = nullptr);

private slots:
    void slotOnSignal();

private:
    QSocketNotifier* m_pNotifier = nullptr;
};
