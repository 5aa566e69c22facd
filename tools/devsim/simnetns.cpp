/*
 * Compares the process's network namespace with the one named in HOI_SANDBOX_NETNS and refuses,
 * giving a reason, when either is unknown or they differ.
 */
#include "simnetns.h"

#include <QFile>

QString CSimNetNs::Current()
{
    // The target comes back as an absolute path, such as /proc/self/ns/net:[4026532001]; the part
    // after the last slash is the identity.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net")).section(QLatin1Char('/'), -1);
}

bool CSimNetNs::InsideSandbox(QString* pWhy)
{
    const QString strOwn = Current();
    const QString strSandbox = qEnvironmentVariable("HOI_SANDBOX_NETNS");
    if (strOwn.isEmpty()) {
        *pWhy = QStringLiteral("cannot tell which network namespace this is (/proc/self/ns/net)");
        return false;
    }
    if (strSandbox.isEmpty()) {
        *pWhy = QStringLiteral("not inside the sandbox: run it through scripts/sandbox");
        return false;
    }
    if (strSandbox != strOwn) {
        *pWhy = QStringLiteral(
                    "HOI_SANDBOX_NETNS is %1 but this process is in %2: run it through scripts/sandbox")
                    .arg(strSandbox, strOwn);
        return false;
    }
    return true;
}
