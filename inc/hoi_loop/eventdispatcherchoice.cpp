/*
 * Settles once per process, from an environment variable, which event dispatcher the main thread
 * gets, and hands QCoreApplication a new epoll one if that is the choice.
 */
#include "eventdispatcherchoice.h"

#include "epolldispatcher.h"

#include <QByteArray>
#include <QCoreApplication>

namespace {

E_EventDispatcher ReadChoice()
{
    // An unset variable reads as empty and so gives the default without the warning.
    const QByteArray value = qgetenv("HOI_EVENT_DISPATCHER").trimmed().toLower();
    if (value == "epoll")
        return E_ED_EPOLL;
    if (value == "qt")
        return E_ED_QT;
    if (!value.isEmpty())
        qWarning("HOI_EVENT_DISPATCHER=%s is neither epoll nor qt; the default stays", value.constData());
    return kDefaultEventDispatcher;
}

} // namespace

E_EventDispatcher ChosenEventDispatcher()
{
    static const E_EventDispatcher eChoice = ReadChoice();
    return eChoice;
}

E_EventDispatcher InstallEventDispatcher()
{
    const E_EventDispatcher eChoice = ChosenEventDispatcher();
    if (eChoice == E_ED_EPOLL)
        QCoreApplication::setEventDispatcher(new CEpollDispatcher);
    return eChoice;
}
