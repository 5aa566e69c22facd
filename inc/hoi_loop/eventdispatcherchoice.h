#pragma once

// The event dispatcher of a program's main thread: Qt's default for the platform, or the epoll one.
enum E_EventDispatcher
{
    E_ED_QT,
    E_ED_EPOLL,
};

// The environment variable HOI_EVENT_DISPATCHER ("epoll" or "qt") overrides the program's default. It
// is read once, by the first call; an unknown value keeps the default and says so.
E_EventDispatcher ChosenEventDispatcher(E_EventDispatcher eDefault);

// Installs the chosen dispatcher for a QCoreApplication; call it before the application object exists.
// Returns what runs.
E_EventDispatcher InstallEventDispatcher(E_EventDispatcher eDefault);
