#include "termsignalwatcher.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fdSignal[2] = {-1, -1};

void OnTermSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fdSignal[0], &c, 1);
}
} // namespace

bool CTermSignalWatcher::InstallHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fdSignal) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

CTermSignalWatcher::CTermSignalWatcher(QObject* pParent) : QObject(pParent)
{
    if (g_fdSignal[1] < 0)
        return;
    m_pNotifier = new QSocketNotifier(g_fdSignal[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CTermSignalWatcher::slotOnSignal);
}

void CTermSignalWatcher::slotOnSignal()
{
    char c = 0;
    [[maybe_unused]] const ssize_t n = ::read(g_fdSignal[1], &c, 1);
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* pWidget : widgets) {
        auto* pDialog = qobject_cast<QDialog*>(pWidget);
        if (pDialog && pDialog->isVisible() && pDialog->isModal())
            pDialog->reject();
    }
    QCoreApplication::exit(0);
}
