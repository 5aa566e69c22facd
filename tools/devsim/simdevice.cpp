#include "simdevice.h"

#include "simirsession.h"
#include "simjournal.h"
#include "simtelnetsession.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QJsonObject MapToJson(const T_SimValueMap& map)
{
    QJsonObject obj;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        obj.insert(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()));
    return obj;
}

} // namespace

CSimDevice::CSimDevice(const T_SimDeviceConfig& config, const T_SimInstallationConfig& inst,
                       CSimJournal* pJournal, QObject* pParent)
    : QObject(pParent), m_config(config), m_inst(inst), m_pJournal(pJournal), m_faults(config.faults),
      m_random(inst.nSeed ^ qHash(config.strHostName)), m_running(config.params), m_saved(config.params),
      m_options(config.options), m_configValues(config.config)
{
    m_bootTimer.setSingleShot(true);
    connect(&m_bootTimer, &QTimer::timeout, this, &CSimDevice::slotOnBootDone);
}

bool CSimDevice::Start(QString* pError)
{
    m_bStarted = true;
    return UpdateListeners(pError);
}

bool CSimDevice::UpdateListeners(QString* pError)
{
    if (!m_bStarted)
        return true;
    const bool bUp = !m_bRebooting && !m_faults.bOffline;
    const auto update = [this, pError](QTcpServer*& pServer, bool bWanted, quint16 nPort,
                                       void (CSimDevice::*slot)()) {
        if (!bWanted) {
            delete pServer;
            pServer = nullptr;
            return true;
        }
        if (pServer)
            return true;
        pServer = new QTcpServer(this);
        pServer->setMaxPendingConnections(64);
        connect(pServer, &QTcpServer::newConnection, this, slot);
        if (!pServer->listen(m_config.address, nPort)) {
            if (pError)
                *pError = QStringLiteral("device \"%1\": cannot listen on %2 port %3: %4")
                              .arg(m_config.strHostName, m_config.address.toString())
                              .arg(nPort)
                              .arg(pServer->errorString());
            delete pServer;
            pServer = nullptr;
            return false;
        }
        return true;
    };
    const bool bTelnet = update(m_pTelnetServer, bUp && !m_faults.bRefuseTcp, kTelnetPort,
                                &CSimDevice::slotOnTelnetConnection);
    const bool bIr =
        update(m_pIrServer, bUp && !m_faults.bIrClosed, kIrPort, &CSimDevice::slotOnIrConnection);
    return bTelnet && bIr;
}

void CSimDevice::SetFaults(const T_SimFaults& faults)
{
    const bool bWasOffline = m_faults.bOffline;
    m_faults = faults;
    if (m_faults.bOffline && !bWasOffline)
        DropSessions();
    QString strError;
    if (!UpdateListeners(&strError))
        qWarning("hoi-devsim: %s", qPrintable(strError));
    Journal(QStringLiteral("faults"), QJsonObject{{QStringLiteral("faults"), m_faults.ToJson()}});
}

bool CSimDevice::AnswersDiscovery() const
{
    return !m_bRebooting && !m_faults.bOffline && !m_faults.bNoDiscovery;
}

QByteArray CSimDevice::DiscoveryHostName() const
{
    return (m_faults.strAnswerHostName.isEmpty() ? m_config.strHostName : m_faults.strAnswerHostName)
        .toUtf8();
}

bool CSimDevice::ReadParam(int nIf, const QByteArray& name, bool bSaved, QByteArray* pValue) const
{
    // the values every device knows about itself
    if (name == "ethaddr") {
        *pValue = m_config.ethaddr;
        return true;
    }
    if (name == "hostname") {
        *pValue = m_config.strHostName.toUtf8();
        return true;
    }
    const T_SimValueMap& map = (bSaved ? m_saved : m_running).at(nIf - 1);
    const auto it = map.constFind(name);
    if (it == map.constEnd()) {
        if (name == "ipaddr") {
            *pValue = m_config.address.toString().toLatin1();
            return true;
        }
        return false;
    }
    *pValue = it.value();
    return true;
}

void CSimDevice::WriteParam(int nIf, const QByteArray& name, const QByteArray& value)
{
    if (value.isEmpty())
        m_running[nIf - 1].remove(name);
    else
        m_running[nIf - 1].insert(name, value);
}

void CSimDevice::SaveParams(int nIf)
{
    m_saved[nIf - 1] = m_running.at(nIf - 1);
}

bool CSimDevice::ReadOption(const QByteArray& name, QByteArray* pValue) const
{
    const auto it = m_options.constFind(name);
    if (it == m_options.constEnd())
        return false;
    *pValue = it.value();
    return true;
}

void CSimDevice::WriteOption(const QByteArray& name, const QByteArray& value)
{
    if (value.isEmpty())
        m_options.remove(name);
    else
        m_options.insert(name, value);
}

bool CSimDevice::ReadConfig(const QByteArray& key, QByteArray* pValue) const
{
    const auto it = m_configValues.constFind(key);
    if (it == m_configValues.constEnd())
        return false;
    *pValue = it.value();
    return true;
}

void CSimDevice::WriteConfig(const QByteArray& key, const QByteArray& value)
{
    m_configValues.insert(key, value);
}

void CSimDevice::ResetToDefault()
{
    m_saved = m_config.params;
    m_options = m_config.options;
    m_configValues = m_config.config;
}

void CSimDevice::Reboot()
{
    if (m_bRebooting)
        return;
    m_bRebooting = true;
    Journal(QStringLiteral("reboot"));
    UpdateListeners(nullptr);
    // The session that typed "reboot" finishes its output first; every other one goes at once.
    const auto sessions = findChildren<CSimTelnetSession*>(QString(), Qt::FindDirectChildrenOnly);
    for (CSimTelnetSession* pSession : sessions)
        pSession->CloseForReboot();
    const auto irSessions = findChildren<CSimIrSession*>(QString(), Qt::FindDirectChildrenOnly);
    for (CSimIrSession* pSession : irSessions)
        pSession->Abort();
    m_bootTimer.start(m_config.nRebootMs);
}

void CSimDevice::slotOnBootDone()
{
    m_bRebooting = false;
    m_running = m_saved;
    QString strError;
    if (!UpdateListeners(&strError))
        qWarning("hoi-devsim: %s", qPrintable(strError));
    Journal(QStringLiteral("boot"));
}

void CSimDevice::DropSessions()
{
    const auto sessions = findChildren<CSimTelnetSession*>(QString(), Qt::FindDirectChildrenOnly);
    for (CSimTelnetSession* pSession : sessions)
        pSession->Abort();
    const auto irSessions = findChildren<CSimIrSession*>(QString(), Qt::FindDirectChildrenOnly);
    for (CSimIrSession* pSession : irSessions)
        pSession->Abort();
}

void CSimDevice::slotOnTelnetConnection()
{
    while (m_pTelnetServer && m_pTelnetServer->hasPendingConnections()) {
        QTcpSocket* pSocket = m_pTelnetServer->nextPendingConnection();
        new CSimTelnetSession(this, pSocket);
    }
}

void CSimDevice::slotOnIrConnection()
{
    while (m_pIrServer && m_pIrServer->hasPendingConnections()) {
        QTcpSocket* pSocket = m_pIrServer->nextPendingConnection();
        new CSimIrSession(this, pSocket);
    }
}

void CSimDevice::Journal(const QString& strKind, const QJsonObject& fields) const
{
    if (m_pJournal)
        m_pJournal->Write(m_config.strHostName, strKind, fields);
}

QJsonObject CSimDevice::StateToJson() const
{
    QJsonArray running;
    QJsonArray saved;
    for (int i = 0; i < m_running.size(); ++i) {
        running.append(MapToJson(m_running.at(i)));
        saved.append(MapToJson(m_saved.at(i)));
    }
    return QJsonObject{
        {QStringLiteral("host_name"), m_config.strHostName},
        {QStringLiteral("type"), m_config.strType},
        {QStringLiteral("address"), m_config.address.toString()},
        {QStringLiteral("rebooting"), m_bRebooting},
        {QStringLiteral("sessions"),
         findChildren<CSimTelnetSession*>(QString(), Qt::FindDirectChildrenOnly).size()},
        {QStringLiteral("params"), running},
        {QStringLiteral("saved_params"), saved},
        {QStringLiteral("options"), MapToJson(m_options)},
        {QStringLiteral("config"), MapToJson(m_configValues)},
        {QStringLiteral("faults"), m_faults.ToJson()},
    };
}
