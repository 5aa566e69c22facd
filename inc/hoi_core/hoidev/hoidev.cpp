#include "hoidev.h"

namespace {
const int kHostNameIdMaxLen = 12;
}

CHOIDev::CHOIDev(CHOIDevMgr* pDevMgr, DevType eType, const QString& strParamPrefix, bool bOldApi,
                 CommType eCommType, QObject* pParent)
    : QObject(pParent), m_pDevMgr(pDevMgr), m_strParamPrefix(strParamPrefix), m_bOldApi(bOldApi), m_eType(eType),
      m_eCommType(eCommType)
{
}

void CHOIDev::SetHostName(const QString& strHostName, bool bUpdateId)
{
    if (m_strHostName != strHostName)
        m_strHostName = strHostName;
    const int nDash = strHostName.indexOf('-');
    if (bUpdateId && nDash >= 0)
        m_strHostNameId = strHostName.mid(nDash + 1, kHostNameIdMaxLen);
}
