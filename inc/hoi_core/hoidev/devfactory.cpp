#include "devfactory.h"

#include "hoicomm/telnetcomm.h"
#include "hoiprod/prodcatalogue.h"
#include "hoiprod/prodidinfo.h"

#include <utility>

CDevFactory::CDevFactory(const CProdCatalogue& catalogue, std::function<bool()> fnLogWanted)
    : m_catalogue(catalogue), m_fnLogWanted(std::move(fnLogWanted))
{
}

CHOIDev* CDevFactory::MakeDevice(CHOIDev::DevType eType, const T_ProdIdInfo* pInfo, QObject* pParent) const
{
    return MakeDevice(eType, pInfo ? pInfo->param_prefix : QString(), pInfo && pInfo->old_api, pParent);
}

CHOIDev* CDevFactory::MakeDevice(CHOIDev::DevType eType, const QString& strParamPrefix, bool bOldApi,
                                 QObject* pParent) const
{
    return new CHOIDev(*this, eType, strParamPrefix, bOldApi, pParent);
}

CHOIDev* CDevFactory::MakeDeviceByHostName(const QString& strHostName, QObject* pParent) const
{
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = FindProduct(strHostName, &eType);
    CHOIDev* pDev = MakeDevice(eType, pInfo, pParent);
    pDev->SetHostName(strHostName, true);
    return pDev;
}

CHOIDev::DevType CDevFactory::TypeOf(const T_ProdIdInfo& info)
{
    return CProdCatalogue::IsTxEntry(info) ? CHOIDev::E_DT_TX : CHOIDev::E_DT_RX;
}

T_ProdIdInfo* CDevFactory::FindProduct(const QString& strHostName, CHOIDev::DevType* pType) const
{
    T_ProdIdInfo* pInfo = m_catalogue.FindByHostName(strHostName);
    if (pInfo && pType)
        *pType = TypeOf(*pInfo);
    return pInfo;
}

CBaseComm* CDevFactory::MakeChannel(const QString& strPrefix, const QString& strIfIndex, CHOIDev* pDev) const
{
    CBaseComm* pComm = m_options.fnMakeChannel ? m_options.fnMakeChannel(strPrefix, strIfIndex, pDev)
                                               : new CTelnetComm(strPrefix, strIfIndex, pDev->GetIpAddr(),
                                                                 m_options.nTelnetPort, pDev);
    if (m_options.nReplyTimeoutMs > 0)
        pComm->SetReplyTimeout(m_options.nReplyTimeoutMs);
    return pComm;
}
