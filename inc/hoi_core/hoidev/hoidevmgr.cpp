#include "hoidevmgr.h"

#include "hoicomm/devicesearcher.h"
#include "hoidev/devsearchsession.h"
#include "hoidev/hoiscene.h"
#include "hoidev/onlinecheck.h"
#include "hoilogging.h"

#include <QFile>
#include <QMetaMethod>

#include <algorithm>
#include <utility>

CHOIDevMgr* g_pDevMgr = nullptr;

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
          m_log, m_registry.Devices(), [this](const QString& strName) { return FindScene(strName); },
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
    connect(m_pOnlineCheck, &COnlineCheck::OnChecked, this, &CHOIDevMgr::OnOnlineChecked);
    // Signals carry scenes that the header only declares.
    qRegisterMetaType<CHOIScene*>("CHOIScene*");
    connect(&m_log, &COperationLog::OnLine, this, &CHOIDevMgr::OnProgressLog);
    connect(&m_schedules, &CScheduleRunner::OnScheduleExec, this, &CHOIDevMgr::OnScheduleExec);
    connect(&m_restore, &CSceneRestore::OnRestoreScene, this, &CHOIDevMgr::OnRestoreScene);
    connect(&m_registry, &CDevRegistry::OnOnlineChanged, this,
            [this](CHOIDev* pDev) { emit OnDeviceNotify(pDev, E_DN_ONLINE_CHANGED); });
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

// The devices and scenes point to catalogue entries, so they go with the old catalogue.
bool CHOIDevMgr::LoadProducts(const QString& strFile)
{
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ClearAll();
    return m_catalogue.Load(&file);
}

void CHOIDevMgr::ClearAll()
{
    // Schedules first, as they point to scenes; devices go before the scenes that show them.
    ClearSchedules();
    while (DevCount() > 0) {
        CHOIDev* pDev = DevAt(DevCount() - 1);
        ForgetDevice(pDev);
        delete pDev;
    }
    ClearScenes();
}

// ---- registry ----------------------------------------------------------------------------------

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
}

// A device leaves the registry: its look-ups, the search and the online check let go of it.
void CHOIDevMgr::ForgetDevice(CHOIDev* pDev)
{
    m_registry.Remove(pDev);
    if (m_pSession)
        m_pSession->Forget(pDev);
    m_pOnlineCheck->Forget(pDev);
    m_check.Forget(pDev);
    m_direct.Forget(pDev);
}

void CHOIDevMgr::AddImportedDevice(CHOIDev* pDev)
{
    m_registry.Add(pDev);
    ConnectDevSignals(pDev);
}

void CHOIDevMgr::AddFoundDevice(CHOIDev* pDev)
{
    m_registry.Add(pDev);
    emit OnDeviceNotify(pDev, E_DN_ADDED);
}

bool CHOIDevMgr::RemoveDevice(CHOIDev* pDev)
{
    if (!m_registry.Contains(pDev))
        return false;
    ForgetDevice(pDev);
    RemoveDevFromScenes(pDev);
    emit OnDeviceNotify(pDev, E_DN_REMOVED);
    // Its channel closes without any signal; it goes once pending events are delivered.
    pDev->CloseChannel();
    pDev->deleteLater();
    return true;
}

// Anything on the network can answer under a registered device's host name; a failed check at the address
// such an answer claimed is no reason to lose the device, its scenes or its place in the project file.
bool CHOIDevMgr::RetireUnverified(CHOIDev* pDev)
{
    if (!m_registry.Contains(pDev) || !pDev->ReturnToGoodAddress())
        return RemoveDevice(pDev);
    EmitProgressLog(QString("Device('%1') keeps its address %2.").arg(pDev->GetName(), pDev->GetIpAddr()));
    m_registry.SetOnline(pDev, false);
    return true;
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
    connect(m_pSession, &CDevSearchSession::OnReadBack, &m_routing, &CRoutingModel::ReadBack);
    connect(m_pSession, &CDevSearchSession::OnFinished, this, &CHOIDevMgr::slotOnSearchFinished);
    m_pSession->Start();
    return true;
}

bool CHOIDevMgr::IsSearching() const
{
    return m_pSession && m_pSession->GetState() != CDevSearchSession::E_DSS_DONE;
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
    connect(pScene, &CHOIScene::OnRouteResult, &m_routing, &CRoutingModel::SetRoute);
    m_active.Watch(pScene);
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

bool CHOIDevMgr::IsBusy() const
{
    if (IsSearching() || m_check.IsRunning() || m_direct.IsRunning())
        return true;
    return std::any_of(m_listScenes.cbegin(), m_listScenes.cend(),
                       [](const CHOIScene* pScene) { return pScene->IsBusy(); });
}

bool CHOIDevMgr::StartCheck(CHOIScene* pScene)
{
    return !IsBusy() && m_check.Start(pScene ? QList<CHOIScene*>{pScene} : m_listScenes);
}
