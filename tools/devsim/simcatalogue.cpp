#include "simcatalogue.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

bool IsFalse(const QString& strText)
{
    const QString s = strText.toLower();
    return s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("n") ||
           s == QLatin1String("0");
}

bool IsTrue(const QString& strText)
{
    const QString s = strText.toLower();
    return s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("y") ||
           s == QLatin1String("1");
}

int Count(const QXmlStreamAttributes& a, const char* pName)
{
    return qMax(0, a.value(QLatin1String(pName)).toInt());
}

QString Text(const QXmlStreamAttributes& a, const char* pName)
{
    return a.value(QLatin1String(pName)).toString();
}

T_SimModel ReadModel(const QXmlStreamAttributes& a)
{
    T_SimModel m;
    m.strId = Text(a, "id");
    m.strName = Text(a, "name");
    m.bTx = Text(a, "type") == QLatin1String("tx");
    m.bShown = !IsFalse(Text(a, "show"));
    m.strPrefix = Text(a, "param_prefix");
    m.nInterfaces = m.bTx ? qBound(1, Text(a, "tx_if_count").toInt(), 64) : 1;
    const QString strResolutions = Text(a, "force_resolution");
    m.bVideoSettings = !Text(a, "tx_video_input").isEmpty() || !strResolutions.isEmpty();
    m.strFirstResolution = strResolutions.section(QLatin1Char(','), 0, 0);
    m.bVideoWall = !Text(a, "video_wall").isEmpty();
    m.bMultiHost = IsTrue(Text(a, "vw_multi_tx"));
    m.bOldApi = IsTrue(Text(a, "old_api"));
    m.nLineIn = Count(a, "vol_line_in_count");
    m.nLineOut = Count(a, "vol_line_out_count");
    m.nMic = Count(a, "vol_mic_count");
    return m;
}

} // namespace

bool CSimCatalogue::Load(const QString& strPath, QString* pError)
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
        const QString strType = Text(xml.attributes(), "type");
        const T_SimModel m = ReadModel(xml.attributes());
        if (m.strId.isEmpty() || m.strId.contains(QLatin1Char('-')) || m_hashById.contains(m.strId) ||
            (strType != QLatin1String("tx") && strType != QLatin1String("rx")))
            continue;
        m_hashById.insert(m.strId, m_models.size());
        m_models.append(m);
    }
    if (xml.hasError()) {
        *pError = QStringLiteral("catalogue %1: line %2: %3")
                      .arg(strPath)
                      .arg(xml.lineNumber())
                      .arg(xml.errorString());
        return false;
    }
    if (Shown(true).isEmpty() || Shown(false).isEmpty()) {
        *pError =
            QStringLiteral("catalogue %1 needs at least one shown tx and one shown rx product").arg(strPath);
        return false;
    }
    return true;
}

const T_SimModel* CSimCatalogue::FindByHostName(const QString& strHostName) const
{
    const int nIndex = m_hashById.value(strHostName.section(QLatin1Char('-'), 0, 0), -1);
    return nIndex < 0 ? nullptr : &m_models.at(nIndex);
}

QList<const T_SimModel*> CSimCatalogue::Shown(bool bTx) const
{
    QList<const T_SimModel*> list;
    for (const T_SimModel& m : m_models)
        if (m.bShown && m.bTx == bTx)
            list.append(&m);
    return list;
}
