#pragma once

#include "hoidev/scenerestoreinfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class CHOIDev;
class CHOIScene;
class COperationLog;
class CTxFinder;

// Rebuilds scenes from what the devices report: the scene parameters every apply leaves on them. The
// manager gives it its registry, in order, and its scene list's look-up and creation.
class CSceneRestore : public QObject
{
    Q_OBJECT

public:
    using SceneFn = std::function<CHOIScene*(const QString& strName)>;

    CSceneRestore(COperationLog& log, const QList<CHOIDev*>& listDevs, SceneFn fnFindScene,
                  SceneFn fnAddScene, QObject* pParent = nullptr);

    // Rebuilds the scenes that the RX devices of the records report.
    void Restore(const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos);

signals:
    // Restore created or rebuilt at least one scene.
    void OnRestoreScene();

private:
    bool RestoreSceneOf(const QString& strName, const QList<CHOIDev*>& listRx,
                        const QMap<CHOIDev*, T_SceneRestoreInfo>& mapInfos, const CTxFinder& txFinder);
    CHOIScene* EmptySceneNamed(const QString& strName);

    COperationLog& m_log;
    const QList<CHOIDev*>& m_listDevs;
    const SceneFn m_fnFindScene;
    const SceneFn m_fnAddScene;
};
