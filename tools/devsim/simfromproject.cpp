#include "simfromproject.h"

#include "simappliedscene.h"
#include "simcatalogue.h"
#include "simgenerator.h"
#include "simproject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The devices' side of the sandbox (scripts/sandbox): the console is 10.77.0.1/16.
const QHostAddress kSandboxNet(QStringLiteral("10.77.0.0"));
constexpr int kSandboxPrefix = 16;
const QHostAddress kConsoleAddress(QStringLiteral("10.77.0.1"));
const QHostAddress kFirstFree(QStringLiteral("10.77.1.1"));
constexpr quint32 kOfflineSeed = 1;
// 10.77.1.1 to 10.77.255.254, without the .0 and .255 of each /24.
constexpr int kFreeAddresses = 255 * 254;

bool FitsSandbox(const QHostAddress& address)
{
    const quint32 n = address.toIPv4Address();
    return address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.isInSubnet(kSandboxNet, kSandboxPrefix) && address != kConsoleAddress && (n & 0xff) != 0 &&
           (n & 0xff) != 0xff;
}

int InputOf(const QString& strHostName)
{
    const int nColon = strHostName.indexOf(QLatin1Char(':'));
    return nColon < 0 ? 1 : qMax(1, strHostName.mid(nColon + 1).toInt());
}

// Applied values on top of an interface's parameters; an empty value removes the parameter.
void Merge(QJsonObject& obj, const QMap<QByteArray, QByteArray>& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().isEmpty())
            obj.remove(QString::fromUtf8(it.key()));
        else
            obj.insert(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()));
    }
}

// What the project records of one input, and what an applied scene left on it, over its parameters. A
// netmask goes with the project's own address: a moved device keeps the sandbox's.
QJsonObject InputParams(QJsonObject params, const T_SimProjectDevice& input, const T_SimDeviceValues& applied)
{
    params.insert(QStringLiteral("ip_mode"), input.strIpMode);
    if (!input.strMulticastIp.isEmpty())
        params.insert(QStringLiteral("multicast_ip"), input.strMulticastIp);
    if (!input.strNetmask.isEmpty() && FitsSandbox(QHostAddress(input.strIpAddr)))
        params.insert(QStringLiteral("netmask"), input.strNetmask);
    if (!input.strAlias.isEmpty() && input.strAlias != input.strHostName)
        params.insert(QStringLiteral("name"),
                      QString::fromUtf8(input.strAlias.toUtf8().toPercentEncoding(QByteArray(), "~")));
    Merge(params, applied.params);
    return params;
}

} // namespace

bool CSimFromProject::Build(const QString& strProject, const T_SimRehearsal& rehearsal, QByteArray* pJson,
                            QString* pError)
{
    T_SimProject project;
    if (!CSimProjectReader(m_catalogue).Read(strProject, &project, pError))
        return false;
    QHash<QString, T_SimDeviceValues> applied;
    if (!rehearsal.strAppliedScene.isEmpty()) {
        const T_SimProjectScene* pScene = project.FindScene(rehearsal.strAppliedScene);
        if (!pScene) {
            *pError =
                QStringLiteral("project %1 has no scene \"%2\"").arg(strProject, rehearsal.strAppliedScene);
            return false;
        }
        CSimAppliedScene scene(project, *pScene);
        if (!scene.Apply(pError))
            return false;
        applied = scene.Values();
    }
    const QList<T_Group> groups = Groups(project);
    if (groups.isEmpty()) {
        *pError = QStringLiteral("project %1 registers no device of the catalogue").arg(strProject);
        return false;
    }
    if (rehearsal.nOffline > groups.size()) {
        *pError = QStringLiteral("--offline %1: the project has only %2 devices")
                      .arg(rehearsal.nOffline)
                      .arg(groups.size());
        return false;
    }
    if (groups.size() > kFreeAddresses) {
        *pError =
            QStringLiteral("project %1 has more devices than the sandbox has addresses").arg(strProject);
        return false;
    }
    m_setUsed = {kConsoleAddress.toIPv4Address()};
    m_nNextFree = kFirstFree.toIPv4Address();
    m_notes.clear();
    QJsonArray devices;
    for (int i = 0; i < groups.size(); ++i)
        devices.append(Device(groups.at(i), i + 1, applied));
    AddFaults(devices, rehearsal);
    *pJson = QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Indented);
    return true;
}

// The inputs of a multi-input encoder are registered one by one ("<host name>:2"); they are one device.
QList<CSimFromProject::T_Group> CSimFromProject::Groups(const T_SimProject& project)
{
    QList<T_Group> groups;
    QHash<QString, int> hashGroups;
    for (const T_SimProjectDevice& dev : project.devices) {
        const QString strHost = dev.strHostName.section(QLatin1Char(':'), 0, 0);
        auto it = hashGroups.find(strHost);
        if (it == hashGroups.end()) {
            it = hashGroups.insert(strHost, groups.size());
            groups.append(T_Group{strHost, {}});
        }
        groups[it.value()].inputs.append(&dev);
    }
    return groups;
}

QJsonObject CSimFromProject::Device(const T_Group& group, int nNumber,
                                    const QHash<QString, T_SimDeviceValues>& applied)
{
    const T_SimModel& model = *group.inputs.first()->pModel;
    const QHostAddress address = Place(group);
    QJsonObject dev = CSimGenerator::FactoryDevice(model, group.strHostName, address, nNumber);
    static const QRegularExpression reEthAddr(QStringLiteral("^([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}$"));
    QJsonObject params = dev.value(QStringLiteral("params")).toObject();
    QJsonObject options = dev.value(QStringLiteral("options")).toObject();
    QJsonObject interfaceParams;
    int nInputs = model.nInterfaces;
    for (const T_SimProjectDevice* pInput : group.inputs) {
        const int nInput = InputOf(pInput->strHostName);
        nInputs = qMax(nInputs, nInput);
        const T_SimDeviceValues values = applied.value(pInput->strHostName);
        Merge(options, values.options);
        if (nInput == 1) {
            params = InputParams(params, *pInput, values);
            if (reEthAddr.match(pInput->strEthAddr).hasMatch())
                dev.insert(QStringLiteral("ethaddr"), pInput->strEthAddr.toLower());
        } else {
            const QString strInput = QString::number(nInput);
            interfaceParams.insert(strInput,
                                   InputParams(interfaceParams.value(strInput).toObject(), *pInput, values));
        }
        if (!pInput->strIrDev.isEmpty() && !dev.contains(QStringLiteral("remote")))
            dev.insert(QStringLiteral("remote"), pInput->strIrDev);
    }
    dev.insert(QStringLiteral("params"), params);
    if (!interfaceParams.isEmpty())
        dev.insert(QStringLiteral("interface_params"), interfaceParams);
    if (nInputs > 1)
        dev.insert(QStringLiteral("interfaces"), nInputs);
    if (options.isEmpty())
        dev.remove(QStringLiteral("options"));
    else
        dev.insert(QStringLiteral("options"), options);
    return dev;
}

// The project's address when it fits the sandbox and no earlier device has it, else the next free one.
QHostAddress CSimFromProject::Place(const T_Group& group)
{
    const QHostAddress given(group.inputs.first()->strIpAddr);
    if (FitsSandbox(given) && !m_setUsed.contains(given.toIPv4Address())) {
        m_setUsed.insert(given.toIPv4Address());
        return given;
    }
    const QHostAddress moved = NextFreeAddress();
    m_notes.append(QStringLiteral("address %1 -> %2: %3")
                       .arg(given.isNull() ? QStringLiteral("(none)") : given.toString(), moved.toString(),
                            group.strHostName));
    return moved;
}

QHostAddress CSimFromProject::NextFreeAddress()
{
    while (!FitsSandbox(QHostAddress(m_nNextFree)) || m_setUsed.contains(m_nNextFree))
        ++m_nNextFree;
    m_setUsed.insert(m_nNextFree);
    return QHostAddress(m_nNextFree);
}

// The same devices go offline on every run, so that a rehearsal can be repeated.
void CSimFromProject::AddFaults(QJsonArray& devices, const T_SimRehearsal& rehearsal)
{
    QList<int> listIndexes;
    for (int i = 0; i < devices.size(); ++i)
        listIndexes.append(i);
    QRandomGenerator random(kOfflineSeed);
    for (int i = 0; i < rehearsal.nOffline; ++i)
        listIndexes.swapItemsAt(i, i + static_cast<int>(random.bounded(listIndexes.size() - i)));
    const QSet<int> setOffline(listIndexes.begin(), listIndexes.begin() + rehearsal.nOffline);
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject dev = devices.at(i).toObject();
        QJsonObject faults;
        if (setOffline.contains(i)) {
            faults.insert(QStringLiteral("offline"), true);
            m_notes.append(
                QStringLiteral("offline: %1").arg(dev.value(QStringLiteral("host_name")).toString()));
        }
        if (rehearsal.nSlowMs > 0)
            faults.insert(QStringLiteral("reply_delay_ms"), rehearsal.nSlowMs);
        if (!faults.isEmpty()) {
            dev.insert(QStringLiteral("faults"), faults);
            devices[i] = dev;
        }
    }
}
