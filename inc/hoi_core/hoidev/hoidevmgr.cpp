#include "hoidevmgr.h"

#include "hoicomm/devicesearcher.h"
#include "hoicomm/telnetcomm.h"
#include "hoidev/hoiscene.h"
#include "hoidev/projectfile.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

CHOIDevMgr* g_pDevMgr = nullptr;

namespace {
const int kScheduleCheckMs = 1000;
// A received chunk is logged with at most this many bytes of its text.
const int kLoggedRecvBytes = 256;

// At most nMax bytes from the front of data, not cut inside a UTF-8 sequence.
QByteArray Utf8Head(const QByteArray& data, int nMax)
{
    if (data.size() <= nMax)
        return data;
    int nEnd = nMax;
    while (nEnd > 0 && (uchar(data.at(nEnd)) & 0xC0) == 0x80)
        --nEnd;
    return data.left(nEnd);
}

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

// The registry names of a found device: an encoder with several inputs is one device per interface,
// "<host>:1" to "<host>:<count>".
QStringList InterfaceNames(const QString& strHost, const T_ProdIdInfo& info, CHOIDev::DevType eType)
{
    const int nIfCount = (eType == CHOIDev::E_DT_TX && info.tx_if_count >= 2) ? info.tx_if_count : 1;
    if (nIfCount == 1)
        return {strHost};
    QStringList names;
    for (int i = 1; i <= nIfCount; ++i)
        names << strHost + ':' + QString::number(i);
    return names;
}
} // namespace

CHOIDevMgr::CHOIDevMgr(QObject* pParent)
    : QObject(pParent), m_pSearcher(new QDeviceSearcher(kSearchRounds, this))
{
    T_ProdIdInfo::RegisterMetaTypes();
    qRegisterMetaType<CHOIDev*>("CHOIDev*");
    qRegisterMetaType<E_CommResult>("E_CommResult");
    qRegisterMetaType<E_ControlObject>("E_ControlObject");
    qRegisterMetaType<E_DeviceNotify>("E_DeviceNotify");
    qRegisterMetaType<E_ProgressNotify>("E_ProgressNotify");
    connect(m_pSearcher, &QDeviceSearcher::OnFoundDevice, this, &CHOIDevMgr::slotOnFoundDevice);
    connect(m_pSearcher, &QDeviceSearcher::OnStartBroadcast, this, &CHOIDevMgr::slotOnStartBroadcast);
    connect(m_pSearcher, &QDeviceSearcher::OnStop, this, &CHOIDevMgr::slotOnSearchStop);
    m_onlineTimer.setInterval(kOnlineCheckMs);
    connect(&m_onlineTimer, &QTimer::timeout, this, &CHOIDevMgr::slotOnCheckOnLine);
    // Signals carry scenes that the header only declares.
    qRegisterMetaType<CHOIScene*>("CHOIScene*");
    connect(&m_timerSchedule, &QTimer::timeout, this, &CHOIDevMgr::slotOnCheckSchedule);
    m_timerSchedule.start(kScheduleCheckMs);
}

CHOIDevMgr::~CHOIDevMgr()
{
    m_pSearcher->StopSearch();
    ClearAll();
    // New devices still in the search map belong to the manager through it.
    for (CHOIDev* pDev : m_mapSearch.keys())
        delete pDev;
    m_mapSearch.clear();
}

void CHOIDevMgr::StartOnlineCheck()
{
    QTimer::singleShot(m_nFirstOnlineCheckMs, this, &CHOIDevMgr::slotOnCheckOnLine);
}

void CHOIDevMgr::SetOnlineCheckIntervalsMs(int nFirstMs, int nRepeatMs)
{
    m_nFirstOnlineCheckMs = nFirstMs;
    m_onlineTimer.setInterval(nRepeatMs);
}

bool CHOIDevMgr::LoadProducts()
{
    return LoadProducts(GetConfigFilePath());
}

// The devices and scenes point to catalogue entries, so they go with the old catalogue.
bool CHOIDevMgr::LoadProducts(const QString& strFile)
{
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ClearAll();
    return m_catalogue.Load(&file);
}

bool CHOIDevMgr::LoadHdcpList()
{
    return LoadHdcpList(GetHdcpFilePath());
}

bool CHOIDevMgr::LoadHdcpList(const QString& strFile)
{
    return m_catalogue.LoadHdcpList(strFile);
}

T_ProdIdInfo* CHOIDevMgr::FindProductByHostName(const QString& strHostName, CHOIDev::DevType* pType) const
{
    T_ProdIdInfo* pInfo = m_catalogue.FindByHostName(strHostName);
    if (pInfo && pType)
        *pType = CProdCatalogue::IsTxEntry(*pInfo) ? CHOIDev::E_DT_TX : CHOIDev::E_DT_RX;
    return pInfo;
}

T_ProdIdInfo* CHOIDevMgr::FindProductById(const QString& strId) const
{
    return m_catalogue.FindById(strId);
}

// With a device: whether its catalogue entry has the capability (false without one). With null: whether
// any entry has it.
bool CHOIDevMgr::DevProductHas(const CHOIDev* pDev, CProdCatalogue::E_Capability eCap) const
{
    return pDev ? m_catalogue.Has(EntryOf(pDev), eCap) : m_catalogue.AnyHas(eCap);
}

// The capabilities of the screen side only an RX can have.
bool CHOIDevMgr::RxProductHas(const CHOIDev* pDev, CProdCatalogue::E_Capability eCap) const
{
    return (!pDev || pDev->GetType() == CHOIDev::E_DT_RX) && DevProductHas(pDev, eCap);
}

bool CHOIDevMgr::IsIrEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_IR);
}

bool CHOIDevMgr::IsRs232Enable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_RS232);
}

bool CHOIDevMgr::IsCecEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_CEC);
}

bool CHOIDevMgr::IsRxMonitorEnable(const CHOIDev* pDev) const
{
    return RxProductHas(pDev, CProdCatalogue::E_CAP_RX_MONITOR);
}

bool CHOIDevMgr::IsTxEdidResetEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_TX_EDID_RESET);
}

bool CHOIDevMgr::IsVwAdvanceEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_VW_ADVANCE);
}

bool CHOIDevMgr::IsVideoSettingEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_VIDEO_SETTING);
}

bool CHOIDevMgr::IsAudioSettingEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_AUDIO_SETTING);
}

const T_ProdIdInfo* CHOIDevMgr::GetDevProduct(const CHOIDev* pDev) const
{
    const T_ProdIdInfo* pInfo = pDev ? EntryOf(pDev) : nullptr;
    return pInfo ? pInfo : m_catalogue.DefaultProduct();
}

QString CHOIDevMgr::GetDisplayHostName(const QString& strHostName) const
{
    return m_catalogue.DisplayHostName(strHostName);
}

void CHOIDevMgr::ClearAll()
{
    // Schedules first, as they point to scenes; devices go before the scenes that show them.
    ClearSchedules();
    while (!m_listDevs.isEmpty()) {
        CHOIDev* pDev = m_listDevs.takeLast();
        m_mapSearch.remove(pDev);
        delete pDev;
    }
    ClearScenes();
}

bool CHOIDevMgr::LoadProject(QString* pStrError)
{
    const QString strProject = GetProjectFilePath();
    if (QFile::exists(strProject)) {
        QString strReason;
        if (ImportDevInfoFile(strProject, &strReason))
            return true;
        const QString strAside = SetAsideFile(strProject);
        m_bKeepProjectFile = strAside.isEmpty();
        const QString strMessage =
            m_bKeepProjectFile
                ? tr("The project file %1 cannot be loaded (%2). It could not be moved aside either, so it "
                     "is left as it is and the configuration will not be saved when the program ends.")
                      .arg(strProject, strReason)
                : tr("The project file %1 cannot be loaded (%2). It has been moved to %3 unchanged; the "
                     "program starts without it.")
                      .arg(strProject, strReason, strAside);
        if (pStrError)
            *pStrError = strMessage;
        return false;
    }
    QString strFolder;
    GetDataFolder(strFolder, false);
    for (const T_ProdIdInfo* pInfo : GetProducts())
        ImportDevInfoFile(strFolder + pInfo->id + ".hoi");
    return true;
}

bool CHOIDevMgr::SaveProject()
{
    return !m_bKeepProjectFile && ExportDevInfoFile(GetProjectFilePath());
}

bool CHOIDevMgr::ExportDevInfoFile(const QString& strPath)
{
    return CProjectWriter(*this).Write(strPath);
}

bool CHOIDevMgr::CanImportProject(const QString& strPath, QString* pStrError) const
{
    return CProjectReader::CanRead(strPath, pStrError);
}

bool CHOIDevMgr::ImportDevInfoFile(const QString& strPath, QString* pStrError)
{
    if (!CProjectReader(*this).Read(strPath, pStrError))
        return false;
    m_strLastImportPath = strPath;
    return true;
}

// ---- registry ----------------------------------------------------------------------------------

bool CHOIDevMgr::HasUnknownTypeDev() const
{
    return std::any_of(m_listDevs.cbegin(), m_listDevs.cend(),
                       [](const CHOIDev* pDev) { return pDev->GetType() == CHOIDev::E_DT_UNKNOWN; });
}

CHOIDev* CHOIDevMgr::FindDevByHostName(const QString& strHostName) const
{
    if (strHostName.isEmpty())
        return nullptr;
    for (CHOIDev* pDev : m_listDevs) {
        if (pDev->GetHostName() == strHostName)
            return pDev;
    }
    return nullptr;
}

CHOIDev* CHOIDevMgr::FindDevByIp(const QString& strIpAddr) const
{
    for (CHOIDev* pDev : m_listDevs) {
        if (pDev->GetIpAddr() == strIpAddr)
            return pDev;
    }
    return nullptr;
}

CHOIDev* CHOIDevMgr::FindDevByHostNameId(const QString& strId) const
{
    if (strId.isEmpty())
        return nullptr;
    for (CHOIDev* pDev : m_listDevs) {
        if (pDev->GetHostNameId() == strId)
            return pDev;
    }
    return nullptr;
}

CHOIDev* CHOIDevMgr::FindTxByMulticastIp(const QString& strIp, CHOIDev* pExclude) const
{
    for (CHOIDev* pDev : m_listDevs) {
        if (pDev != pExclude && pDev->GetType() == CHOIDev::E_DT_TX && pDev->GetMulticastIp() == strIp)
            return pDev;
    }
    return nullptr;
}

void CHOIDevMgr::ConnectDevSignals(CHOIDev* pDev)
{
    // The device travels with its data: looking the sender up costs time in proportion to the number of
    // devices, for every line of every device.
    connect(pDev, &CHOIDev::OnRecvData, this,
            [this, pDev](QByteArray strData) { slotOnDevRecvData(pDev, strData); });
    connect(pDev, &CHOIDev::OnSendData, this,
            [this, pDev](QByteArray strData, bool bSucceed) { slotOnDevSendData(pDev, strData, bSucceed); });
    connect(pDev, &CHOIDev::OnProgressLog, this, &CHOIDevMgr::EmitProgressLog);
    connect(pDev, &CHOIDev::OnNameChanged, this, &CHOIDevMgr::OnDevNameChanged);
    connect(pDev, &CHOIDev::OnVertifyDevId, this, &CHOIDevMgr::slotOnVertifyDevId);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::OnDevCmdCompleted);
}

void CHOIDevMgr::AddImportedDevice(CHOIDev* pDev)
{
    m_listDevs.append(pDev);
    ConnectDevSignals(pDev);
}

void CHOIDevMgr::AddImportedSchedule(T_Schedule* pSchedule)
{
    m_listSchedules.append(pSchedule);
}

bool CHOIDevMgr::RemoveDevice(CHOIDev* pDev)
{
    if (!m_listDevs.contains(pDev))
        return false;
    m_listDevs.removeAll(pDev);
    m_mapSearch.remove(pDev);
    RemoveDevFromScenes(pDev);
    emit OnDeviceNotify(pDev, E_DN_REMOVED);
    DeleteDevice(pDev);
    return true;
}

// Closes the device's channel without any signal and deletes it once pending events are delivered.
void CHOIDevMgr::DeleteDevice(CHOIDev* pDev)
{
    pDev->CloseChannel();
    pDev->deleteLater();
}

// ---- log -----------------------------------------------------------------------------------------

void CHOIDevMgr::EmitProgressLog(QString strLog)
{
    // A busy search logs thousands of lines a second; the stamp only changes once a second.
    const qint64 nSecs = QDateTime::currentSecsSinceEpoch();
    if (nSecs != m_nStampSecs) {
        m_nStampSecs = nSecs;
        m_strStamp = QDateTime::fromSecsSinceEpoch(nSecs).toString("yyyy-MM-dd hh:mm:ss");
    }
    // Every line of the operation log passes here, with names and device replies in it: control
    // characters are shown escaped, so that no line can move the cursor of a terminal or forge a line.
    const QString strLine = m_strStamp + QLatin1String(" - ") + EscapeControlChars(strLog);
    qCDebug(lcHoiDev).noquote() << strLine;
    emit OnProgressLog(strLine);
}

void CHOIDevMgr::slotOnDevSendData(CHOIDev* pDev, QByteArray strData, bool bSucceed)
{
    EmitProgressLog(QString("Device('%1') send data %2 [%3]")
                        .arg(pDev->GetName(), bSucceed ? "succeed" : "failed", QString::fromUtf8(strData)));
}

// A device that streams text must not flood the log: a long chunk shows its start and its size.
void CHOIDevMgr::slotOnDevRecvData(CHOIDev* pDev, QByteArray strData)
{
    const QByteArray head = Utf8Head(strData, kLoggedRecvBytes);
    const QString strText = m_catalogue.WithDisplayNames(QString::fromUtf8(head));
    if (head.size() == strData.size())
        EmitProgressLog(QString("Device('%1') recv data [%2]").arg(pDev->GetName(), strText));
    else
        EmitProgressLog(QString("Device('%1') recv data [%2...] (%3 bytes)")
                            .arg(pDev->GetName(), strText, QString::number(strData.size())));
}

// ---- search --------------------------------------------------------------------------------------

bool CHOIDevMgr::StartSearch(bool bRestoreSceneAfterSearch)
{
    if (m_nSearchState != 0)
        return false;
    m_pSearcher->StopSearch();
    m_bSilent = false;
    m_bRestoreAfterSearch = bRestoreSceneAfterSearch;
    m_nUpdatedCount = 0;
    ClearFound();
    for (CHOIDev* pDev : qAsConst(m_listDevs))
        pDev->SetScene(QString());
    EmitProgressLog("Search start...");
    m_nSearchState = 1;
    emit OnSearchStart();
    emit OnProgressNotify(E_PN_DEVICE, 0);
    m_pSearcher->StartSearch();
    return true;
}

void CHOIDevMgr::slotOnStartBroadcast(int nTotal, int iCurrent, QString addr)
{
    if (m_bSilent)
        return;
    EmitProgressLog(QString("[%1]Start multicast on %2").arg(QString::number(iCurrent), addr));
    emit OnProgressNotify(E_PN_DEVICE, nTotal > 0 ? iCurrent * 50 / nTotal : 0);
}

// Answers are only gathered while discovery runs and merged when it ends: whether an answer under an
// unknown host name is a registered device that was renamed can only be told once every registered
// device had the chance to answer under its own name.
void CHOIDevMgr::slotOnFoundDevice(QString strBroadcastAddr, QByteArray strIpAddr, QByteArray strHostName,
                                   QByteArray strStatus)
{
    const QString strHost = QString::fromUtf8(strHostName);
    const QString strIp = QString::fromUtf8(strIpAddr);
    const QString strStat = QString::fromUtf8(strStatus);
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = FindProductByHostName(strHost, &eType);
    const bool bNamesRegistered = pInfo && NamesRegisteredDevice(strHost, *pInfo, eType);
    T_AddrAnswer& answer = m_mapAddrAnswers[strIp];
    // A registered device's own answer displaces a stranger's taken before it; any other answer after
    // the first from the address is one too many.
    const bool bTaken = !answer.strHost.isEmpty();
    const bool bDisplaces = bTaken && bNamesRegistered && !answer.bNamesRegistered;
    const bool bSurplus = bTaken ? !bDisplaces : !pInfo && answer.bUnknownSeen;
    if (bSurplus || bDisplaces)
        NoteIgnoredAnswers(strIp, answer);
    if (bSurplus)
        return;
    if (!m_bSilent) {
        EmitProgressLog(QString("[%1] found device: Hostname=%2, IP=%3, Status=%4")
                            .arg(strBroadcastAddr, GetDisplayHostName(strHost), strIp, strStat));
    }
    if (!pInfo) {
        answer.bUnknownSeen = true;
        if (!m_bSilent)
            EmitProgressLog(QString("Unkown Device type, device host name is '%1'.").arg(strHost));
        return;
    }
    answer.strHost = strHost;
    answer.strStatus = strStat;
    answer.bNamesRegistered = bNamesRegistered;
}

bool CHOIDevMgr::NamesRegisteredDevice(const QString& strHost, const T_ProdIdInfo& info,
                                       CHOIDev::DevType eType) const
{
    const QStringList names = InterfaceNames(strHost, info, eType);
    return std::any_of(names.cbegin(), names.cend(),
                       [this](const QString& strName) { return FindDevByHostName(strName) != nullptr; });
}

// Anything can send to the answer port under any source address: one line per address and search.
void CHOIDevMgr::NoteIgnoredAnswers(const QString& strIpAddr, T_AddrAnswer& answer)
{
    if (answer.bIgnoredLogged)
        return;
    answer.bIgnoredLogged = true;
    const QString strLine =
        QString("Answers from %1 under other host names are ignored: an address answers for one device.")
            .arg(strIpAddr);
    if (m_bSilent)
        qCDebug(lcHoiDev).noquote() << strLine;
    else
        EmitProgressLog(strLine);
}

// Each registered device is claimed by at most one interface of one answer: first by its host name, for
// all answers, then by address for the interfaces that no host name matched.
void CHOIDevMgr::MergeAnswers()
{
    const QMap<QString, T_AddrAnswer> answers = std::exchange(m_mapAddrAnswers, {});
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        const T_ProdIdInfo* pInfo = FindProductByHostName(it->strHost, &eType);
        if (!pInfo)
            continue;
        for (const QString& strName : InterfaceNames(it->strHost, *pInfo, eType)) {
            CHOIDev* pDev = FindDevByHostName(strName);
            if (pDev && !m_mapSearch.contains(pDev))
                ClaimDevice(pDev, strName, it.key(), it->strStatus);
        }
    }
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        if (const T_ProdIdInfo* pInfo = FindProductByHostName(it->strHost, &eType))
            MergeByAddress(it.key(), it.value(), pInfo, eType);
    }
}

// The interfaces of the answer that no host name matched: a registered device of the same model at the
// address that no answer has claimed takes the new host name (a device whose host name changed keeps
// its identity); otherwise the interface is a new device.
void CHOIDevMgr::MergeByAddress(const QString& strIpAddr, const T_AddrAnswer& answer,
                                const T_ProdIdInfo* pInfo, CHOIDev::DevType eType)
{
    for (const QString& strName : InterfaceNames(answer.strHost, *pInfo, eType)) {
        CHOIDev* pNamed = FindDevByHostName(strName);
        if (pNamed && m_mapSearch.contains(pNamed))
            continue;
        CHOIDev* pDev = FindUnclaimedAt(strIpAddr, pInfo);
        if (!pDev && m_bSilent) {
            qCDebug(lcHoiDev) << "ignore new device:" << strIpAddr;
            return;
        }
        if (!pDev) {
            pDev = new CHOIDev(this, eType, pInfo->param_prefix, pInfo->old_api, CHOIDev::E_CT_TELNET);
            ConnectDevSignals(pDev);
        }
        ClaimDevice(pDev, strName, strIpAddr, answer.strStatus);
    }
}

// Only a device of the same model: its type and command set were fixed when it was made.
CHOIDev* CHOIDevMgr::FindUnclaimedAt(const QString& strIpAddr, const T_ProdIdInfo* pInfo) const
{
    for (CHOIDev* pDev : m_listDevs) {
        if (pDev->GetIpAddr() == strIpAddr && !m_mapSearch.contains(pDev) &&
            FindProductByHostName(pDev->GetHostName()) == pInfo)
            return pDev;
    }
    return nullptr;
}

void CHOIDevMgr::ClaimDevice(CHOIDev* pDev, const QString& strName, const QString& strIpAddr,
                             const QString& strStatus)
{
    m_mapSearch.insert(pDev, T_SceneRestoreInfo());
    pDev->SetStatus(strStatus);
    pDev->SetIpAddr(strIpAddr);
    pDev->SetHostName(strName, true);
}

void CHOIDevMgr::slotOnSearchStop()
{
    MergeAnswers();
    UpdateOnlineFlags();
    qCDebug(lcHoiDev) << "multicast found device count =" << m_mapSearch.size();
    if (m_bSilent) {
        ApplyHdcpSilently();
        return;
    }
    if (m_mapSearch.isEmpty()) {
        FinishSearch(0);
        return;
    }
    StartUpdatePhase();
}

void CHOIDevMgr::UpdateOnlineFlags()
{
    for (CHOIDev* pDev : qAsConst(m_listDevs)) {
        const bool bFound = m_mapSearch.contains(pDev);
        if (bFound == pDev->IsOnline())
            continue;
        if (!bFound && pDev->GetComm())
            pDev->GetComm()->AbortConnect();
        pDev->SetOnline(bFound);
        emit OnDeviceNotify(pDev, E_DN_ONLINE_CHANGED);
    }
}

bool CHOIDevMgr::HdcpValue(const CHOIDev* pDev, bool* pEnable) const
{
    return !pDev->IsHdcpApplied() && m_catalogue.FindHdcp(pDev->GetHostName(), pEnable);
}

void CHOIDevMgr::ApplyHdcpSilently()
{
    const QList<CHOIDev*> devs = m_mapSearch.keys();
    for (CHOIDev* pDev : devs) {
        bool bEnable = false;
        if (HdcpValue(pDev, &bEnable) && pDev->SetVideoParam(T_ProdIdInfo::E_OPT_HDCP_ENABLE, bEnable, true))
            pDev->SetHdcpApplied(true);
    }
}

void CHOIDevMgr::StartUpdatePhase()
{
    m_nSearchState = 2;
    m_listUpdateQueue = m_mapSearch.keys();
    StartNextUpdates();
}

// Starting a read-back connects a device and queues its commands; a few hundred in one go would block
// the event loop for a noticeable time, so they start in batches, one batch per turn of the loop.
void CHOIDevMgr::StartNextUpdates()
{
    for (int n = 0; n < kUpdateBatch && !m_listUpdateQueue.isEmpty(); ++n) {
        CHOIDev* pDev = m_listUpdateQueue.takeFirst();
        // A device that failed its identity check meanwhile has left the map (and may be gone).
        if (m_mapSearch.contains(pDev))
            StartUpdate(pDev);
    }
    if (!m_listUpdateQueue.isEmpty()) {
        QTimer::singleShot(0, this, &CHOIDevMgr::StartNextUpdates);
        return;
    }
    if (m_mapSearch.isEmpty())
        FinishSearch(m_nUpdatedCount);
}

void CHOIDevMgr::StartUpdate(CHOIDev* pDev)
{
    CTelnetComm* pComm = pDev->GetComm();
    if (pComm && pComm->SendQueueCount() > 0) {
        EmitProgressLog("Warning: device cmmmand queue is not empty when update.");
        pComm->ClearSendQueue();
    }
    if (!pDev->UpdateFromDev()) {
        m_mapSearch.remove(pDev);
        if (!m_listDevs.contains(pDev))
            DeleteDevice(pDev);
        return;
    }
    bool bEnable = false;
    if (HdcpValue(pDev, &bEnable))
        pDev->SetHdcp(bEnable, false);
    pDev->SetOnline(true);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::slotOnDevCmdCompleted, Qt::UniqueConnection);
    connect(pDev, &CHOIDev::OnReadParam, this, &CHOIDevMgr::slotOnDevReadParam, Qt::UniqueConnection);
}

void CHOIDevMgr::StopUpdateSignals(CHOIDev* pDev)
{
    disconnect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::slotOnDevCmdCompleted);
    disconnect(pDev, &CHOIDev::OnReadParam, this, &CHOIDevMgr::slotOnDevReadParam);
}

void CHOIDevMgr::EmitUpdateProgress()
{
    if (!m_mapSearch.isEmpty())
        emit OnProgressNotify(E_PN_DEVICE, m_nUpdatedCount * 50 / m_mapSearch.size() + 50);
}

void CHOIDevMgr::slotOnVertifyDevId(CHOIDev* pDev, bool bSucceed, E_CommResult eResult)
{
    Q_UNUSED(eResult)
    if (bSucceed) {
        EmitProgressLog(QString("Device('%1') is verified.").arg(pDev->GetName()));
        return;
    }
    EmitProgressLog(QString("Device('%1') fails to be verified.").arg(pDev->GetName()));
    const bool bInSearch = m_mapSearch.remove(pDev) > 0;
    StopUpdateSignals(pDev);
    if (!RemoveDevice(pDev) && bInSearch)
        DeleteDevice(pDev);
    EmitUpdateProgress();
    // The empty-map check also runs outside a search, so that whoever waits for a search hears its end;
    // but not while discovery runs, whose map fills only when it ends.
    if (m_nSearchState == 2 && m_mapSearch.size() == m_nUpdatedCount)
        CompleteSearch();
    else if (m_nSearchState != 1 && m_mapSearch.isEmpty())
        FinishSearch(m_nUpdatedCount);
}

void CHOIDevMgr::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult)
{
    if (emCtrlObj != E_CO_COMMAND || !m_mapSearch.contains(pDev))
        return;
    if (!pDev->IsVerified()) {
        slotOnVertifyDevId(pDev, false, eResult);
        return;
    }
    ++m_nUpdatedCount;
    if (!m_listDevs.contains(pDev)) {
        m_listDevs.append(pDev);
        emit OnDeviceNotify(pDev, E_DN_ADDED);
    }
    EmitProgressLog(
        QString(eResult == E_CR_SUCCEED ? "Device('%1') is updated." : "Device('%1') fails to be updated.")
            .arg(pDev->GetName()));
    EmitUpdateProgress();
    StopUpdateSignals(pDev);
    if (m_nUpdatedCount == m_mapSearch.size())
        CompleteSearch();
}

void CHOIDevMgr::slotOnDevReadParam(CHOIDev* pDev, QByteArray strParamName, QByteArray strParamValue,
                                    E_CommResult eResult)
{
    if (eResult != E_CR_SUCCEED)
        return;
    const auto it = m_mapSearch.find(pDev);
    if (it != m_mapSearch.end())
        it->Store(strParamName, strParamValue);
}

void CHOIDevMgr::CompleteSearch()
{
    m_nSearchState = 0;
    EmitProgressLog("All devices are updated.");
    if (m_bRestoreAfterSearch)
        RestoreScene(m_mapSearch);
    m_mapSearch.clear();
    FinishSearch(m_nUpdatedCount);
}

void CHOIDevMgr::FinishSearch(int nDevFound)
{
    m_nSearchState = 0;
    EmitProgressLog("The search is complete.");
    emit OnProgressNotify(E_PN_IDLE, 100);
    emit OnSearchStop(nDevFound, m_bRestoreAfterSearch);
}

void CHOIDevMgr::slotOnCheckOnLine()
{
    if (!m_onlineTimer.isActive())
        m_onlineTimer.start();
    if (m_nSearchState != 0)
        return;
    m_bSilent = true;
    m_nUpdatedCount = 0;
    ClearFound();
    m_pSearcher->StartSearch();
}

void CHOIDevMgr::ClearFound()
{
    m_mapSearch.clear();
    m_mapAddrAnswers.clear();
}
// Scenes, their capability questions and schedules.

T_ProdIdInfo* CHOIDevMgr::EntryOf(const CHOIDev* pDev) const
{
    return m_catalogue.FindByHostName(pDev->GetHostName());
}

bool CHOIDevMgr::IsVideoWallEnable(const CHOIDev* pDev) const
{
    if (!pDev)
        return m_catalogue.AnyHas(CProdCatalogue::E_CAP_VIDEO_WALL);
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = FindProductByHostName(pDev->GetHostName(), &eType);
    return eType == pDev->GetType() && m_catalogue.Has(pInfo, CProdCatalogue::E_CAP_VIDEO_WALL);
}

bool CHOIDevMgr::IsMultiHostEnable(const CHOIDev* pDev) const
{
    return DevProductHas(pDev, CProdCatalogue::E_CAP_MULTI_HOST);
}

bool CHOIDevMgr::IsOsdEnable(const CHOIDev* pDev) const
{
    return RxProductHas(pDev, CProdCatalogue::E_CAP_OSD);
}

// The entries of a TX and an RX, sorted into TX and RX; false for any other pair.
bool CHOIDevMgr::GetTxRxEntries(const CHOIDev* pDevA, const CHOIDev* pDevB, T_ProdIdInfo*& pTxInfo,
                                T_ProdIdInfo*& pRxInfo) const
{
    if (!pDevA || !pDevB)
        return false;
    if (pDevA->GetType() == CHOIDev::E_DT_RX)
        std::swap(pDevA, pDevB);
    if (pDevA->GetType() != CHOIDev::E_DT_TX || pDevB->GetType() != CHOIDev::E_DT_RX)
        return false;
    pTxInfo = EntryOf(pDevA);
    pRxInfo = EntryOf(pDevB);
    return pTxInfo && pRxInfo;
}

bool CHOIDevMgr::CanLink(const CHOIDev* pDevA, const CHOIDev* pDevB) const
{
    T_ProdIdInfo* pTxInfo = nullptr;
    T_ProdIdInfo* pRxInfo = nullptr;
    return GetTxRxEntries(pDevA, pDevB, pTxInfo, pRxInfo) && CProdCatalogue::CanLink(pTxInfo, pRxInfo);
}

bool CHOIDevMgr::CanMakeVideoWall(const CHOIDev* pDevA, const CHOIDev* pDevB) const
{
    T_ProdIdInfo* pTxInfo = nullptr;
    T_ProdIdInfo* pRxInfo = nullptr;
    return GetTxRxEntries(pDevA, pDevB, pTxInfo, pRxInfo) &&
           CProdCatalogue::CanMakeVideoWall(pTxInfo, pRxInfo);
}

bool CHOIDevMgr::IsMultiChannelEnable(const QList<CHOIDev*>& listTx, const CHOIDev* pRx) const
{
    if (listTx.isEmpty() || !pRx)
        return false;
    const T_ProdIdInfo* pRxInfo = EntryOf(pRx);
    if (!m_catalogue.Has(pRxInfo, CProdCatalogue::E_CAP_RX_MONITOR))
        return false;
    return std::all_of(listTx.cbegin(), listTx.cend(), [this, pRxInfo](const CHOIDev* pTx) {
        return CProdCatalogue::CanLink(EntryOf(pTx), pRxInfo);
    });
}

CHOIScene* CHOIDevMgr::AddScene(const QString& strName)
{
    if (strName.isEmpty() || FindScene(strName))
        return nullptr;
    auto* pScene = new CHOIScene(this, strName);
    connect(pScene, &CHOIScene::OnStatusChange, this, &CHOIDevMgr::OnSceneStatusChange);
    connect(pScene, &CHOIScene::OnProgressLog, this, &CHOIDevMgr::EmitProgressLog);
    connect(pScene, &CHOIScene::OnProgressNotify, this, &CHOIDevMgr::OnProgressNotify);
    connect(pScene, &QObject::destroyed, this, &CHOIDevMgr::slotOnSceneDestroy);
    m_listScenes.append(pScene);
    return pScene;
}

CHOIScene* CHOIDevMgr::FindScene(const QString& strName) const
{
    const auto it =
        std::find_if(m_listScenes.cbegin(), m_listScenes.cend(),
                     [&strName](const CHOIScene* pScene) { return pScene->GetName() == strName; });
    return it == m_listScenes.cend() ? nullptr : *it;
}

void CHOIDevMgr::RemoveSceneAt(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_listScenes.size())
        delete m_listScenes.takeAt(nIndex);
}

void CHOIDevMgr::ClearScenes()
{
    while (!m_listScenes.isEmpty())
        delete m_listScenes.takeLast();
}

int CHOIDevMgr::RemoveDevFromScenes(CHOIDev* pDev)
{
    return int(std::count_if(m_listScenes.cbegin(), m_listScenes.cend(),
                             [pDev](CHOIScene* pScene) { return pScene->RemoveDev(pDev) > 0; }));
}

void CHOIDevMgr::slotOnSceneDestroy(QObject* pObject)
{
    for (int i = m_listSchedules.size() - 1; i >= 0; --i) {
        if (m_listSchedules.at(i)->pScene == pObject)
            RemoveScheduleAt(i);
    }
}

bool CHOIDevMgr::IsStorableSchedule(const T_Schedule& schedule)
{
    return schedule.nType >= E_SCHT_YEARLY && schedule.nType <= E_SCHT_ONCE && schedule.pScene;
}

int CHOIDevMgr::AddSchedule(const T_Schedule& schedule)
{
    if (!IsStorableSchedule(schedule))
        return -1;
    m_listSchedules.append(new T_Schedule(schedule));
    return m_listSchedules.size() - 1;
}

bool CHOIDevMgr::ReplaceSchedule(int nIndex, const T_Schedule& schedule)
{
    if (nIndex < 0 || nIndex >= m_listSchedules.size() || !IsStorableSchedule(schedule))
        return false;
    *m_listSchedules.at(nIndex) = schedule;
    return true;
}

void CHOIDevMgr::RemoveScheduleAt(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_listSchedules.size())
        delete m_listSchedules.takeAt(nIndex);
}

void CHOIDevMgr::ClearSchedules()
{
    while (!m_listSchedules.isEmpty())
        RemoveScheduleAt(m_listSchedules.size() - 1);
}

void CHOIDevMgr::slotOnCheckSchedule()
{
    const QList<T_Schedule*> listSchedules = m_listSchedules;
    for (T_Schedule* pSchedule : listSchedules) {
        // Whoever hears of a started scene may delete schedules before the walk reaches them.
        if (m_listSchedules.contains(pSchedule))
            CheckSchedule(*pSchedule);
    }
}

void CHOIDevMgr::CheckSchedule(T_Schedule& schedule)
{
    if (!schedule.activited || !schedule.pScene)
        return;
    if (!schedule.IsDue(m_fnScheduleClock())) {
        schedule.bExecuted = false;
        return;
    }
    CHOIScene* pScene = schedule.pScene;
    if (schedule.bExecuted || IndexOfScene(pScene) < 0)
        return;
    if (pScene->IsBusy()) {
        // Left unmarked, so that the next tick of the same window tries again.
        EmitProgressLog(tr("Scene('%1') is applying, failed to execute by schedule.").arg(pScene->GetName()));
        return;
    }
    schedule.bExecuted = true;
    EmitProgressLog(tr("Scene('%1') execute by schedule...").arg(pScene->GetName()));
    const QPointer<CHOIScene> pAlive(pScene);
    emit OnScheduleExec(pScene);
    // The apply reports its outcome itself, through the scene's log lines and status.
    if (pAlive)
        pScene->Apply(2);
}
