#pragma once

#include <QObject>
#include <QStringList>
#include <QTextStream>

class CHOIDevMgr;

// Runs one hoi-cli command with the manager, the same way the console does, and ends the event loop
// with the command's exit code.
class CCliRunner : public QObject
{
    Q_OBJECT

public:
    CCliRunner(CHOIDevMgr* pDevMgr, QObject* pParent = nullptr);

    // Schedules the command; false (with a message) for a command that cannot run.
    bool Start(const QString& strCommand, const QStringList& args, bool bRestore);

private slots:
    void slotOnLog(QString strLog);
    void slotOnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);

private:
    void PrintRegistry();
    void Finish(int nExitCode);

    CHOIDevMgr* m_pDevMgr = nullptr;
    QTextStream m_out;
    QTextStream m_err;
};
