#include "txref.h"

#include "hoidev/hoidev.h"

#include <QStringList>

namespace {
const int kHostNameIdLen = 12;

// The input index of one vi element: after the id, ":hdmiN" names input N + 1 (":hdmi0" the first).
int RefIndex(const QString& strPiece)
{
    const QString strInput = strPiece.mid(kHostNameIdLen, 6);
    if (strInput.size() < 6 || !strInput.startsWith(":hdmi", Qt::CaseInsensitive))
        return 1;
    const QChar chDigit = strInput.at(5);
    return (chDigit >= '1' && chDigit <= '9') ? chDigit.digitValue() + 1 : 1;
}
} // namespace

// Pieces of the vi option shorter than an id are element numbers.
QList<T_TxRef> TxRefsOf(const CHOIDev* pRx)
{
    QList<T_TxRef> listRefs;
    for (const QString& strPiece : pRx->GetVi().split(' ', Qt::SkipEmptyParts)) {
        if (strPiece.size() >= kHostNameIdLen)
            listRefs.append(T_TxRef{strPiece.left(kHostNameIdLen), RefIndex(strPiece)});
    }
    if (listRefs.isEmpty() && !pRx->GetChSelect().isEmpty())
        listRefs.append(T_TxRef{pRx->GetChSelect(), 1});
    return listRefs;
}

CTxFinder::CTxFinder(const QList<CHOIDev*>& listDevs)
{
    m_hashDevs.reserve(listDevs.size());
    for (CHOIDev* pDev : listDevs) {
        const QPair<QString, int> key(pDev->GetHostNameId(), pDev->GetIfIndex());
        if (!key.first.isEmpty() && !m_hashDevs.contains(key))
            m_hashDevs.insert(key, pDev);
    }
}

CHOIDev* CTxFinder::Find(const T_TxRef& ref) const
{
    CHOIDev* pDev = m_hashDevs.value(qMakePair(ref.strId, ref.nIndex));
    return pDev && pDev->GetType() == CHOIDev::E_DT_TX ? pDev : nullptr;
}
