#pragma once

#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns termination signals into a signal of the event loop, so that a program ends in order (servers
// stopped, projects saved) instead of dying in the middle of its work. The handler only writes the
// signal's number to a socket pair; everything else happens in the event loop.
class CTermSignalWatcher : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; a program calls it before its application object exists so that no signal
    // is lost. Later calls, and watchers made without it, keep the first installation.
    static bool InstallHandlers(const QList<int>& listSignals = {SIGTERM, SIGINT});

    explicit CTermSignalWatcher(QObject* pParent = nullptr);
    bool IsValid() const { return m_pNotifier != nullptr; }

signals:
    void OnTerminate(int nSignal);

private slots:
    void slotOnActivated();

private:
    QSocketNotifier* m_pNotifier = nullptr;
};
