/*
 * Creates the devices and the discovery responder from one configuration, then starts the devices
 * before discovery, so no probe is answered until every device has started.
 */
#include "siminstallation.h"

#include "simdevice.h"
#include "simdiscovery.h"

CSimInstallation::CSimInstallation(const T_SimInstallationConfig& config, CSimJournal* pJournal,
                                   QObject* pParent)
    : QObject(pParent), m_config(config)
{
    for (const T_SimDeviceConfig& dev : qAsConst(m_config.devices)) {
        auto* pDev = new CSimDevice(dev, m_config, pJournal, this);
        m_devices.append(pDev);
        m_byName.insert(dev.strHostName, pDev);
    }
    m_pDiscovery =
        new CSimDiscovery(m_devices, m_config.nDiscoveryBatch, m_config.nDiscoveryIntervalMs, pJournal, this);
}

CSimInstallation::~CSimInstallation()
{
    // the devices refer to m_config; they go first
    delete m_pDiscovery;
    // Left to the QObject base class, the children would be deleted only after m_config was gone.
    qDeleteAll(m_devices);
}

bool CSimInstallation::Start(QString* pError)
{
    // The first failure ends the start, with its message in *pError.
    for (CSimDevice* pDev : qAsConst(m_devices))
        if (!pDev->Start(pError))
            return false;
    return m_pDiscovery->Start(pError);
}
