#include "simproject.h"

#include "simcatalogue.h"

#include <QFile>

#include <QXmlStreamReader>
#include <algorithm>

namespace {

QString Text(const QXmlStreamAttributes& attrs, const char* pName)
{
    return attrs.value(QLatin1String(pName)).toString();
}

int Int(const QXmlStreamAttributes& attrs, const char* pName)
{
    return attrs.value(QLatin1String(pName)).toInt();
}

// The console's keys of its device enumerations, as the project file writes them.
QString IpModeParam(const QString& strKey)
{
    if (strKey == QLatin1String("E_IM_DHCP"))
        return QStringLiteral("dhcp");
    if (strKey == QLatin1String("E_IM_STATIC"))
        return QStringLiteral("static");
    return QStringLiteral("autoip");
}

} // namespace

const T_SimProjectDevice* T_SimProject::FindDevice(const QString& strHostName) const
{
    const int nIndex = hashDevices.value(strHostName, -1);
    return nIndex < 0 ? nullptr : &devices.at(nIndex);
}

const T_SimProjectScene* T_SimProject::FindScene(const QString& strName) const
{
    for (const T_SimProjectScene& scene : scenes)
        if (scene.strName == strName)
            return &scene;
    return nullptr;
}

bool CSimProjectReader::Read(const QString& strPath, T_SimProject* pProject, QString* pError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("project %1 cannot be read: %2").arg(strPath, file.errorString());
        return false;
    }
    const auto fail = [&](const QXmlStreamReader& xml, const QString& strWhat) {
        *pError = QStringLiteral("project %1: line %2, column %3: %4")
                      .arg(strPath)
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber())
                      .arg(strWhat);
        return false;
    };
    *pProject = T_SimProject();
    m_pProject = pProject;
    m_pScene = nullptr;
    QXmlStreamReader xml(&file);
    QString strElementPath;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::DTD)
            return fail(xml, QStringLiteral("a document type declaration is not allowed"));
        if (t == QXmlStreamReader::EndElement)
            strElementPath.truncate(strElementPath.lastIndexOf(QLatin1Char('/')));
        if (t != QXmlStreamReader::StartElement)
            continue;
        strElementPath += QLatin1Char('/') + xml.name().toString();
        if (strElementPath.count(QLatin1Char('/')) == 1) {
            if (strElementPath != QLatin1String("/hoi"))
                return fail(xml, QStringLiteral("the root element is '%1', not 'hoi'").arg(xml.name()));
            continue;
        }
        ReadElement(strElementPath, xml.attributes());
    }
    if (xml.hasError())
        return fail(xml, xml.errorString());
    return true;
}

void CSimProjectReader::ReadElement(const QString& strPath, const QXmlStreamAttributes& attrs)
{
    if (strPath == QLatin1String("/hoi/devices/item"))
        ReadDevice(attrs);
    else if (strPath == QLatin1String("/hoi/scenes/item"))
        ReadScene(attrs);
    else if (strPath == QLatin1String("/hoi/scenes/item/devices/item"))
        ReadCell(attrs);
    else if (strPath == QLatin1String("/hoi/scenes/item/video_walls/item"))
        ReadWall(attrs);
    else if (strPath == QLatin1String("/hoi/scenes/item/dev_setup/item"))
        ReadSetup(attrs);
}

void CSimProjectReader::ReadDevice(const QXmlStreamAttributes& attrs)
{
    T_SimProjectDevice dev;
    dev.strHostName = Text(attrs, "hostname");
    dev.pModel = m_catalogue.FindByHostName(dev.strHostName);
    if (Text(attrs, "comm_type") != QLatin1String("E_CT_TELNET") || !dev.pModel ||
        m_pProject->FindDevice(dev.strHostName))
        return;
    dev.strAlias = Text(attrs, "name");
    dev.strIrDev = Text(attrs, "ir_dev");
    dev.strIpMode = IpModeParam(Text(attrs, "ip_mode"));
    dev.strEthAddr = Text(attrs, "ethaddr");
    dev.strIpAddr = Text(attrs, "ipaddr");
    dev.strNetmask = Text(attrs, "netmask");
    dev.strMulticastIp = Text(attrs, "multicast_ip");
    m_pProject->hashDevices.insert(dev.strHostName, m_pProject->devices.size());
    m_pProject->devices.append(dev);
}

void CSimProjectReader::ReadScene(const QXmlStreamAttributes& attrs)
{
    m_pScene = nullptr;
    T_SimProjectScene scene;
    scene.strName = Text(attrs, "name");
    if (scene.strName.isEmpty() || m_pProject->FindScene(scene.strName))
        return;
    scene.nRows = qMax(0, Int(attrs, "row_count"));
    scene.nCols = qMax(0, Int(attrs, "col_count"));
    scene.cells.resize(scene.nRows * scene.nCols);
    m_pProject->scenes.append(scene);
    m_pScene = &m_pProject->scenes.last();
}

void CSimProjectReader::ReadCell(const QXmlStreamAttributes& attrs)
{
    const int nRow = Int(attrs, "pos_row");
    const int nCol = Int(attrs, "pos_col");
    if (!m_pScene || nRow < 0 || nRow >= m_pScene->nRows || nCol < 0 || nCol >= m_pScene->nCols)
        return;
    // A second item of the same cell adds its sources to those of the first.
    T_SimProjectCell& cell = m_pScene->cells[nRow * m_pScene->nCols + nCol];
    for (const QString& strTx : Text(attrs, "tx").split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (m_pProject->FindDevice(strTx))
            cell.listTx.append(strTx);
    const QString strRx = Text(attrs, "rx");
    cell.strRx = m_pProject->FindDevice(strRx) ? strRx : QString();
}

void CSimProjectReader::ReadWall(const QXmlStreamAttributes& attrs)
{
    if (!m_pScene)
        return;
    T_SimProjectWall wall;
    wall.strName = Text(attrs, "name");
    wall.nMode = Int(attrs, "mode");
    wall.nRow = Int(attrs, "pos_row");
    wall.nCol = Int(attrs, "pos_col");
    wall.nRows = Int(attrs, "row_count");
    wall.nCols = Int(attrs, "col_count");
    wall.nOw = Int(attrs, "ow");
    wall.nOh = Int(attrs, "oh");
    wall.nVw = Int(attrs, "vw");
    wall.nVh = Int(attrs, "vh");
    if (wall.nRow < 0 || wall.nCol < 0 || wall.nRows < 1 || wall.nCols < 1 ||
        wall.nRow + wall.nRows > m_pScene->nRows || wall.nCol + wall.nCols > m_pScene->nCols)
        return;
    QList<T_SimProjectWall>& walls = m_pScene->walls;
    walls.erase(std::remove_if(walls.begin(), walls.end(),
                               [&wall](const T_SimProjectWall& other) { return wall.Touches(other); }),
                walls.end());
    walls.append(wall);
}

void CSimProjectReader::ReadSetup(const QXmlStreamAttributes& attrs)
{
    const QString strHost = Text(attrs, "dev_hostname");
    if (!m_pScene || !m_pProject->FindDevice(strHost))
        return;
    T_SimProjectSetup& setup = m_pScene->setups[strHost];
    setup.nHShift = Int(attrs, "hshift");
    setup.nVShift = Int(attrs, "vshift");
    setup.nHScale = Int(attrs, "hscale");
    setup.nVScale = Int(attrs, "vscale");
    setup.nDelayKick = Int(attrs, "delay_kick");
}
