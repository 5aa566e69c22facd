#pragma once

#include "epolldispatcher.h"
#include "eventdispatcherchoice.h"

// The epoll dispatcher for a QApplication. Platform plugins queue what the window system reports
// (exposures, input, screen changes) and wake the dispatcher; Qt's dispatchers for them then hand the
// queue on, and so does this one.
class CGuiEpollDispatcher : public CEpollDispatcher
{
    Q_OBJECT

public:
    using CEpollDispatcher::CEpollDispatcher;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;
};

// Installs the chosen dispatcher for a QApplication; call it before the application object exists, with
// the program's arguments. The epoll one runs only on platforms whose events all come through the
// window system's queue (offscreen, minimal) and without a GTK platform theme (which needs glib's main
// loop); the X11 plugin reads its display connection from dispatchers of its own, so there, as on every
// other platform, Qt's default stays. Returns what runs.
E_EventDispatcher InstallGuiEventDispatcher(int argc, char** argv);

// Whether the platform (and platform theme) that these arguments and the environment give a
// QApplication let the epoll dispatcher run, as above.
bool EpollFitsPlatform(int argc, char** argv);
