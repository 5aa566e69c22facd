#include "devindex.h"

#include "hoidev/hoidev.h"

#include <algorithm>

void CDevIndex::Add(CHOIDev* pDev)
{
    if (m_hashEntries.contains(pDev))
        return;
    const T_Entry entry = KeysOf(pDev, m_nNextOrder++);
    m_hashEntries.insert(pDev, entry);
    File(m_hashByHostName, entry.strHostName, pDev, entry.nOrder);
    File(m_hashByIp, entry.strIpAddr, pDev, entry.nOrder);
    File(m_hashById, entry.strId, pDev, entry.nOrder);
}

void CDevIndex::Remove(CHOIDev* pDev)
{
    const auto it = m_hashEntries.constFind(pDev);
    if (it == m_hashEntries.constEnd())
        return;
    Unfile(m_hashByHostName, it->strHostName, pDev);
    Unfile(m_hashByIp, it->strIpAddr, pDev);
    Unfile(m_hashById, it->strId, pDev);
    m_hashEntries.erase(it);
}

void CDevIndex::Update(CHOIDev* pDev)
{
    const auto it = m_hashEntries.find(pDev);
    if (it == m_hashEntries.end())
        return;
    const T_Entry entry = KeysOf(pDev, it->nOrder);
    Refile(m_hashByHostName, it->strHostName, entry.strHostName, pDev, entry.nOrder);
    Refile(m_hashByIp, it->strIpAddr, entry.strIpAddr, pDev, entry.nOrder);
    Refile(m_hashById, it->strId, entry.strId, pDev, entry.nOrder);
    *it = entry;
}

CHOIDev* CDevIndex::FirstByHostName(const QString& strHostName) const
{
    return First(m_hashByHostName, strHostName);
}

CHOIDev* CDevIndex::FirstByIp(const QString& strIpAddr) const
{
    return First(m_hashByIp, strIpAddr);
}

CHOIDev* CDevIndex::FirstByHostNameId(const QString& strId) const
{
    return First(m_hashById, strId);
}

QVector<CHOIDev*> CDevIndex::AllByIp(const QString& strIpAddr) const
{
    return m_hashByIp.value(strIpAddr);
}

// The id as the look-up compares it: GetHostNameId would fill it from the MAC address, which must not
// happen earlier than it did without an index.
CDevIndex::T_Entry CDevIndex::KeysOf(const CHOIDev* pDev, quint64 nOrder)
{
    return T_Entry{nOrder, pDev->GetHostName(), pDev->GetIpAddr(), pDev->PeekHostNameId()};
}

CHOIDev* CDevIndex::First(const KeyHash& hash, const QString& strKey)
{
    const auto it = hash.constFind(strKey);
    return it == hash.constEnd() ? nullptr : it->first();
}

void CDevIndex::File(KeyHash& hash, const QString& strKey, CHOIDev* pDev, quint64 nOrder)
{
    Bucket& bucket = hash[strKey];
    const auto itPos = std::lower_bound(bucket.begin(), bucket.end(), nOrder, [this](CHOIDev* p, quint64 n) {
        return m_hashEntries.constFind(p)->nOrder < n;
    });
    bucket.insert(itPos, pDev);
}

void CDevIndex::Unfile(KeyHash& hash, const QString& strKey, CHOIDev* pDev)
{
    const auto it = hash.find(strKey);
    if (it == hash.end())
        return;
    it->removeOne(pDev);
    if (it->isEmpty())
        hash.erase(it);
}

void CDevIndex::Refile(KeyHash& hash, const QString& strOld, const QString& strNew, CHOIDev* pDev,
                       quint64 nOrder)
{
    if (strOld == strNew)
        return;
    Unfile(hash, strOld, pDev);
    File(hash, strNew, pDev, nOrder);
}
