#include "addresswatch.h"

#include <QSocketNotifier>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

CAddressWatch::CAddressWatch(QObject* pParent) : QObject(pParent) {}

void CAddressWatch::MarkListed()
{
    if (!m_pNotifier)
        Watch();
    m_bStale = !m_pNotifier;
}

// Opened before the addresses are read: any change after that comes through the socket.
void CAddressWatch::Watch()
{
#ifdef Q_OS_LINUX
    m_nSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_nSocket < 0)
        return;
    sockaddr_nl addr = {};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (bind(m_nSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(m_nSocket);
        m_nSocket = -1;
        return;
    }
    m_pNotifier = new QSocketNotifier(m_nSocket, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CAddressWatch::slotOnChange);
#endif
}

CAddressWatch::~CAddressWatch()
{
#ifdef Q_OS_LINUX
    delete m_pNotifier;
    if (m_nSocket >= 0)
        close(m_nSocket);
#endif
}

// Whatever the messages say (a lost one included, when the socket overran), the list is out of date.
void CAddressWatch::slotOnChange()
{
    m_bStale = true;
#ifdef Q_OS_LINUX
    char buffer[4096];
    while (recv(m_nSocket, buffer, sizeof buffer, 0) > 0 || errno == ENOBUFS) {
    }
#endif
}
