#include "simcontrol.h"

#include "simdevice.h"
#include "siminstallation.h"
#include "simjournal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

namespace {

constexpr int kMaxRequestBytes = 1024 * 1024;

QJsonObject Error(const QString& strError)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), strError}};
}

} // namespace

CSimControl::CSimControl(CSimInstallation* pInstallation, CSimJournal* pJournal, QObject* pParent)
    : QObject(pParent), m_pInstallation(pInstallation), m_pJournal(pJournal)
{
    connect(&m_server, &QLocalServer::newConnection, this, &CSimControl::slotOnNewConnection);
}

bool CSimControl::Listen(const QString& strPath, QString* pError)
{
    QLocalServer::removeServer(strPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(strPath)) {
        *pError = QStringLiteral("control socket %1: %2").arg(strPath, m_server.errorString());
        return false;
    }
    return true;
}

void CSimControl::slotOnNewConnection()
{
    while (QLocalSocket* pSocket = m_server.nextPendingConnection()) {
        pSocket->setParent(this);
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] { HandleLines(pSocket); });
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
    }
}

void CSimControl::HandleLines(QLocalSocket* pSocket)
{
    while (pSocket->canReadLine()) {
        const QByteArray line = pSocket->readLine(kMaxRequestBytes).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        const QJsonObject reply = doc.isObject()
                                      ? Handle(doc.object())
                                      : Error(QStringLiteral("a request must be one JSON object per line"));
        pSocket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        if (reply.value(QStringLiteral("quit")).toBool()) {
            pSocket->flush();
            emit OnQuitRequested();
            return;
        }
    }
    if (pSocket->bytesAvailable() > kMaxRequestBytes) {
        pSocket->write(
            QJsonDocument(Error(QStringLiteral("request too long"))).toJson(QJsonDocument::Compact) + '\n');
        pSocket->disconnectFromServer();
    }
}

QJsonObject CSimControl::Handle(const QJsonObject& request)
{
    const QString strCmd = request.value(QStringLiteral("cmd")).toString();
    if (strCmd == QLatin1String("ping"))
        return QJsonObject{{QStringLiteral("ok"), true}};
    if (strCmd == QLatin1String("quit"))
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("quit"), true}};
    if (strCmd == QLatin1String("list")) {
        QJsonArray list;
        for (CSimDevice* pDev : m_pInstallation->Devices())
            list.append(QJsonObject{{QStringLiteral("host_name"), pDev->HostName()},
                                    {QStringLiteral("address"), pDev->Config().address.toString()},
                                    {QStringLiteral("type"), pDev->Config().strType}});
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("devices"), list}};
    }
    if (strCmd == QLatin1String("mark")) {
        QJsonObject o;
        o.insert(QStringLiteral("text"), request.value(QStringLiteral("text")).toString());
        if (m_pJournal)
            m_pJournal->Write(QString(), QStringLiteral("mark"), o);
        return QJsonObject{{QStringLiteral("ok"), true}};
    }

    // the remaining commands name one device, or all with "*"
    const QString strHost = request.value(QStringLiteral("host")).toString();
    QList<CSimDevice*> targets;
    if (strHost == QLatin1String("*"))
        targets = m_pInstallation->Devices();
    else if (CSimDevice* pDev = m_pInstallation->FindByHostName(strHost))
        targets.append(pDev);
    else if (strCmd == QLatin1String("faults") || strCmd == QLatin1String("state") ||
             strCmd == QLatin1String("reboot") || strCmd == QLatin1String("set"))
        return Error(QStringLiteral("no device \"%1\"").arg(strHost));
    else
        return Error(QStringLiteral("unknown command \"%1\"").arg(strCmd));

    if (strCmd == QLatin1String("faults")) {
        // {"cmd":"faults","host":H,"set":{...},"clear":true}: clear first when asked, then apply "set"
        const QJsonObject set = request.value(QStringLiteral("set")).toObject();
        for (CSimDevice* pDev : qAsConst(targets)) {
            T_SimFaults faults =
                request.value(QStringLiteral("clear")).toBool() ? T_SimFaults() : pDev->Faults();
            QString strError;
            if (!faults.Apply(set, &strError))
                return Error(strError);
            pDev->SetFaults(faults);
        }
        QJsonObject reply{{QStringLiteral("ok"), true}};
        if (targets.size() == 1)
            reply.insert(QStringLiteral("faults"), targets.first()->Faults().ToJson());
        return reply;
    }
    if (strCmd == QLatin1String("state")) {
        QJsonArray list;
        for (CSimDevice* pDev : qAsConst(targets))
            list.append(pDev->StateToJson());
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("devices"), list},
                           {QStringLiteral("device"), list.size() == 1 ? list.first() : QJsonValue()}};
    }
    if (strCmd == QLatin1String("reboot")) {
        for (CSimDevice* pDev : qAsConst(targets))
            pDev->Reboot();
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    if (strCmd == QLatin1String("set")) {
        // {"cmd":"set","host":H,"if":1,"params":{...},"options":{...},"config":{...},"save":true}
        const int nIf = request.value(QStringLiteral("if")).toInt(1);
        const auto values = [&request](const char* pKey, QList<QPair<QByteArray, QByteArray>>* pOut) {
            const QJsonObject obj = request.value(QLatin1String(pKey)).toObject();
            for (auto it = obj.begin(); it != obj.end(); ++it) {
                QByteArray value;
                if (!CSimConfig::ValueText(it.value(), &value))
                    return false;
                pOut->append(qMakePair(it.key().toUtf8(), value));
            }
            return true;
        };
        QList<QPair<QByteArray, QByteArray>> params;
        QList<QPair<QByteArray, QByteArray>> options;
        QList<QPair<QByteArray, QByteArray>> config;
        if (!values("params", &params) || !values("options", &options) || !values("config", &config))
            return Error(QStringLiteral("values must be texts, numbers or true/false"));
        for (CSimDevice* pDev : qAsConst(targets)) {
            if (nIf < 1 || nIf > pDev->Config().nInterfaces)
                return Error(
                    QStringLiteral("device \"%1\" has no interface %2").arg(pDev->HostName()).arg(nIf));
            for (const auto& p : qAsConst(params))
                pDev->WriteParam(nIf, p.first, p.second);
            if (request.value(QStringLiteral("save")).toBool())
                pDev->SaveParams(nIf);
            for (const auto& p : qAsConst(options))
                pDev->WriteOption(p.first, p.second);
            for (const auto& p : qAsConst(config))
                pDev->WriteConfig(p.first, p.second);
        }
        return QJsonObject{{QStringLiteral("ok"), true}};
    }
    return Error(QStringLiteral("unknown command \"%1\"").arg(strCmd));
}
