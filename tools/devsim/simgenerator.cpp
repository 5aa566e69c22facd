#include "simgenerator.h"

#include "simcatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject CSimGenerator::FactoryDevice(const T_SimModel& m, const QString& strHostName,
                                         const QHostAddress& address, int nNumber)
{
    static const QList<QPair<QString, QString>> video = {
        {QStringLiteral("--hdcp-enable"), QStringLiteral("n")},
        {QStringLiteral("--enc-rc-mode"), QStringLiteral("vbr")},
        {QStringLiteral("--cbr-avg-bitrate"), QStringLiteral("8000")},
        {QStringLiteral("--vbr-max-bitrate"), QStringLiteral("12000")},
        {QStringLiteral("--vbr-min-qp"), QStringLiteral("20")},
        {QStringLiteral("--vbr-max-qp"), QStringLiteral("40")},
        {QStringLiteral("--fixqp-iqp"), QStringLiteral("26")},
        {QStringLiteral("--fixqp-pqp"), QStringLiteral("28")},
        {QStringLiteral("--enc-gop"), QStringLiteral("60")},
        {QStringLiteral("--enc-fps"), QStringLiteral("60")},
        {QStringLiteral("--transport-type"), QStringLiteral("raw")},
        {QStringLiteral("--suppressor-bypass"), QStringLiteral("n")},
    };
    QJsonObject params{{QStringLiteral("ip_mode"), QStringLiteral("autoip")},
                       {QStringLiteral("netmask"), QStringLiteral("255.255.0.0")},
                       {QStringLiteral("multicast_on"), QStringLiteral("n")},
                       {QStringLiteral("hostnamebydipswitch"), QStringLiteral("y")},
                       {QStringLiteral("reset_ch_on_boot"), QStringLiteral("y")}};
    if (m.bTx)
        params.insert(QStringLiteral("multicast_ip"),
                      QStringLiteral("225.0.%1.%2").arg((nNumber >> 8) & 0xff).arg(nNumber & 0xff));
    if (m.bVideoWall)
        params.insert(QStringLiteral("en_video_wall"), QStringLiteral("n"));

    QJsonObject options;
    QJsonObject config;
    if (m.bVideoSettings) {
        options.insert(QStringLiteral("vo"), QStringLiteral("auto"));
        if (!m.strFirstResolution.isEmpty())
            options.insert(QStringLiteral("fvo"), m.strFirstResolution);
        for (const auto& v : video)
            config.insert(v.first, v.second);
    }
    const auto audio = [&config](const char* pKind, int nFrom, int nCount) {
        for (int n = nFrom; n <= nCount; ++n)
            config.insert(QStringLiteral("--%1=%2").arg(QLatin1String(pKind)).arg(n),
                          QStringLiteral("12 n 0 n"));
    };
    audio("line-in", 1, m.nLineIn);
    audio("line-out", 1, m.nLineOut);
    audio("mic", m.nMic > 0 ? 0 : 1, m.nMic);

    QJsonObject dev{{QStringLiteral("host_name"), strHostName},
                    {QStringLiteral("type"), m.bTx ? QStringLiteral("tx") : QStringLiteral("rx")},
                    {QStringLiteral("address"), address.toString()},
                    {QStringLiteral("params"), params}};
    if (!m.strPrefix.isEmpty())
        dev.insert(QStringLiteral("prefix"), m.strPrefix);
    if (m.nInterfaces > 1)
        dev.insert(QStringLiteral("interfaces"), m.nInterfaces);
    if (!options.isEmpty())
        dev.insert(QStringLiteral("options"), options);
    if (!config.isEmpty())
        dev.insert(QStringLiteral("config"), config);
    return dev;
}

bool CSimGenerator::Generate(int nDevices, const QHostAddress& first, QByteArray* pJson,
                             QString* pError) const
{
    static const QList<QStringList> offers = {
        {QStringLiteral("ttype"), QStringLiteral("sga")},
        {QStringLiteral("ttype_oldenv"), QStringLiteral("sga_linemode")},
        {QStringLiteral("will_echo")},
        {QStringLiteral("echo_binary")},
        {QStringLiteral("ttype")}, // split across two segments, below
        {QStringLiteral("unknown"), QStringLiteral("sga")},
        {QStringLiteral("sga")},
        {QStringLiteral("none")},
    };
    static const QStringList monitors = {QStringLiteral("SAM"), QStringLiteral("DEL"), QStringLiteral("GSM"),
                                         QStringLiteral("ACR"), QStringLiteral("PHL"), QStringLiteral("LEN")};
    const QList<const T_SimModel*> listTx = m_catalogue.Shown(true);
    const QList<const T_SimModel*> listRx = m_catalogue.Shown(false);

    QJsonArray devices;
    quint32 nAddress = first.toIPv4Address();
    int nTx = 0;
    int nRx = 0;
    for (int i = 0; i < nDevices; ++i) {
        while ((nAddress & 0xff) == 0 || (nAddress & 0xff) == 0xff)
            ++nAddress;
        if ((nAddress & 0xffff0000) != (first.toIPv4Address() & 0xffff0000)) {
            *pError = QStringLiteral("%1 devices do not fit into the /16 network of %2")
                          .arg(nDevices)
                          .arg(first.toString());
            return false;
        }
        const bool bTx = i % 3 == 0;
        const T_SimModel& m = bTx ? *listTx.at(nTx++ % listTx.size()) : *listRx.at(nRx++ % listRx.size());
        const QString strSuffix = QStringLiteral("0277%1").arg(i + 1, 8, 16, QLatin1Char('0'));
        QJsonObject dev =
            FactoryDevice(m, m.strId + QLatin1Char('-') + strSuffix, QHostAddress(nAddress), i + 1);
        const int nVariant = i % offers.size();
        dev.insert(QStringLiteral("negotiation"), QJsonArray::fromStringList(offers.at(nVariant)));
        if (nVariant == 4)
            dev.insert(QStringLiteral("negotiation_split"), true);
        if (i % 10 == 9)
            dev.insert(QStringLiteral("shell"), QStringLiteral("ubuntu"));
        if (!bTx)
            dev.insert(QStringLiteral("monitor"), monitors.at((i / 3) % monitors.size()));
        devices.append(dev);
        ++nAddress;
    }
    *pJson = QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Indented);
    return true;
}
