#include "simconfig.h"

#include "simidentity.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// Reads the fields of one JSON object, remembers the first error with its context and rejects
// fields it was not asked about.
class CFieldReader
{
public:
    CFieldReader(const QJsonObject& obj, QString strContext, QString* pError)
        : m_obj(obj), m_strContext(std::move(strContext)), m_pError(pError)
    {
    }

    bool Failed() const { return !m_pError->isEmpty(); }
    void Fail(const QString& strField, const QString& strWhat)
    {
        if (Failed())
            return;
        *m_pError = strField.isEmpty()
                        ? QStringLiteral("%1: %2").arg(m_strContext, strWhat)
                        : QStringLiteral("%1: field \"%2\": %3").arg(m_strContext, strField, strWhat);
    }

    QJsonValue Take(const QString& strField)
    {
        m_used.insert(strField);
        return m_obj.value(strField);
    }

    QString Text(const QString& strField, const QString& strDefault, bool bRequired = false)
    {
        const QJsonValue v = Take(strField);
        if (v.isUndefined()) {
            if (bRequired)
                Fail(strField, QStringLiteral("missing"));
            return strDefault;
        }
        if (!v.isString()) {
            Fail(strField, QStringLiteral("must be a text"));
            return strDefault;
        }
        return v.toString();
    }

    bool Bool(const QString& strField, bool bDefault)
    {
        const QJsonValue v = Take(strField);
        if (v.isUndefined())
            return bDefault;
        if (!v.isBool()) {
            Fail(strField, QStringLiteral("must be true or false"));
            return bDefault;
        }
        return v.toBool();
    }

    qint64 Integer(const QString& strField, qint64 nDefault, qint64 nMin, qint64 nMax)
    {
        const QJsonValue v = Take(strField);
        if (v.isUndefined())
            return nDefault;
        const double d = v.toDouble();
        if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < nMin || d > nMax) {
            Fail(strField, QStringLiteral("must be a whole number from %1 to %2").arg(nMin).arg(nMax));
            return nDefault;
        }
        return static_cast<qint64>(d);
    }

    QJsonObject Object(const QString& strField)
    {
        const QJsonValue v = Take(strField);
        if (v.isUndefined())
            return QJsonObject();
        if (!v.isObject()) {
            Fail(strField, QStringLiteral("must be an object"));
            return QJsonObject();
        }
        return v.toObject();
    }

    // A map of names to values, as used for parameters, options and configuration entries.
    T_SimValueMap ValueMap(const QString& strField, const QRegularExpression& reName,
                           const QString& strNameRule)
    {
        T_SimValueMap map;
        const QJsonObject obj = Object(strField);
        for (auto it = obj.begin(); it != obj.end() && !Failed(); ++it) {
            if (!reName.match(it.key()).hasMatch()) {
                Fail(strField, QStringLiteral("name \"%1\" %2").arg(it.key(), strNameRule));
                break;
            }
            QByteArray value;
            if (!CSimConfig::ValueText(it.value(), &value)) {
                Fail(strField,
                     QStringLiteral("value of \"%1\" must be a text, a number or true/false").arg(it.key()));
                break;
            }
            map.insert(it.key().toUtf8(), value);
        }
        return map;
    }

    // Rejects every field that was not read.
    void CheckUnknown()
    {
        for (auto it = m_obj.begin(); it != m_obj.end(); ++it)
            if (!m_used.contains(it.key()))
                Fail(it.key(), QStringLiteral("unknown field"));
    }

private:
    const QJsonObject& m_obj;
    QString m_strContext;
    QString* m_pError;
    QSet<QString> m_used;
};

const QRegularExpression& ParamNameRule()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return re;
}

const QRegularExpression& ConfigNameRule()
{
    static const QRegularExpression re(QStringLiteral("^--[A-Za-z0-9_-]+(=[0-9]+)?$"));
    return re;
}

const QRegularExpression& AudioKeyRule()
{
    static const QRegularExpression re(QStringLiteral("^--(line-in|line-out|mic)=[0-9]+$"));
    return re;
}

bool ValidAudioRecord(const QByteArray& text)
{
    // gain, phantom power, level, mute; "-" for a field the channel does not have
    static const QRegularExpression re(QStringLiteral("^(-|-?[0-9]+) (-|y|n) (-|-?[0-9]+) (-|y|n)$"));
    return re.match(QString::fromLatin1(text)).hasMatch();
}

QByteArray EthaddrFromSuffix(const QString& strHostName)
{
    static const QRegularExpression re(QStringLiteral("-([0-9A-Fa-f]{12})(:[0-9]+)?$"));
    const QRegularExpressionMatch m = re.match(strHostName);
    if (!m.hasMatch())
        return QByteArray();
    const QByteArray hex = m.captured(1).toLatin1().toLower();
    QByteArray mac;
    for (int i = 0; i < 12; i += 2) {
        if (i > 0)
            mac += ':';
        mac += hex.mid(i, 2);
    }
    return mac;
}

QByteArray EthaddrFromAddress(const QHostAddress& address)
{
    const quint32 n = address.toIPv4Address();
    return QStringLiteral("02:00:%1:%2:%3:%4")
        .arg((n >> 24) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((n >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((n >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(n & 0xff, 2, 16, QLatin1Char('0'))
        .toLatin1();
}

void ReadOffers(CFieldReader& r, T_SimDeviceConfig* pDev)
{
    QJsonValue v = r.Take(QStringLiteral("negotiation"));
    QJsonArray list;
    if (v.isUndefined())
        list = QJsonArray{QStringLiteral("ttype"), QStringLiteral("sga")};
    else if (v.isString())
        list.append(v);
    else if (v.isArray())
        list = v.toArray();
    else {
        r.Fail(QStringLiteral("negotiation"), QStringLiteral("must be a name or a list of names"));
        return;
    }
    for (const QJsonValue& e : list) {
        const QString strName = e.toString();
        T_SimOffer offer;
        offer.strName = strName;
        if (!e.isString() || !CSimConfig::OfferByName(strName, &offer.bytes)) {
            r.Fail(
                QStringLiteral("negotiation"),
                QStringLiteral("\"%1\" is neither a known offer nor \"hex:\" followed by hexadecimal bytes")
                    .arg(e.isString() ? strName : QStringLiteral("(not a text)")));
            return;
        }
        if (offer.bytes.isEmpty())
            continue; // "none"
        pDev->offers.append(offer);
    }
}

bool ReadDevice(const QJsonObject& obj, int nIndex, const T_SimInstallationConfig& inst,
                T_SimDeviceConfig* pDev, QString* pError)
{
    const QString strName = obj.value(QStringLiteral("host_name")).toString();
    const QString strContext = strName.isEmpty()
                                   ? QStringLiteral("device %1").arg(nIndex + 1)
                                   : QStringLiteral("device %1 (\"%2\")").arg(nIndex + 1).arg(strName);
    CFieldReader r(obj, strContext, pError);

    pDev->strHostName = r.Text(QStringLiteral("host_name"), QString(), true);
    if (!r.Failed() && (pDev->strHostName.isEmpty() || pDev->strHostName.toUtf8().size() > 255 ||
                        pDev->strHostName.contains(QChar(0))))
        r.Fail(QStringLiteral("host_name"), QStringLiteral("must be 1 to 255 bytes without zero bytes"));

    pDev->strType = r.Text(QStringLiteral("type"), QString(), true);
    if (!r.Failed() && pDev->strType != QLatin1String("tx") && pDev->strType != QLatin1String("rx"))
        r.Fail(QStringLiteral("type"), QStringLiteral("must be \"tx\" or \"rx\""));

    const QString strAddress = r.Text(QStringLiteral("address"), QString(), true);
    if (!r.Failed()) {
        pDev->address = QHostAddress(strAddress);
        const quint32 n = pDev->address.toIPv4Address();
        if (pDev->address.protocol() != QAbstractSocket::IPv4Protocol || n == 0 || (n >> 24) == 127 ||
            (n >> 28) >= 14)
            r.Fail(
                QStringLiteral("address"),
                QStringLiteral("\"%1\" is not a unicast IPv4 address outside 127.0.0.0/8").arg(strAddress));
    }

    const QString strPrefix = r.Text(QStringLiteral("prefix"), QString());
    if (!r.Failed() && !QRegularExpression(QStringLiteral("^[A-Za-z0-9_]*$")).match(strPrefix).hasMatch())
        r.Fail(QStringLiteral("prefix"), QStringLiteral("may hold only letters, digits and \"_\""));
    pDev->prefix = strPrefix.toLatin1();

    pDev->nInterfaces = static_cast<int>(r.Integer(QStringLiteral("interfaces"), 1, 1, 64));

    const QString strMac = r.Text(QStringLiteral("ethaddr"), QString());
    if (!strMac.isEmpty()) {
        if (!QRegularExpression(QStringLiteral("^([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2}$"))
                 .match(strMac)
                 .hasMatch())
            r.Fail(QStringLiteral("ethaddr"), QStringLiteral("must look like 02:00:0a:4d:01:05"));
        pDev->ethaddr = strMac.toLatin1().toLower();
    } else {
        pDev->ethaddr = EthaddrFromSuffix(pDev->strHostName);
        if (pDev->ethaddr.isEmpty())
            pDev->ethaddr = EthaddrFromAddress(pDev->address);
    }

    pDev->status = r.Text(QStringLiteral("status"), QStringLiteral("ready")).toUtf8();
    if (pDev->status.size() > 31)
        r.Fail(QStringLiteral("status"), QStringLiteral("is longer than 31 bytes"));

    pDev->user = r.Text(QStringLiteral("user"), QStringLiteral("root")).toUtf8();
    pDev->password = r.Text(QStringLiteral("password"), QString()).toUtf8();
    pDev->bAskPassword = r.Bool(QStringLiteral("ask_password"), false);
    const QString strShell = r.Text(QStringLiteral("shell"), QStringLiteral("root"));
    if (strShell != QLatin1String("root") && strShell != QLatin1String("ubuntu"))
        r.Fail(QStringLiteral("shell"), QStringLiteral("must be \"root\" or \"ubuntu\""));
    pDev->bUbuntuShell = strShell == QLatin1String("ubuntu");
    pDev->sudoPassword = r.Text(QStringLiteral("sudo_password"), QString()).toUtf8();

    ReadOffers(r, pDev);
    pDev->bSplitOffers = r.Bool(QStringLiteral("negotiation_split"), false);

    const QJsonValue monitor = r.Take(QStringLiteral("monitor"));
    if (monitor.isString() && !monitor.toString().isEmpty()) {
        if (!QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(monitor.toString()).hasMatch())
            r.Fail(QStringLiteral("monitor"),
                   QStringLiteral("must be three capital letters (or empty for none)"));
        pDev->monitor = monitor.toString().toLatin1();
    } else if (!monitor.isUndefined() && !monitor.isNull() && !monitor.isString())
        r.Fail(QStringLiteral("monitor"),
               QStringLiteral("must be three capital letters (or empty for none)"));

    pDev->strRemote = r.Text(QStringLiteral("remote"), QString());
    pDev->nRebootMs = static_cast<int>(r.Integer(QStringLiteral("reboot_ms"), inst.nRebootMs, 0, 3600000));

    const T_SimValueMap base =
        r.ValueMap(QStringLiteral("params"), ParamNameRule(),
                   QStringLiteral("may hold only letters, digits, \"_\", \".\" and \"-\""));
    pDev->params = QVector<T_SimValueMap>(pDev->nInterfaces, base);
    const QJsonObject perIf = r.Object(QStringLiteral("interface_params"));
    for (auto it = perIf.begin(); it != perIf.end() && !r.Failed(); ++it) {
        bool bOk = false;
        const int nIf = it.key().toInt(&bOk);
        if (!bOk || nIf < 1 || nIf > pDev->nInterfaces || !it.value().isObject()) {
            r.Fail(
                QStringLiteral("interface_params"),
                QStringLiteral("\"%1\" must be an interface number from 1 to %2 with an object of parameters")
                    .arg(it.key())
                    .arg(pDev->nInterfaces));
            break;
        }
        const QJsonObject one = it.value().toObject();
        for (auto p = one.begin(); p != one.end(); ++p) {
            QByteArray value;
            if (!ParamNameRule().match(p.key()).hasMatch() || !CSimConfig::ValueText(p.value(), &value)) {
                r.Fail(QStringLiteral("interface_params"),
                       QStringLiteral("parameter \"%1\" of interface %2 has a bad name or value")
                           .arg(p.key(), it.key()));
                break;
            }
            pDev->params[nIf - 1].insert(p.key().toUtf8(), value);
        }
    }
    pDev->options = r.ValueMap(QStringLiteral("options"), ParamNameRule(),
                               QStringLiteral("may hold only letters, digits, \"_\", \".\" and \"-\""));
    pDev->config = r.ValueMap(QStringLiteral("config"), ConfigNameRule(),
                              QStringLiteral("must look like \"--name\" or \"--line-in=1\""));
    for (auto it = pDev->config.cbegin(); it != pDev->config.cend() && !r.Failed(); ++it)
        if (AudioKeyRule().match(QString::fromLatin1(it.key())).hasMatch() && !ValidAudioRecord(it.value()))
            r.Fail(QStringLiteral("config"),
                   QStringLiteral(
                       "value of \"%1\" must be four fields: gain, phantom power (y/n), level, mute (y/n), "
                       "\"-\" for none")
                       .arg(QString::fromLatin1(it.key())));

    const QJsonObject faults = r.Object(QStringLiteral("faults"));
    QString strFaultError;
    if (!r.Failed() && !pDev->faults.Apply(faults, &strFaultError))
        r.Fail(QStringLiteral("faults"), strFaultError);

    if (!r.Failed())
        r.CheckUnknown();
    return !r.Failed();
}

} // namespace

bool CSimConfig::OfferByName(const QString& strName, QByteArray* pBytes)
{
    static const QMap<QString, QByteArray> known = {
        {QStringLiteral("none"), QByteArray()},
        {QStringLiteral("ttype"), QByteArray::fromHex("fffd18fffd20fffd23fffd27")},
        {QStringLiteral("sga"), QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21")},
        {QStringLiteral("ttype_oldenv"), QByteArray::fromHex("fffd18fffd20fffd23fffd27fffd24")},
        {QStringLiteral("sga_linemode"), QByteArray::fromHex("fffb03fffd01fffd22fffd1ffffb05fffd21")},
        {QStringLiteral("will_echo"), QByteArray::fromHex("fffb01")},
        {QStringLiteral("echo_binary"), QByteArray::fromHex("fffb01fffd06fffd00")},
        {QStringLiteral("unknown"), QByteArray::fromHex("fffd18fffd1f")},
    };
    const auto it = known.constFind(strName);
    if (it != known.constEnd()) {
        *pBytes = it.value();
        return true;
    }
    if (!strName.startsWith(QLatin1String("hex:")))
        return false;
    const QString strHex = strName.mid(4);
    if (strHex.isEmpty() || strHex.size() % 2 != 0 ||
        !QRegularExpression(QStringLiteral("^[0-9A-Fa-f]+$")).match(strHex).hasMatch())
        return false;
    *pBytes = QByteArray::fromHex(strHex.toLatin1());
    return true;
}

bool CSimConfig::ValueText(const QJsonValue& v, QByteArray* pOut)
{
    if (v.isString())
        *pOut = v.toString().toUtf8();
    else if (v.isBool())
        *pOut = v.toBool() ? "y" : "n";
    else if (v.isDouble()) {
        const double d = v.toDouble();
        *pOut = d == static_cast<double>(static_cast<qint64>(d)) ? QByteArray::number(static_cast<qint64>(d))
                                                                 : QByteArray::number(d);
    } else
        return false;
    return true;
}

bool CSimConfig::Load(const QString& strPath, T_SimInstallationConfig* pConfig, QString* pError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("%1: cannot be read: %2").arg(strPath, file.errorString());
        return false;
    }
    if (file.size() > 256 * 1024 * 1024) {
        *pError = QStringLiteral("%1: larger than 256 MiB").arg(strPath);
        return false;
    }
    QString strError;
    if (!Parse(file.readAll(), pConfig, &strError)) {
        *pError = QStringLiteral("%1: %2").arg(strPath, strError);
        return false;
    }
    return true;
}

bool CSimConfig::Parse(const QByteArray& json, T_SimInstallationConfig* pConfig, QString* pError)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) {
        *pError = QStringLiteral("not valid JSON at byte %1: %2")
                      .arg(parseError.offset)
                      .arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        *pError = QStringLiteral("the top level must be an object");
        return false;
    }
    T_SimInstallationConfig inst;
    pError->clear();
    const QJsonObject top = doc.object();
    CFieldReader r(top, QStringLiteral("installation"), pError);
    const QJsonObject identity = r.Object(QStringLiteral("identity"));
    {
        CFieldReader id(identity, QStringLiteral("identity"), pError);
        inst.nIdMultiplier = id.Integer(QStringLiteral("multiplier"), kSimIdMultiplier, 0, 0xffff);
        inst.nIdMask = id.Integer(QStringLiteral("mask"), kSimIdMask, 0, 0xffffffffLL);
        if (!id.Failed())
            id.CheckUnknown();
    }
    inst.nRebootMs = static_cast<int>(r.Integer(QStringLiteral("reboot_ms"), inst.nRebootMs, 0, 3600000));
    inst.nSegmentGapMs =
        static_cast<int>(r.Integer(QStringLiteral("segment_gap_ms"), inst.nSegmentGapMs, 0, 60000));
    inst.nNegotiationWaitMs =
        static_cast<int>(r.Integer(QStringLiteral("negotiation_wait_ms"), inst.nNegotiationWaitMs, 0, 60000));
    inst.nDiscoveryBatch =
        static_cast<int>(r.Integer(QStringLiteral("discovery_batch"), inst.nDiscoveryBatch, 1, 100000));
    inst.nDiscoveryIntervalMs = static_cast<int>(
        r.Integer(QStringLiteral("discovery_interval_ms"), inst.nDiscoveryIntervalMs, 0, 60000));
    inst.nSeed = static_cast<quint32>(r.Integer(QStringLiteral("seed"), inst.nSeed, 0, 0xffffffffLL));

    const QJsonValue devices = r.Take(QStringLiteral("devices"));
    if (!r.Failed() && !devices.isArray())
        r.Fail(QStringLiteral("devices"), QStringLiteral("missing or not a list"));
    if (!r.Failed())
        r.CheckUnknown();
    if (r.Failed())
        return false;

    QHash<QString, int> names;
    QHash<quint32, int> addresses;
    const QJsonArray list = devices.toArray();
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject()) {
            *pError = QStringLiteral("device %1: must be an object").arg(i + 1);
            return false;
        }
        T_SimDeviceConfig dev;
        if (!ReadDevice(list.at(i).toObject(), i, inst, &dev, pError))
            return false;
        const QString strContext = QStringLiteral("device %1 (\"%2\")").arg(i + 1).arg(dev.strHostName);
        if (names.contains(dev.strHostName)) {
            *pError = QStringLiteral("%1: field \"host_name\": also used by device %2")
                          .arg(strContext)
                          .arg(names.value(dev.strHostName) + 1);
            return false;
        }
        if (addresses.contains(dev.address.toIPv4Address())) {
            *pError = QStringLiteral("%1: field \"address\": %2 is also used by device %3")
                          .arg(strContext, dev.address.toString())
                          .arg(addresses.value(dev.address.toIPv4Address()) + 1);
            return false;
        }
        names.insert(dev.strHostName, i);
        addresses.insert(dev.address.toIPv4Address(), i);
        inst.devices.append(dev);
    }
    *pConfig = inst;
    return true;
}
