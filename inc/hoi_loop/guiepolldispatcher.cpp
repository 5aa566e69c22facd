#include "guiepolldispatcher.h"

#include <QCoreApplication>
#include <QString>
#include <qpa/qwindowsysteminterface.h>

namespace {

// The platform plugin QGuiApplication will load: -platform NAME, else QT_QPA_PLATFORM, else X11.
QString PlatformName(int argc, char** argv)
{
    QString strName = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-platform" || arg == "--platform")
            strName = QString::fromLocal8Bit(argv[i + 1]);
    }
    return strName.section(QLatin1Char(':'), 0, 0);
}

} // namespace

bool CGuiEpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    const bool bWork = CEpollDispatcher::processEvents(flags);
    return QWindowSystemInterface::sendWindowSystemEvents(flags) || bWork;
}

bool CGuiEpollDispatcher::hasPendingEvents()
{
    return CEpollDispatcher::hasPendingEvents() || QWindowSystemInterface::windowSystemEventsQueued() > 0;
}

E_EventDispatcher InstallGuiEventDispatcher(E_EventDispatcher eDefault, int argc, char** argv)
{
    if (ChosenEventDispatcher(eDefault) != E_ED_EPOLL)
        return E_ED_QT;
    const QString strPlatform = PlatformName(argc, argv);
    if (strPlatform != QLatin1String("offscreen") && strPlatform != QLatin1String("minimal"))
        return E_ED_QT;
    QCoreApplication::setEventDispatcher(new CGuiEpollDispatcher);
    return E_ED_EPOLL;
}
