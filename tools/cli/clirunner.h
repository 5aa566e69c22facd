#pragma once

#include "hoidev/drift.h"
#include "hoidev/hoidevdefs.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>

#include <functional>

class CApiServer;
class CHOIDevMgr;
class CHOIScene;

// Runs one hoi-cli command with the manager, the same way the console does, and ends the event loop
// with the command's exit code.
class CCliRunner : public QObject
{
    Q_OBJECT

public:
    CCliRunner(CHOIDevMgr* pDevMgr, QObject* pParent = nullptr);

    // Schedules the command; false (with a message) for a command that cannot run.
    bool Start(const QString& strCommand, const QStringList& args, bool bRestore);
    // Where serve listens: "ADDR:PORT"; empty: app.ini's api_listen, else the API's default.
    void SetListen(const QString& strListen) { m_strListen = strListen; }
    // How serve saves a scene its clients changed.
    void SetProjectSaver(std::function<bool()> fnSave) { m_fnSave = std::move(fnSave); }

private slots:
    void slotOnLog(QString strLog);
    void slotOnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);
    void slotOnApplyStatus(CHOIScene* pScene, E_SceneStatus eStatus);
    void slotOnCheckFinished(const QList<T_Drift>& listDrift);

private:
    void StartSearch(bool bRestore);
    void StartList();
    bool StartApply(const QString& strScene);
    void StartExport(const QString& strPath);
    bool StartCheck(const QString& strScene);
    void CheckAfterSearch(const QString& strScene);
    void PrintDrift(const QList<T_Drift>& listDrift);
    bool StartServe();
    void PrintRegistry();
    void PrintScenes();
    void PrintScene(const CHOIScene& scene);
    void PrintCells(const CHOIScene& scene);
    void PrintVideoWalls(const CHOIScene& scene);
    void PrintDevSetups(const CHOIScene& scene);
    void PrintSchedules();
    // Every line of output passes here: names and device replies may hold control characters, which
    // are shown escaped rather than sent to the terminal.
    void PrintLine(const QString& strLine);
    void PrintError(const QString& strText);
    void Finish(int nExitCode);

    CHOIDevMgr* m_pDevMgr = nullptr;
    CApiServer* m_pApi = nullptr;
    QString m_strListen;
    std::function<bool()> m_fnSave;
    QTextStream m_out;
    QTextStream m_err;
};
