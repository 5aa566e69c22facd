#pragma once

// The event dispatcher of a program's main thread: Qt's default for the platform, or the epoll one.
enum E_EventDispatcher
{
    E_ED_QT,
    E_ED_EPOLL,
};

// Every program's default: with a thousand device channels the epoll one costs less CPU time and
// blocks the loop for shorter than Qt's.
constexpr E_EventDispatcher kDefaultEventDispatcher = E_ED_EPOLL;

// The default, unless the environment variable HOI_EVENT_DISPATCHER says "epoll" or "qt". It is read
// once, by the first call; an unknown value keeps the default and says so.
E_EventDispatcher ChosenEventDispatcher();

// Installs the chosen dispatcher for a QCoreApplication; call it before the application object exists.
// Returns what runs.
E_EventDispatcher InstallEventDispatcher();
