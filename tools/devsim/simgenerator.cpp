#include "simgenerator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

namespace {

bool IsFalse(const QString& strText)
{
    const QString s = strText.toLower();
    return s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("n") ||
           s == QLatin1String("0");
}

int Count(const QXmlStreamAttributes& a, const char* pName)
{
    return qMax(0, a.value(QLatin1String(pName)).toInt());
}

} // namespace

bool CSimGenerator::LoadCatalogue(const QString& strPath, QString* pError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("catalogue %1 cannot be read: %2").arg(strPath, file.errorString());
        return false;
    }
    QXmlStreamReader xml(&file);
    int nDepth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement)
            --nDepth;
        if (t != QXmlStreamReader::StartElement)
            continue;
        ++nDepth;
        if (nDepth == 1 && xml.name() != QLatin1String("hoiprod")) {
            *pError = QStringLiteral("catalogue %1: the root element is not hoiprod").arg(strPath);
            return false;
        }
        if (nDepth != 2 || xml.name() != QLatin1String("product"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (IsFalse(a.value(QLatin1String("show")).toString()))
            continue;
        T_Model m;
        m.strId = a.value(QLatin1String("id")).toString();
        const QString strType = a.value(QLatin1String("type")).toString();
        if (m.strId.isEmpty() || m.strId.contains(QLatin1Char('-')) ||
            (strType != QLatin1String("tx") && strType != QLatin1String("rx")))
            continue;
        m.bTx = strType == QLatin1String("tx");
        m.strPrefix = a.value(QLatin1String("param_prefix")).toString();
        m.nInterfaces = m.bTx ? qBound(1, a.value(QLatin1String("tx_if_count")).toInt(), 64) : 1;
        const QString strResolutions = a.value(QLatin1String("force_resolution")).toString();
        m.bVideoSettings = !a.value(QLatin1String("tx_video_input")).isEmpty() || !strResolutions.isEmpty();
        m.strFirstResolution = strResolutions.section(QLatin1Char(','), 0, 0);
        m.bVideoWall = !a.value(QLatin1String("video_wall")).isEmpty();
        m.nLineIn = Count(a, "vol_line_in_count");
        m.nLineOut = Count(a, "vol_line_out_count");
        m.nMic = Count(a, "vol_mic_count");
        (m.bTx ? m_tx : m_rx).append(m);
    }
    if (xml.hasError()) {
        *pError = QStringLiteral("catalogue %1: line %2: %3")
                      .arg(strPath)
                      .arg(xml.lineNumber())
                      .arg(xml.errorString());
        return false;
    }
    if (m_tx.isEmpty() || m_rx.isEmpty()) {
        *pError =
            QStringLiteral("catalogue %1 needs at least one shown tx and one shown rx product").arg(strPath);
        return false;
    }
    return true;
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
        const T_Model& m = bTx ? m_tx.at(nTx++ % m_tx.size()) : m_rx.at(nRx++ % m_rx.size());
        const QString strSuffix = QStringLiteral("0277%1").arg(i + 1, 8, 16, QLatin1Char('0'));

        QJsonObject params{{QStringLiteral("ip_mode"), QStringLiteral("autoip")},
                           {QStringLiteral("netmask"), QStringLiteral("255.255.0.0")},
                           {QStringLiteral("multicast_on"), QStringLiteral("n")},
                           {QStringLiteral("hostnamebydipswitch"), QStringLiteral("y")},
                           {QStringLiteral("reset_ch_on_boot"), QStringLiteral("y")}};
        if (bTx)
            params.insert(QStringLiteral("multicast_ip"),
                          QStringLiteral("225.0.%1.%2").arg(((i + 1) >> 8) & 0xff).arg((i + 1) & 0xff));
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

        QJsonObject dev{{QStringLiteral("host_name"), m.strId + QLatin1Char('-') + strSuffix},
                        {QStringLiteral("type"), bTx ? QStringLiteral("tx") : QStringLiteral("rx")},
                        {QStringLiteral("address"), QHostAddress(nAddress).toString()},
                        {QStringLiteral("params"), params}};
        if (!m.strPrefix.isEmpty())
            dev.insert(QStringLiteral("prefix"), m.strPrefix);
        if (m.nInterfaces > 1)
            dev.insert(QStringLiteral("interfaces"), m.nInterfaces);
        const int nVariant = i % offers.size();
        dev.insert(QStringLiteral("negotiation"), QJsonArray::fromStringList(offers.at(nVariant)));
        if (nVariant == 4)
            dev.insert(QStringLiteral("negotiation_split"), true);
        if (i % 10 == 9)
            dev.insert(QStringLiteral("shell"), QStringLiteral("ubuntu"));
        if (!bTx)
            dev.insert(QStringLiteral("monitor"), monitors.at((i / 3) % monitors.size()));
        if (!options.isEmpty())
            dev.insert(QStringLiteral("options"), options);
        if (!config.isEmpty())
            dev.insert(QStringLiteral("config"), config);
        devices.append(dev);
        ++nAddress;
    }
    *pJson = QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Indented);
    return true;
}
