/*
 * Lets a GUI program run on the epoll dispatcher where its platform allows it. Before the
 * application object exists, platform and theme are worked out from arguments and environment, and
 * only a fitting pair gets the dispatcher installed. From then on a pass of the loop does the base
 * class's work first and then delivers queued window system events.
 */
#include "guiepolldispatcher.h"

#include <QCoreApplication>
#include <QString>
#include <qpa/qwindowsysteminterface.h>

namespace {

// What QGuiApplication will take for one of its own options: "-NAME value" (or "--NAME value") among the
// arguments, else the environment variable, else the fallback.
QString QtOption(int argc, char** argv, const char* pszName, const char* pszVariable,
                 const QString& strFallback)
{
    const QByteArray single = QByteArray("-") + pszName;
    const QByteArray dashed = QByteArray("--") + pszName;
    QString strValue = qEnvironmentVariable(pszVariable, strFallback);
    // The last match wins; stopping at i + 1 < argc skips an option that has no value after it.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == single || arg == dashed)
            strValue = QString::fromLocal8Bit(argv[i + 1]);
    }
    return strValue;
}

} // namespace

bool EpollFitsPlatform(int argc, char** argv)
{
    // Plugin parameters after a colon are cut off, so "minimal:x=1" compares as "minimal".
    const QString strPlatform = QtOption(argc, argv, "platform", "QT_QPA_PLATFORM", QStringLiteral("xcb"))
                                    .section(QLatin1Char(':'), 0, 0);
    if (strPlatform != QLatin1String("offscreen") && strPlatform != QLatin1String("minimal"))
        return false;
    const QString strTheme = QtOption(argc, argv, "platformtheme", "QT_QPA_PLATFORMTHEME", QString());
    return !strTheme.contains(QLatin1String("gtk"), Qt::CaseInsensitive);
}

bool CGuiEpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    const bool bWork = CEpollDispatcher::processEvents(flags);
    // This call stands left of || so that it runs even when the base pass did work.
    return QWindowSystemInterface::sendWindowSystemEvents(flags) || bWork;
}

bool CGuiEpollDispatcher::hasPendingEvents()
{
    return CEpollDispatcher::hasPendingEvents() || QWindowSystemInterface::windowSystemEventsQueued() > 0;
}

E_EventDispatcher InstallGuiEventDispatcher(int argc, char** argv)
{
    if (ChosenEventDispatcher() != E_ED_EPOLL)
        return E_ED_QT;
    if (!EpollFitsPlatform(argc, argv))
        return E_ED_QT;
    QCoreApplication::setEventDispatcher(new CGuiEpollDispatcher);
    return E_ED_EPOLL;
}
