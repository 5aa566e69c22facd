#pragma once

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>

class CSimDevice;
class CSimInstallation;
class CSimJournal;
class QLocalSocket;

// The control socket: a local (Unix domain) socket that takes one JSON object per line and answers each
// with one JSON object per line, {"ok": true, ...} or {"ok": false, "error": "..."}. README.md lists the
// commands.
class CSimControl : public QObject
{
    Q_OBJECT

public:
    CSimControl(CSimInstallation* pInstallation, CSimJournal* pJournal, QObject* pParent = nullptr);
    bool Listen(const QString& strPath, QString* pError);

    // Runs one request; public so that it can be used without a socket.
    QJsonObject Handle(const QJsonObject& request);

signals:
    void OnQuitRequested();

private slots:
    void slotOnNewConnection();

private:
    void HandleLines(QLocalSocket* pSocket);
    // Writes the values of a "set" request into the targets.
    QJsonObject Set(const QJsonObject& request, const QList<CSimDevice*>& targets);
    // Points the targets, decoders, at the TX of a "reroute" request, or at none.
    QJsonObject Reroute(const QJsonObject& request, const QList<CSimDevice*>& targets);

    CSimInstallation* m_pInstallation;
    CSimJournal* m_pJournal;
    QLocalServer m_server;
};
