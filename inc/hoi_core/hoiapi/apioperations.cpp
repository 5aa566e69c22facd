#include "apioperations.h"

#include "hoiapi/apieventhub.h"
#include "hoiapi/apijson.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"

CApiOperations::CApiOperations(CHOIDevMgr& devMgr, CApiEventHub& hub, QObject* pParent)
    : QObject(pParent), m_devMgr(devMgr), m_hub(hub)
{
    connect(&devMgr, &CHOIDevMgr::OnSearchStart, this, [this] { Begin("search", QString()); });
    connect(&devMgr, &CHOIDevMgr::OnSearchStop, this, [this] {
        if (m_strKind == "search")
            End(true);
    });
    connect(&devMgr, &CHOIDevMgr::OnProgressNotify, this, &CApiOperations::slotOnProgressNotify);
    connect(&devMgr, &CHOIDevMgr::OnSceneStatusChange, this, &CApiOperations::slotOnSceneStatusChange);
    // A check tells its start with its first progress.
    connect(&devMgr.Check(), &CSceneCheck::OnProgress, this, [this](int nPercent) {
        Begin("check", m_strCheckScene);
        m_strCheckScene.clear();
        Progress(nPercent);
    });
    connect(&devMgr.Check(), &CSceneCheck::OnFinished, this, [this] {
        if (m_strKind == "check")
            End(true);
    });
    connect(&devMgr.DirectRoute(), &CDirectRoute::OnProgress, this, &CApiOperations::Progress);
    connect(&devMgr.DirectRoute(), &CDirectRoute::OnFinished, this, &CApiOperations::End);
}

void CApiOperations::Begin(const QString& strKind, const QString& strScene)
{
    if (IsRunning())
        return;
    m_strKind = strKind;
    m_strScene = strScene;
    m_nPercent = 0;
    m_hub.Publish("operation", Event("started"));
}

QJsonValue CApiOperations::Current() const
{
    if (!IsRunning())
        return QJsonValue::Null;
    return QJsonObject{
        {"kind", m_strKind}, {"scene", ApiJson::TextOrNull(m_strScene)}, {"percent", m_nPercent}};
}

// A scene operation that nobody announced is told at its first progress: a full apply by its mode,
// anything else as a partial update.
void CApiOperations::slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress)
{
    if (eNotify == E_PN_IDLE)
        return;
    if (!IsRunning() && eNotify == E_PN_SCENE) {
        if (const CHOIScene* pScene = BusyScene())
            Begin(pScene->GetApplyMode() == E_ApplyMode::E_AM_NONE ? "update" : "apply", pScene->GetName());
    }
    if (IsRunning() && m_strKind != "check")
        Progress(nProgress);
}

void CApiOperations::slotOnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus)
{
    const bool bOfScene = m_strKind == "apply" || m_strKind == "update" || m_strKind == "stop" ||
                          (m_strKind == "route" && !m_strScene.isEmpty());
    if (bOfScene && pScene && pScene->GetName() == m_strScene && !pScene->IsBusy())
        End(eStatus == E_SS_APPLIED);
}

void CApiOperations::Progress(int nPercent)
{
    const int nClamped = qBound(0, nPercent, 100);
    if (!IsRunning() || nClamped == m_nPercent)
        return;
    m_nPercent = nClamped;
    m_hub.Publish("operation", Event("progress"));
}

void CApiOperations::End(bool bSucceed)
{
    if (!IsRunning())
        return;
    QJsonObject event = Event("ended");
    event.insert("result", bSucceed ? "ok" : "failed");
    m_strKind.clear();
    m_strLastScene = m_strScene;
    m_strScene.clear();
    m_nPercent = 0;
    m_hub.Publish("operation", event);
}

QJsonObject CApiOperations::Event(const QString& strState) const
{
    return QJsonObject{{"state", strState},
                       {"kind", m_strKind},
                       {"scene", ApiJson::TextOrNull(m_strScene)},
                       {"percent", m_nPercent}};
}

CHOIScene* CApiOperations::BusyScene() const
{
    for (int i = 0; i < m_devMgr.SceneCount(); ++i) {
        if (m_devMgr.SceneAt(i)->IsBusy())
            return m_devMgr.SceneAt(i);
    }
    return nullptr;
}
