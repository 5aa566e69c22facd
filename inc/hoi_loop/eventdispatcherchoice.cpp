#include "eventdispatcherchoice.h"

#include "epolldispatcher.h"

#include <QByteArray>
#include <QCoreApplication>

namespace {

constexpr int kNoChoice = -1;

int ReadChoice()
{
    const QByteArray value = qgetenv("HOI_EVENT_DISPATCHER").trimmed().toLower();
    if (value == "epoll")
        return E_ED_EPOLL;
    if (value == "qt")
        return E_ED_QT;
    if (!value.isEmpty())
        qWarning("HOI_EVENT_DISPATCHER=%s is neither epoll nor qt; the default stays", value.constData());
    return kNoChoice;
}

} // namespace

E_EventDispatcher ChosenEventDispatcher(E_EventDispatcher eDefault)
{
    static const int nChoice = ReadChoice();
    return nChoice == kNoChoice ? eDefault : static_cast<E_EventDispatcher>(nChoice);
}

E_EventDispatcher InstallEventDispatcher(E_EventDispatcher eDefault)
{
    const E_EventDispatcher eChoice = ChosenEventDispatcher(eDefault);
    if (eChoice == E_ED_EPOLL)
        QCoreApplication::setEventDispatcher(new CEpollDispatcher);
    return eChoice;
}
