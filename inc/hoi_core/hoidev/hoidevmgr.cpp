#include "hoidevmgr.h"

#include "hoicomm/devicesearcher.h"
#include "hoicomm/telnetcomm.h"
#include "hoidev/devsearchsession.h"
#include "hoidev/hoiscene.h"
#include "hoidev/onlinecheck.h"
#include "hoidev/projectfile.h"
#include "hoilogging.h"
#include "hoiprod/hoiglobal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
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
} // namespace

CHOIDevMgr::CHOIDevMgr(QObject* pParent)
    : QObject(pParent), m_devFactory(m_catalogue, [this] { return IsLogWanted(); }),
      m_pSearcher(new QDeviceSearcher(kSearchRounds, this)),
      m_pOnlineCheck(new COnlineCheck(*this, *m_pSearcher, kFirstOnlineCheckMs, kOnlineCheckMs, this))
{
    T_ProdIdInfo::RegisterMetaTypes();
    qRegisterMetaType<CHOIDev*>("CHOIDev*");
    qRegisterMetaType<E_CommResult>("E_CommResult");
    qRegisterMetaType<E_ControlObject>("E_ControlObject");
    qRegisterMetaType<E_DeviceNotify>("E_DeviceNotify");
    qRegisterMetaType<E_ProgressNotify>("E_ProgressNotify");
    // An online check reads no device back.
    connect(m_pOnlineCheck, &COnlineCheck::OnDiscoveryStart, this, [this] { m_nLastUpdatedCount = 0; });
    // Signals carry scenes that the header only declares.
    qRegisterMetaType<CHOIScene*>("CHOIScene*");
    connect(&m_timerSchedule, &QTimer::timeout, this, &CHOIDevMgr::slotOnCheckSchedule);
    m_timerSchedule.start(kScheduleCheckMs);
    connect(&m_logLimiter, &CLogRateLimiter::OnSuppressed, this, &CHOIDevMgr::slotOnLogSuppressed);
}

CHOIDevMgr::~CHOIDevMgr()
{
    m_pSearcher->StopSearch();
    ClearAll();
    // With the new devices a search running still owns.
    delete m_pSession;
}

void CHOIDevMgr::StartOnlineCheck()
{
    m_pOnlineCheck->Start();
}

void CHOIDevMgr::SetOnlineCheckIntervalsMs(int nFirstMs, int nRepeatMs)
{
    m_pOnlineCheck->SetIntervalsMs(nFirstMs, nRepeatMs);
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
        ForgetDevice(pDev);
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
    return strHostName.isEmpty() ? nullptr : m_index.FirstByHostName(strHostName);
}

CHOIDev* CHOIDevMgr::FindDevByIp(const QString& strIpAddr) const
{
    return m_index.FirstByIp(strIpAddr);
}

CHOIDev* CHOIDevMgr::FindDevByHostNameId(const QString& strId) const
{
    return strId.isEmpty() ? nullptr : m_index.FirstByHostNameId(strId);
}

QVector<CHOIDev*> CHOIDevMgr::FindDevsByIp(const QString& strIpAddr) const
{
    return m_index.AllByIp(strIpAddr);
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
    pDev->SetLogRelayed(true);
    connect(pDev, &CHOIDev::OnNameChanged, this, &CHOIDevMgr::OnDevNameChanged);
    connect(pDev, &CHOIDev::OnVertifyDevId, this, &CHOIDevMgr::slotOnVertifyDevId);
    connect(pDev, &CHOIDev::OnCmdCompleted, this, &CHOIDevMgr::OnDevCmdCompleted);
    connect(pDev, &CHOIDev::OnLookupKeysChanged, this,
            [this](CHOIDev* pChanged) { m_index.Update(pChanged); });
}

void CHOIDevMgr::JoinRegistry(CHOIDev* pDev)
{
    m_listDevs.append(pDev);
    m_index.Add(pDev);
}

// A device leaves the registry: its look-ups, the search and the online check let go of it.
void CHOIDevMgr::ForgetDevice(CHOIDev* pDev)
{
    m_index.Remove(pDev);
    if (m_pSession)
        m_pSession->Forget(pDev);
    m_pOnlineCheck->Forget(pDev);
}

void CHOIDevMgr::AddImportedDevice(CHOIDev* pDev)
{
    JoinRegistry(pDev);
    ConnectDevSignals(pDev);
}

void CHOIDevMgr::AddFoundDevice(CHOIDev* pDev)
{
    JoinRegistry(pDev);
    emit OnDeviceNotify(pDev, E_DN_ADDED);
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
    ForgetDevice(pDev);
    RemoveDevFromScenes(pDev);
    emit OnDeviceNotify(pDev, E_DN_REMOVED);
    DeleteDevice(pDev);
    return true;
}

// Anything on the network can answer under a registered device's host name; a failed check at the address
// such an answer claimed is no reason to lose the device, its scenes or its place in the project file.
bool CHOIDevMgr::RetireUnverified(CHOIDev* pDev)
{
    if (!m_listDevs.contains(pDev) || !pDev->ReturnToGoodAddress())
        return RemoveDevice(pDev);
    EmitProgressLog(QString("Device('%1') keeps its address %2.").arg(pDev->GetName(), pDev->GetIpAddr()));
    SetOnline(pDev, false);
    return true;
}

// Closes the device's channel without any signal and deletes it once pending events are delivered.
void CHOIDevMgr::DeleteDevice(CHOIDev* pDev)
{
    pDev->CloseChannel();
    pDev->deleteLater();
}

// ---- log -----------------------------------------------------------------------------------------

// A search logs several lines for each value it reads, each stamped, escaped and, for device output,
// given display names: that work is skipped while nobody takes the lines.
bool CHOIDevMgr::IsLogWanted() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&CHOIDevMgr::OnProgressLog);
    return isSignalConnected(signal) || lcHoiDev().isDebugEnabled();
}

void CHOIDevMgr::EmitProgressLog(QString strLog)
{
    if (!IsLogWanted())
        return;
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
    if (!IsLogWanted())
        return;
    EmitProgressLog(QString("Device('%1') send data %2 [%3]")
                        .arg(pDev->GetName(), bSucceed ? "succeed" : "failed", QString::fromUtf8(strData)));
}

// Lines nobody takes do not count against the source's budget.
void CHOIDevMgr::EmitLimitedLog(const QString& strSource, const QString& strLog)
{
    if (IsLogWanted() && m_logLimiter.Admit(strSource))
        EmitProgressLog(strLog);
}

void CHOIDevMgr::slotOnLogSuppressed(const QString& strSource, int nCount)
{
    EmitProgressLog(QString("%1: %2 similar lines suppressed").arg(strSource, QString::number(nCount)));
}

// A device that streams text must not flood the log: a long chunk shows its start and its size, and a
// device writes only as many chunks into the log as the log limiter lets through, asked before the line
// is made so that a chunk held back costs no formatting.
void CHOIDevMgr::slotOnDevRecvData(CHOIDev* pDev, QByteArray strData)
{
    if (!IsLogWanted() || !m_logLimiter.Admit(QString("Device('%1') recv data").arg(pDev->GetName())))
        return;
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
    if (IsSearching())
        return false;
    m_pSearcher->StopSearch();
    m_pOnlineCheck->Cancel();
    m_bRestoreAfterSearch = bRestoreSceneAfterSearch;
    m_pSession = new CDevSearchSession(*this, *m_pSearcher, bRestoreSceneAfterSearch, this);
    connect(m_pSession, &CDevSearchSession::OnStarted, this, &CHOIDevMgr::OnSearchStart);
    connect(m_pSession, &CDevSearchSession::OnProgressNotify, this, &CHOIDevMgr::OnProgressNotify);
    connect(m_pSession, &CDevSearchSession::OnUnverified, this,
            [this](CHOIDev* pDev, E_CommResult eResult) { slotOnVertifyDevId(pDev, false, eResult); });
    connect(m_pSession, &CDevSearchSession::OnFinished, this, &CHOIDevMgr::slotOnSearchFinished);
    m_pSession->Start();
    return true;
}

bool CHOIDevMgr::IsSearching() const
{
    return m_pSession && m_pSession->GetState() != CDevSearchSession::E_SS_DONE;
}

void CHOIDevMgr::UpdateOnlineFlags(const QSet<CHOIDev*>& setFound)
{
    for (CHOIDev* pDev : qAsConst(m_listDevs))
        SetOnline(pDev, setFound.contains(pDev));
}

void CHOIDevMgr::SetOnline(CHOIDev* pDev, bool bOnline)
{
    if (bOnline == pDev->IsOnline())
        return;
    if (!bOnline && pDev->GetComm())
        QueueAbort(pDev);
    pDev->SetOnline(bOnline);
    emit OnDeviceNotify(pDev, E_DN_ONLINE_CHANGED);
}

// Closing a live connection costs the kernel tens of microseconds: when a whole installation goes
// offline at once, aborting every connection in one turn of the loop would hold the window for longer
// than a frame, so the aborts go out a slice per turn.
void CHOIDevMgr::QueueAbort(CHOIDev* pDev)
{
    if (m_listToAbort.isEmpty())
        QTimer::singleShot(0, this, &CHOIDevMgr::AbortQueuedConnections);
    m_listToAbort.append(pDev);
}

void CHOIDevMgr::AbortQueuedConnections()
{
    const int nCount = qMin(kAbortsPerTurn, m_listToAbort.size());
    for (int i = 0; i < nCount; ++i) {
        const QPointer<CHOIDev> pDev = m_listToAbort.takeFirst();
        // A device that answered again since keeps its connection.
        if (pDev && !pDev->IsOnline() && pDev->GetComm())
            pDev->GetComm()->AbortConnect();
    }
    if (!m_listToAbort.isEmpty())
        QTimer::singleShot(0, this, &CHOIDevMgr::AbortQueuedConnections);
}

bool CHOIDevMgr::HdcpValue(const CHOIDev* pDev, bool* pEnable) const
{
    return !pDev->IsHdcpApplied() && m_catalogue.FindHdcp(pDev->GetHostName(), pEnable);
}

void CHOIDevMgr::slotOnVertifyDevId(CHOIDev* pDev, bool bSucceed, E_CommResult eResult)
{
    Q_UNUSED(eResult)
    if (bSucceed) {
        EmitProgressLog(QString("Device('%1') is verified.").arg(pDev->GetName()));
        return;
    }
    EmitProgressLog(QString("Device('%1') fails to be verified.").arg(pDev->GetName()));
    if (IsSearching()) {
        m_pSession->DropUnverified(pDev);
        return;
    }
    RetireUnverified(pDev);
    ReportIdentityFailureOutsideSearch();
}

// Outside a search a failed identity check still reports as the last discovery left things, so that
// whoever waits for a search hears its end: progress while devices that answered the last online check
// remain, else the end of a search once more.
void CHOIDevMgr::ReportIdentityFailureOutsideSearch()
{
    const int nLeft = m_pOnlineCheck->FoundCount();
    if (nLeft > 0)
        emit OnProgressNotify(E_PN_DEVICE, m_nLastUpdatedCount * 50 / nLeft + 50);
    else
        FinishSearch(m_nLastUpdatedCount);
}

void CHOIDevMgr::slotOnSearchFinished(int nDevFound)
{
    m_pSession->deleteLater();
    m_pSession = nullptr;
    m_nLastUpdatedCount = nDevFound;
    FinishSearch(nDevFound);
}

void CHOIDevMgr::FinishSearch(int nDevFound)
{
    EmitProgressLog("The search is complete.");
    emit OnProgressNotify(E_PN_IDLE, 100);
    emit OnSearchStop(nDevFound, m_bRestoreAfterSearch);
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
