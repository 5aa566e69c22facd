#include "simcontrol.h"

#include "simchanges.h"
#include "simdevice.h"
#include "siminstallation.h"
#include "simjournal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

namespace {

constexpr int kMaxRequestBytes = 1024 * 1024;
const QStringList kDeviceCommands = {QStringLiteral("faults"), QStringLiteral("state"),
                                     QStringLiteral("reboot"), QStringLiteral("set"),
                                     QStringLiteral("reroute")};

QJsonObject Error(const QString& strError)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), strError}};
}

const QJsonObject kOk{{QStringLiteral("ok"), true}};

// The values of a JSON object (texts, numbers or true/false) as name and text; false for other values.
bool ValueTexts(const QJsonObject& obj, QList<QPair<QByteArray, QByteArray>>* pOut)
{
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        QByteArray value;
        if (!CSimConfig::ValueText(it.value(), &value))
            return false;
        pOut->append(qMakePair(it.key().toUtf8(), value));
    }
    return true;
}

QJsonObject NoInterface(const CSimDevice* pDev, int nIf)
{
    return Error(QStringLiteral("device \"%1\" has no interface %2").arg(pDev->HostName()).arg(nIf));
}

bool HasInterface(const CSimDevice* pDev, int nIf)
{
    return nIf >= 1 && nIf <= pDev->Config().nInterfaces;
}

bool IsRx(const CSimDevice* pDev)
{
    return pDev->Config().strType == QLatin1String("rx");
}

// The video input a decoder shows input nTxIf of the encoder with host name id txId by: the first of its
// inputs names the encoder and its HDMI port.
QByteArray VideoInput(const QByteArray& txId, int nTxIf)
{
    return "1 " + txId + ":hdmi" + QByteArray::number(nTxIf - 1) + ' ';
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
        return kOk;
    if (strCmd == QLatin1String("quit"))
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("quit"), true}};
    if (strCmd == QLatin1String("list")) {
        QJsonArray list;
        for (CSimDevice* pDev : m_pInstallation->Devices()) {
            QJsonObject dev{{QStringLiteral("host_name"), pDev->HostName()},
                            {QStringLiteral("address"), pDev->Config().address.toString()},
                            {QStringLiteral("type"), pDev->Config().strType}};
            if (!pDev->Config().strRemote.isEmpty())
                dev.insert(QStringLiteral("remote"), pDev->Config().strRemote);
            list.append(dev);
        }
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("devices"), list}};
    }
    if (strCmd == QLatin1String("mark")) {
        QJsonObject o;
        o.insert(QStringLiteral("text"), request.value(QStringLiteral("text")).toString());
        if (m_pJournal)
            m_pJournal->Write(QString(), QStringLiteral("mark"), o);
        return kOk;
    }

    // the remaining commands name one device, or all with "*"
    const QString strHost = request.value(QStringLiteral("host")).toString();
    QList<CSimDevice*> targets;
    if (strHost == QLatin1String("*"))
        targets = m_pInstallation->Devices();
    else if (CSimDevice* pDev = m_pInstallation->FindByHostName(strHost))
        targets.append(pDev);
    else if (kDeviceCommands.contains(strCmd))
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
        return kOk;
    }
    if (strCmd == QLatin1String("set"))
        return Set(request, targets);
    if (strCmd == QLatin1String("reroute"))
        return Reroute(request, targets);
    return Error(QStringLiteral("unknown command \"%1\"").arg(strCmd));
}

QJsonObject CSimControl::Set(const QJsonObject& request, const QList<CSimDevice*>& targets)
{
    // {"cmd":"set","host":H,"if":1,"params":{...},"options":{...},"config":{...},"save":true}
    const int nIf = request.value(QStringLiteral("if")).toInt(1);
    const bool bSave = request.value(QStringLiteral("save")).toBool();
    QList<QPair<QByteArray, QByteArray>> params;
    QList<QPair<QByteArray, QByteArray>> options;
    QList<QPair<QByteArray, QByteArray>> config;
    if (!ValueTexts(request.value(QStringLiteral("params")).toObject(), &params) ||
        !ValueTexts(request.value(QStringLiteral("options")).toObject(), &options) ||
        !ValueTexts(request.value(QStringLiteral("config")).toObject(), &config))
        return Error(QStringLiteral("values must be texts, numbers or true/false"));
    for (CSimDevice* pDev : targets) {
        if (!HasInterface(pDev, nIf))
            return NoInterface(pDev, nIf);
        CSimChanges changes(pDev);
        for (const auto& p : qAsConst(params))
            changes.WriteParam(nIf, p.first, p.second);
        if (bSave)
            pDev->SaveParams(nIf);
        for (const auto& p : qAsConst(options))
            changes.WriteOption(p.first, p.second);
        for (const auto& p : qAsConst(config))
            changes.WriteConfig(p.first, p.second);
        QJsonObject entry = changes.ToJson();
        entry.insert(QStringLiteral("if"), nIf);
        entry.insert(QStringLiteral("save"), bSave);
        pDev->Journal(QStringLiteral("manual_set"), entry);
    }
    return kOk;
}

QJsonObject CSimControl::Reroute(const QJsonObject& request, const QList<CSimDevice*>& targets)
{
    // {"cmd":"reroute","host":RX,"if":1,"tx":TX or null,"tx_if":1}
    const int nIf = request.value(QStringLiteral("if")).toInt(1);
    const QJsonValue tx = request.value(QStringLiteral("tx"));
    const int nTxIf = request.value(QStringLiteral("tx_if")).toInt(1);
    if (!tx.isNull() && !tx.isString())
        return Error(QStringLiteral("\"tx\" must be the host name of a TX, or null"));
    CSimDevice* pTx = tx.isNull() ? nullptr : m_pInstallation->FindByHostName(tx.toString());
    if (tx.isString() && (!pTx || IsRx(pTx)))
        return Error(QStringLiteral("no TX \"%1\"").arg(tx.toString()));
    if (pTx && !HasInterface(pTx, nTxIf))
        return NoInterface(pTx, nTxIf);
    for (const CSimDevice* pDev : targets) {
        if (!IsRx(pDev))
            return Error(QStringLiteral("device \"%1\" is not an RX").arg(pDev->HostName()));
        if (!HasInterface(pDev, nIf))
            return NoInterface(pDev, nIf);
    }
    const QByteArray txId = pTx ? QByteArray(pTx->Config().ethaddr).replace(':', QByteArray()) : QByteArray();
    for (CSimDevice* pDev : targets) {
        CSimChanges changes(pDev);
        changes.WriteParam(nIf, "ch_select", txId);
        pDev->SaveParams(nIf);
        changes.WriteOption("vi", pTx ? VideoInput(txId, nTxIf) : QByteArray());
        QJsonObject entry = changes.ToJson();
        entry.insert(QStringLiteral("if"), nIf);
        entry.insert(QStringLiteral("tx"), tx);
        pDev->Journal(QStringLiteral("reroute"), entry);
    }
    return kOk;
}
