#pragma once

#include "consolefixture.h"
#include "simfixture.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class CHOIDev;

// The settings dialogs' ground inside the sandbox: the demo installation played by the simulator (one
// run per fixture), and the console's manager with devices of that installation registered at their
// simulated addresses, as an import adds them.
class CDialogFixture
{
public:
    CDialogFixture();
    ~CDialogFixture();
    CDialogFixture(const CDialogFixture&) = delete;
    CDialogFixture& operator=(const CDialogFixture&) = delete;

    // Empty when the simulator serves and the catalogue is loaded, else what went wrong.
    const QString& Error() const { return m_strError; }
    CHOIDevMgr& Mgr() { return m_pConsole->Mgr(); }
    HoiTest::CSimProcess& Sim() { return m_sim; }

    // A registered device of the installation: its host name, with ":n" for interface n of an encoder.
    CHOIDev* AddDev(const QString& strHostName);
    // Reads the device's settings back from the simulator, as a search does; true when that succeeded.
    bool ReadBack(CHOIDev* pDev);
    bool SetFaults(const QString& strHost, const QJsonObject& faults);

    // What the devices received from now on is what Received() reports.
    void Mark();
    // The entries of one kind that the simulated device (host name without interface) received since the
    // last Mark().
    QList<QJsonObject> Received(const QString& strHost, const QString& strKind);
    // One field of those entries, as text.
    QStringList Received(const QString& strHost, const QString& strKind, const QString& strField);

private:
    HoiTest::CSimProcess m_sim;
    std::unique_ptr<CConsoleFixture> m_pConsole;
    QMap<QString, QString> m_mapAddresses;
    int m_nMark = 0;
    QString m_strError;
};

// The part of an encoder's host name before its interface number.
QString SimHost(const QString& strHostName);
