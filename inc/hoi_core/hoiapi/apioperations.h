#pragma once

#include "hoidev/hoidevdefs.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

class CApiEventHub;
class CHOIDevMgr;
class CHOIScene;

// The operation the console runs now (an apply, a partial update, a search, a check, a route), as the
// control API tells it: in the state answer and as "operation" events, started, in progress and ended.
// It follows the manager's signals, so that operations started in the window or by a schedule are told
// as well; those the signals cannot tell apart or see start early enough, the API names with Begin.
// Event-loop thread.
class CApiOperations : public QObject
{
    Q_OBJECT

public:
    CApiOperations(CHOIDevMgr& devMgr, CApiEventHub& hub, QObject* pParent = nullptr);

    // An operation the API has just started, unless one is told already.
    void Begin(const QString& strKind, const QString& strScene);
    // The next check that starts checks this scene (empty: every scene).
    void ExpectCheckOf(const QString& strScene) { m_strCheckScene = strScene; }
    bool IsRunning() const { return !m_strKind.isEmpty(); }
    // The running operation's scene, else the scene of the one that ended last.
    const QString& RecentScene() const { return IsRunning() ? m_strScene : m_strLastScene; }
    // {"kind", "scene", "percent"}, or null while none runs.
    QJsonValue Current() const;

private:
    void slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void slotOnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    void Progress(int nPercent);
    void End(bool bSucceed);
    QJsonObject Event(const QString& strState) const;
    CHOIScene* BusyScene() const;

    CHOIDevMgr& m_devMgr;
    CApiEventHub& m_hub;
    QString m_strKind;
    QString m_strScene;
    QString m_strLastScene;
    QString m_strCheckScene;
    int m_nPercent = 0;
};
