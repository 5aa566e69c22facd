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
    : QObject(pParent),
      m_log(m_catalogue,
            [this] {
                static const QMetaMethod signal = QMetaMethod::fromSignal(&CHOIDevMgr::OnProgressLog);
                return isSignalConnected(signal);
            }),
      m_devFactory(m_catalogue, [this] { return IsLogWanted(); }),
      m_pSearcher(new QDeviceSearcher(kSearchRounds, this)),
      m_pOnlineCheck(new COnlineCheck(*this, *m_pSearcher, kFirstOnlineCheckMs, kOnlineCheckMs, this)),
      m_schedules(m_log, [this](CHOIScene* pScene) { return IndexOfScene(pScene) >= 0; }),
      m_restore(
          m_log, m_listDevs, [this](const QString& strName) { return FindScene(strName); },
          [this](const QString& strName) { return AddScene(strName); })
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
    connect(&m_log, &COperationLog::OnLine, this, &CHOIDevMgr::OnProgressLog);
    connect(&m_schedules, &CScheduleRunner::OnScheduleExec, this, &CHOIDevMgr::OnScheduleExec);
    connect(&m_restore, &CSceneRestore::OnRestoreScene, this, &CHOIDevMgr::OnRestoreScene);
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
    return m_pSession && m_pSession->GetState() != CDevSearchSession::E_DSS_DONE;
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

CHOIScene* CHOIDevMgr::AddScene(const QString& strName)
{
    if (strName.isEmpty() || FindScene(strName))
        return nullptr;
    auto* pScene = new CHOIScene(this, m_catalogue, strName);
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
