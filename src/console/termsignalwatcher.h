#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly end: open modal dialogs are rejected and the event loop
// quits, so the main window is destroyed (and the project saved) as on a normal exit. The signal
// handler only writes to a socket pair; the work happens in the event loop.
class CTermSignalWatcher : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; call before the application object exists so that no signal is lost.
    static bool InstallHandlers();

    explicit CTermSignalWatcher(QObject* pParent = nullptr);

private slots:
    void slotOnSignal();

private:
    QSocketNotifier* m_pNotifier = nullptr;
};
