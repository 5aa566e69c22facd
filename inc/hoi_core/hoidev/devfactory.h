#pragma once

#include "hoidev/devoptions.h"
#include "hoidev/hoidev.h"

#include <QString>

#include <functional>

class CBaseComm;
class CProdCatalogue;
class QObject;
struct T_ProdIdInfo;

// The one maker of a manager's devices. Each device it makes answers its product questions from the
// manager's catalogue and reaches its installation as the options say; the options are read at each use,
// so a change reaches the devices made already.
class CDevFactory
{
public:
    // fnLogWanted: whether the manager's log, into which it relays the devices' lines, has a taker.
    CDevFactory(const CProdCatalogue& catalogue, std::function<bool()> fnLogWanted);
    CDevFactory(const CDevFactory&) = delete;
    CDevFactory& operator=(const CDevFactory&) = delete;

    const CProdCatalogue& Catalogue() const { return m_catalogue; }
    const T_DevOptions& Options() const { return m_options; }
    // Test seam: ports, time-outs and the channel maker (assign T_DevOptions() to restore the defaults).
    T_DevOptions& Options() { return m_options; }

    // A device of the product (its parameter prefix and API; none: no prefix, the current API).
    CHOIDev* MakeDevice(CHOIDev::DevType eType, const T_ProdIdInfo* pInfo, QObject* pParent = nullptr) const;
    CHOIDev* MakeDevice(CHOIDev::DevType eType, const QString& strParamPrefix, bool bOldApi,
                        QObject* pParent = nullptr) const;
    // A device of the product and type its host name names (of unknown type when none does), with that
    // host name and its id.
    CHOIDev* MakeDeviceByHostName(const QString& strHostName, QObject* pParent = nullptr) const;
    // The device type of the catalogue entry.
    static CHOIDev::DevType TypeOf(const T_ProdIdInfo& info);
    // The catalogue entry of the host name, or null; with its device type in pType when there is one.
    T_ProdIdInfo* FindProduct(const QString& strHostName, CHOIDev::DevType* pType = nullptr) const;

    // The command channel of the device, its child.
    CBaseComm* MakeChannel(const QString& strPrefix, const QString& strIfIndex, CHOIDev* pDev) const;
    bool IsLogWanted() const { return m_fnLogWanted(); }

private:
    const CProdCatalogue& m_catalogue;
    std::function<bool()> m_fnLogWanted;
    T_DevOptions m_options;
};
