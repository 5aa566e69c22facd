#pragma once

#include "simconfig.h"

#include <QHash>
#include <QList>
#include <QObject>

class CSimDevice;
class CSimDiscovery;
class CSimJournal;

// All simulated devices of one installation file, and their discovery responder.
class CSimInstallation : public QObject
{
    Q_OBJECT

public:
    CSimInstallation(const T_SimInstallationConfig& config, CSimJournal* pJournal,
                     QObject* pParent = nullptr);
    ~CSimInstallation() override;

    // Opens every device's listeners and the discovery socket.
    bool Start(QString* pError);

    const QList<CSimDevice*>& Devices() const { return m_devices; }
    CSimDevice* FindByHostName(const QString& strHostName) const { return m_byName.value(strHostName); }

private:
    T_SimInstallationConfig m_config;
    QList<CSimDevice*> m_devices;
    QHash<QString, CSimDevice*> m_byName;
    CSimDiscovery* m_pDiscovery = nullptr;
};
