#include "projectfile.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoidev/hoivideowall.h"
#include "hoidev/projectbackups.h"
#include "hoidev/schedule.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/prodidinfo.h"
#include "hoiprod/xmlpathreader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QPair>
#include <QRegularExpression>
#include <QVector>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace {
const char* const kRoot = "/hoi";
const QChar kTxSep = '|';

template <typename Enum> QString EnumKey(Enum eValue)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(eValue));
}

template <typename Enum> bool EnumFromKey(const QString& strKey, Enum& eValue)
{
    if (strKey.isEmpty())
        return false;
    bool bOk = false;
    const int nValue = QMetaEnum::fromType<Enum>().keyToValue(strKey.toLatin1().constData(), &bOk);
    if (bOk)
        eValue = static_cast<Enum>(nValue);
    return bOk;
}

QString Text(const QXmlStreamAttributes& attrs, const char* szName)
{
    return attrs.value(QLatin1String(szName)).toString();
}

// Decimal integer of an attribute; 0 when missing or not an int (huge numbers included).
int Int(const QXmlStreamAttributes& attrs, const char* szName)
{
    return attrs.value(QLatin1String(szName)).toInt();
}

// A number of a date or time text that does not fit its field is taken as the largest value, a date or
// time that never comes, rather than wrapping round to one that does.
template <typename T> T ClampedField(const QString& strPiece)
{
    bool bOk = false;
    const qulonglong nValue = strPiece.trimmed().toULongLong(&bOk);
    if (!bOk)
        return 0;
    return static_cast<T>(std::min<qulonglong>(nValue, std::numeric_limits<T>::max()));
}

// Three numbers separated by "-" or ":"; missing numbers stay 0.
template <typename T> void ParseTriple(const QString& strText, T& a, T& b, T& c)
{
    static const QRegularExpression reSep("[-:]");
    const QStringList listParts = strText.split(reSep);
    T* fields[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
        *fields[i] = i < listParts.size() ? ClampedField<T>(listParts.at(i)) : T(0);
}

QString Bool(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// The scene keeps its setups by device address, which differs from run to run; in the order of the host
// names the same configuration always saves as the same file.
QVector<QPair<QString, T_VwDevSetup>> SetupsByHostName(const CHOIScene& scene)
{
    QVector<QPair<QString, T_VwDevSetup>> vecSetups;
    const QMap<CHOIDev*, T_VwDevSetup>& mapSetups = scene.GetDevSetups();
    for (auto it = mapSetups.cbegin(); it != mapSetups.cend(); ++it)
        vecSetups.append({it.key()->GetHostName(), it.value()});
    std::stable_sort(vecSetups.begin(), vecSetups.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return vecSetups;
}
} // namespace

// ---- writer --------------------------------------------------------------------------------------

bool CProjectWriter::Write(const QString& strPath)
{
    return WriteFileAtomically(strPath, Document());
}

QByteArray CProjectWriter::Document() const
{
    QByteArray document;
    QXmlStreamWriter writer(&document);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement("hoi");
    writer.writeAttribute("ver", "1.0");
    writer.writeAttribute("custom_multicast_ip", "0");

    writer.writeStartElement("devices");
    for (int i = 0; i < m_devMgr.DevCount(); ++i)
        WriteDevice(writer, *m_devMgr.DevAt(i));
    writer.writeEndElement();

    writer.writeStartElement("scenes");
    for (int i = 0; i < m_devMgr.SceneCount(); ++i)
        WriteScene(writer, *m_devMgr.SceneAt(i));
    writer.writeEndElement();

    WriteSchedules(writer);

    writer.writeEndElement();
    writer.writeEndDocument();
    return document;
}

// The name is the one the device shows, and the host name id is filled from the MAC address when the
// device never reported one.
void CProjectWriter::WriteDevice(QXmlStreamWriter& writer, CHOIDev& dev) const
{
    const CHOIDev::T_Record& record = dev.Record();
    writer.writeStartElement("item");
    writer.writeAttribute("name", dev.GetName());
    writer.writeAttribute("ir_dev", record.strIrDev);
    writer.writeAttribute("comm_type", EnumKey(record.eCommType));
    writer.writeAttribute("ip_mode", EnumKey(record.eIpMode));
    writer.writeAttribute("ethaddr", record.strEthAddr);
    writer.writeAttribute("hostname_id", dev.GetHostNameId());
    writer.writeAttribute("hostname", record.strHostName);
    writer.writeAttribute("ipaddr", record.strIpAddr);
    writer.writeAttribute("netmask", record.strNetmask);
    writer.writeAttribute("serial", record.strSerial);
    writer.writeAttribute("multicast_ip", record.strMulticastIp);
    writer.writeAttribute("ch_select", record.strChSelect);
    writer.writeAttribute("scene", record.strScene);
    writer.writeAttribute("sinkinfo", record.strSinkInfo);
    writer.writeAttribute("vi", record.strVi);
    writer.writeAttribute("ai", record.strAi);
    writer.writeAttribute("vo", record.strVo);
    writer.writeAttribute("fvo", record.strFvo);
    for (auto it = record.mapParams.cbegin(); it != record.mapParams.cend(); ++it) {
        writer.writeEmptyElement("param");
        writer.writeAttribute("name", it.key());
        writer.writeAttribute("value", T_ProdIdInfo::OptionValue2Text(it.value()));
    }
    writer.writeEndElement();
}

void CProjectWriter::WriteScene(QXmlStreamWriter& writer, const CHOIScene& scene)
{
    writer.writeStartElement("item");
    writer.writeAttribute("name", scene.GetName());
    writer.writeAttribute("auto_apply", Bool(scene.IsAutoApply()));
    writer.writeAttribute("row_count", QString::number(scene.GetRowCount()));
    writer.writeAttribute("col_count", QString::number(scene.GetColCount()));

    writer.writeStartElement("devices");
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            const T_SceneCell& cell = scene.GetCell(r, c);
            if (!cell.pRx && cell.listTx.isEmpty())
                continue;
            writer.writeEmptyElement("item");
            writer.writeAttribute("pos_row", QString::number(r));
            writer.writeAttribute("pos_col", QString::number(c));
            if (cell.pRx)
                writer.writeAttribute("rx", cell.pRx->GetHostName());
            if (!cell.listTx.isEmpty()) {
                QString strTx;
                for (const CHOIDev* pTx : cell.listTx)
                    strTx += pTx->GetHostName() + kTxSep;
                writer.writeAttribute("tx", strTx);
            }
        }
    }
    writer.writeEndElement();

    writer.writeStartElement("video_walls");
    for (const CHOIVideoWall* pWall : scene.GetVideoWalls()) {
        writer.writeEmptyElement("item");
        writer.writeAttribute("name", pWall->m_strName);
        writer.writeAttribute("mode", QString::number(pWall->m_nMode));
        writer.writeAttribute("show_osd", Bool(pWall->m_bShowOsd));
        writer.writeAttribute("pos_row", QString::number(pWall->m_nRow));
        writer.writeAttribute("pos_col", QString::number(pWall->m_nCol));
        writer.writeAttribute("row_count", QString::number(pWall->m_nRowCount));
        writer.writeAttribute("col_count", QString::number(pWall->m_nColCount));
        writer.writeAttribute("ow", QString::number(pWall->m_nOw));
        writer.writeAttribute("oh", QString::number(pWall->m_nOh));
        writer.writeAttribute("vw", QString::number(pWall->m_nVw));
        writer.writeAttribute("vh", QString::number(pWall->m_nVh));
    }
    writer.writeEndElement();

    writer.writeStartElement("dev_setup");
    for (const auto& hostSetup : SetupsByHostName(scene)) {
        const T_VwDevSetup& setup = hostSetup.second;
        writer.writeEmptyElement("item");
        writer.writeAttribute("dev_hostname", hostSetup.first);
        writer.writeAttribute("hshift", QString::number(setup.hshift));
        writer.writeAttribute("vshift", QString::number(setup.vshift));
        writer.writeAttribute("hscale", QString::number(setup.hscale));
        writer.writeAttribute("vscale", QString::number(setup.vscale));
        writer.writeAttribute("delay_kick", QString::number(setup.delay_kick));
    }
    writer.writeEndElement();

    writer.writeEndElement();
}

void CProjectWriter::WriteSchedules(QXmlStreamWriter& writer) const
{
    writer.writeStartElement("schedules");
    for (const T_Schedule* pSchedule : m_devMgr.Schedules().GetSchedules()) {
        const T_Schedule& s = *pSchedule;
        writer.writeEmptyElement("item");
        writer.writeAttribute("type", QString::number(s.nType));
        writer.writeAttribute("activited", Bool(s.activited));
        writer.writeAttribute("limit_date", Bool(s.limit_date));
        writer.writeAttribute("weekdays", QString::number(s.nWeekdays));
        writer.writeAttribute(
            "start_date",
            QString("%1-%2-%3").arg(s.startDate.nYear).arg(s.startDate.nMonth).arg(s.startDate.nDay));
        writer.writeAttribute(
            "end_date", QString("%1-%2-%3").arg(s.endDate.nYear).arg(s.endDate.nMonth).arg(s.endDate.nDay));
        writer.writeAttribute(
            "exec_time",
            QString("%1:%2:%3").arg(s.execTime.nHour).arg(s.execTime.nMinute).arg(s.execTime.nSecond));
        if (s.pScene)
            writer.writeAttribute("scene", s.pScene->GetName());
    }
    writer.writeEndElement();
}

// ---- reader --------------------------------------------------------------------------------------

namespace {
bool OpenForReading(QFile& file, QString* pStrError)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (pStrError)
        *pStrError =
            QCoreApplication::translate("CProjectReader", "cannot be opened: %1").arg(file.errorString());
    return false;
}
} // namespace

bool CProjectReader::CanRead(const QString& strPath, QString* pStrError)
{
    QFile file(strPath);
    return OpenForReading(file, pStrError) && Check(file, pStrError);
}

// Reads the whole document, so that an error anywhere in it is found before anything is taken.
bool CProjectReader::Check(QIODevice& device, QString* pStrError)
{
    CXmlPathReader reader(&device);
    reader.RefuseDocumentType();
    QString strError;
    if (reader.ReadNextStart() && reader.Path() != kRoot) {
        strError = reader.DescribeAt(
            QCoreApplication::translate("CProjectReader", "the root element is '%1', not 'hoi'")
                .arg(reader.Path().mid(1)));
    } else {
        while (reader.ReadNextStart()) {
        }
        if (reader.HasError())
            strError = reader.DescribeAt(reader.ErrorString());
    }
    if (pStrError)
        *pStrError = strError;
    return strError.isEmpty();
}

bool CProjectReader::Read(const QString& strPath, QString* pStrError)
{
    // One open file for the check and the reading: a file replaced in between cannot slip past the check.
    QFile file(strPath);
    if (!OpenForReading(file, pStrError) || !Check(file, pStrError) || !file.seek(0))
        return false;
    CXmlPathReader reader(&file);
    reader.RefuseDocumentType();
    reader.ReadNextStart(); // the root, as checked
    m_pCurDev = nullptr;
    m_pCurScene = nullptr;
    m_hashDevs.clear();
    for (int i = m_devMgr.DevCount() - 1; i >= 0; --i) {
        CHOIDev* pDev = m_devMgr.DevAt(i);
        // Filled backwards, so that the first device of a name wins, as in the registry's own search.
        if (!pDev->GetHostName().isEmpty())
            m_hashDevs.insert(pDev->GetHostName(), pDev);
    }
    while (reader.ReadNextStart())
        ReadElement(reader.Path(), reader.Attributes());
    if (reader.HasError())
        qCWarning(lcHoiDev) << "project file" << strPath
                            << "changed while it was read:" << reader.ErrorString();
    return true;
}

CHOIDev* CProjectReader::FindDev(const QString& strHostName) const
{
    return m_hashDevs.value(strHostName);
}

void CProjectReader::ReadElement(const QString& strPath, const QXmlStreamAttributes& attrs)
{
    if (strPath == "/hoi/devices/item")
        m_pCurDev = ReadDevice(attrs);
    else if (strPath == "/hoi/devices/item/param")
        ReadParam(attrs);
    else if (strPath == "/hoi/scenes/item")
        m_pCurScene = ReadScene(attrs);
    else if (strPath == "/hoi/scenes/item/devices/item")
        ReadCell(attrs);
    else if (strPath == "/hoi/scenes/item/video_walls/item")
        ReadVideoWall(attrs);
    else if (strPath == "/hoi/scenes/item/dev_setup/item")
        ReadDevSetup(attrs);
    else if (strPath == "/hoi/schedules/item")
        ReadSchedule(attrs);
}

CHOIDev* CProjectReader::ReadDevice(const QXmlStreamAttributes& attrs)
{
    CHOIDev::CommType eCommType = CHOIDev::E_CT_TELNET;
    if (!EnumFromKey(Text(attrs, "comm_type"), eCommType))
        return nullptr;
    const QString strHostName = Text(attrs, "hostname");
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = m_devMgr.FindProductByHostName(strHostName, &eType);
    // The registry finds devices by host name: a second device of the same name could never be reached.
    if (!pInfo || FindDev(strHostName))
        return nullptr;

    CHOIDev* pDev = m_devMgr.DevFactory().MakeDevice(eType, pInfo);
    pDev->Restore(ReadRecord(attrs, eCommType));
    m_devMgr.AddImportedDevice(pDev);
    m_hashDevs.insert(strHostName, pDev);
    return pDev;
}

// The file's host name id is not read: the device takes the one its host name gives.
CHOIDev::T_Record CProjectReader::ReadRecord(const QXmlStreamAttributes& attrs, CHOIDev::CommType eCommType)
{
    CHOIDev::T_Record record;
    record.strName = Text(attrs, "name");
    record.strIrDev = Text(attrs, "ir_dev");
    record.eCommType = eCommType;
    EnumFromKey(Text(attrs, "ip_mode"), record.eIpMode);
    record.strEthAddr = Text(attrs, "ethaddr");
    record.strHostName = Text(attrs, "hostname");
    record.strIpAddr = Text(attrs, "ipaddr");
    record.strNetmask = Text(attrs, "netmask");
    record.strSerial = Text(attrs, "serial");
    record.strMulticastIp = Text(attrs, "multicast_ip");
    record.strChSelect = Text(attrs, "ch_select");
    record.strScene = Text(attrs, "scene");
    record.strSourceInfo = Text(attrs, "sourceinfo");
    record.strSinkInfo = Text(attrs, "sinkinfo");
    record.strVi = Text(attrs, "vi");
    record.strAi = Text(attrs, "ai");
    record.strVo = Text(attrs, "vo");
    record.strFvo = Text(attrs, "fvo");
    return record;
}

void CProjectReader::ReadParam(const QXmlStreamAttributes& attrs)
{
    if (!m_pCurDev)
        return;
    const QString strName = Text(attrs, "name");
    if (strName.isEmpty())
        return;
    const QString strValue = Text(attrs, "value").trimmed();
    const QVariant value = T_ProdIdInfo::OptionText2Value(strName.toUtf8(), strValue.toUtf8());
    if (value.isValid())
        m_pCurDev->SetParamValue(strName, value);
}

CHOIScene* CProjectReader::ReadScene(const QXmlStreamAttributes& attrs)
{
    CHOIScene* pScene = m_devMgr.AddScene(Text(attrs, "name"));
    if (!pScene)
        return nullptr;
    pScene->SetAutoApply(Int(attrs, "auto_apply") == 1);
    pScene->SetSize(Int(attrs, "row_count"), Int(attrs, "col_count"));
    // A new scene is in E_SS_EDIT already, which is what an imported scene must be.
    return pScene;
}

void CProjectReader::ReadCell(const QXmlStreamAttributes& attrs)
{
    if (!m_pCurScene)
        return;
    const int nRow = Int(attrs, "pos_row");
    const int nCol = Int(attrs, "pos_col");
    if (!m_pCurScene->IsInGrid(nRow, nCol))
        return;
    // A second item of the same cell adds its sources to those of the first.
    QList<CHOIDev*> listTx = m_pCurScene->GetCell(nRow, nCol).listTx;
    for (const QString& strTx : Text(attrs, "tx").split(kTxSep, Qt::SkipEmptyParts)) {
        if (CHOIDev* pTx = FindDev(strTx))
            listTx.append(pTx);
    }
    m_pCurScene->RestoreCell(nRow, nCol, listTx, FindDev(Text(attrs, "rx")));
}

void CProjectReader::ReadVideoWall(const QXmlStreamAttributes& attrs)
{
    if (!m_pCurScene)
        return;
    auto* pWall = new CHOIVideoWall;
    pWall->m_strName = Text(attrs, "name");
    pWall->m_nMode = Int(attrs, "mode");
    pWall->m_bShowOsd = Int(attrs, "show_osd") == 1;
    pWall->m_nRow = Int(attrs, "pos_row");
    pWall->m_nCol = Int(attrs, "pos_col");
    pWall->m_nRowCount = Int(attrs, "row_count");
    pWall->m_nColCount = Int(attrs, "col_count");
    pWall->m_nOw = Int(attrs, "ow");
    pWall->m_nOh = Int(attrs, "oh");
    pWall->m_nVw = Int(attrs, "vw");
    pWall->m_nVh = Int(attrs, "vh");
    // A wall that does not fit the grid is deleted by the scene.
    if (!m_pCurScene->AddVideoWall(pWall))
        qDebug() << "video_wall info error.";
}

void CProjectReader::ReadDevSetup(const QXmlStreamAttributes& attrs)
{
    if (!m_pCurScene)
        return;
    CHOIDev* pDev = FindDev(Text(attrs, "dev_hostname"));
    if (!pDev)
        return;
    T_VwDevSetup setup;
    setup.hshift = Int(attrs, "hshift");
    setup.vshift = Int(attrs, "vshift");
    setup.hscale = Int(attrs, "hscale");
    setup.vscale = Int(attrs, "vscale");
    setup.delay_kick = Int(attrs, "delay_kick");
    m_pCurScene->SetDevSetup(pDev, setup);
}

void CProjectReader::ReadSchedule(const QXmlStreamAttributes& attrs)
{
    bool bOk = false;
    const uint nType = attrs.value(QLatin1String("type")).toUInt(&bOk);
    if (!bOk || nType > E_SCHT_ONCE)
        return;
    auto* pSchedule = new T_Schedule;
    pSchedule->nType = int(nType);
    if (attrs.hasAttribute(QLatin1String("activited")))
        pSchedule->activited = Int(attrs, "activited") != 0;
    if (attrs.hasAttribute(QLatin1String("limit_date")))
        pSchedule->limit_date = Int(attrs, "limit_date") != 0;
    if (attrs.hasAttribute(QLatin1String("weekdays")))
        pSchedule->nWeekdays = Int(attrs, "weekdays");
    ParseTriple(Text(attrs, "start_date"), pSchedule->startDate.nYear, pSchedule->startDate.nMonth,
                pSchedule->startDate.nDay);
    ParseTriple(Text(attrs, "end_date"), pSchedule->endDate.nYear, pSchedule->endDate.nMonth,
                pSchedule->endDate.nDay);
    ParseTriple(Text(attrs, "exec_time"), pSchedule->execTime.nHour, pSchedule->execTime.nMinute,
                pSchedule->execTime.nSecond);
    pSchedule->pScene = m_devMgr.FindScene(Text(attrs, "scene"));
    m_devMgr.Schedules().AddImportedSchedule(pSchedule);
}

// ---- store -------------------------------------------------------------------------------------

namespace {
// Renames the file to "<name>.unreadable-<date and time>" beside it, with a number appended when that
// name is taken. The name sorts by date. Returns the new path, or empty text when the file stays where
// it is.
QString SetAsideFile(const QString& strPath)
{
    const QString strBase =
        strPath + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
    QString strAside = strBase;
    for (int n = 2; QFileInfo::exists(strAside); ++n)
        strAside = strBase + "-" + QString::number(n);
    return QFile::rename(strPath, strAside) ? strAside : QString();
}
} // namespace

bool CProjectStore::Load(QString* pStrError)
{
    const QString strProject = GetProjectFilePath();
    if (QFile::exists(strProject)) {
        QString strReason;
        if (Import(strProject, &strReason))
            return true;
        const QString strMessage = UnloadableMessage(strProject, strReason);
        if (pStrError)
            *pStrError = strMessage;
        return false;
    }
    QString strFolder;
    GetDataFolder(strFolder, false);
    for (const T_ProdIdInfo* pInfo : m_devMgr.GetProducts())
        Import(strFolder + pInfo->id + ".hoi");
    return true;
}

// Moves the file aside, or keeps it from being overwritten when that fails, and says which.
QString CProjectStore::UnloadableMessage(const QString& strProject, const QString& strReason)
{
    const QString strAside = SetAsideFile(strProject);
    m_bKeepProjectFile = strAside.isEmpty();
    if (m_bKeepProjectFile) {
        return tr("The project file %1 cannot be loaded (%2). It could not be moved aside either, so it "
                  "is left as it is and the configuration will not be saved when the program ends.")
            .arg(strProject, strReason);
    }
    return tr("The project file %1 cannot be loaded (%2). It has been moved to %3 unchanged; the "
              "program starts without it.")
        .arg(strProject, strReason, strAside);
}

// The file replaced is kept as a backup first; a save that would change nothing writes nothing.
bool CProjectStore::Save()
{
    if (m_bKeepProjectFile)
        return false;
    const QString strProject = GetProjectFilePath();
    const QByteArray document = CProjectWriter(m_devMgr).Document();
    QFile previous(strProject);
    if (previous.open(QIODevice::ReadOnly)) {
        const QByteArray content = previous.readAll();
        if (content == document)
            return true;
        KeepBackup(content);
    }
    return WriteFileAtomically(strProject, document);
}

bool CProjectStore::KeepBackup()
{
    const bool bEmpty = m_devMgr.DevCount() == 0 && m_devMgr.SceneCount() == 0 &&
                        m_devMgr.Schedules().GetSchedules().isEmpty();
    return bEmpty || KeepBackup(CProjectWriter(m_devMgr).Document());
}

bool CProjectStore::KeepBackup(const QByteArray& content)
{
    CProjectBackups backups(CProjectBackups::DefaultPath());
    if (backups.Keep(content))
        return true;
    m_devMgr.EmitProgressLog(
        tr("The configuration could not be kept as a backup in %1.").arg(backups.Path()));
    return false;
}

bool CProjectStore::Export(const QString& strPath)
{
    return CProjectWriter(m_devMgr).Write(strPath);
}

bool CProjectStore::Import(const QString& strPath, QString* pStrError)
{
    if (!CProjectReader(m_devMgr).Read(strPath, pStrError))
        return false;
    m_strLastImportPath = strPath;
    return true;
}
