#include "devorder.h"

#include "hoidev/hoidev.h"

#include <QHostAddress>

#include <algorithm>
#include <tuple>

namespace {
// Addresses compare as numbers (10.0.0.9 before 10.0.0.10); text that is no IPv4 address comes after them,
// in text order.
auto AddressKey(const CHOIDev* pDev)
{
    bool bIpv4 = false;
    const quint32 nAddress = QHostAddress(pDev->GetIpAddr()).toIPv4Address(&bIpv4);
    return std::make_tuple(!bIpv4, nAddress, pDev->GetIpAddr());
}
} // namespace

bool DevOrderLess(const CHOIDev* pA, const CHOIDev* pB)
{
    if (pA->GetHostName() != pB->GetHostName())
        return pA->GetHostName() < pB->GetHostName();
    return AddressKey(pA) < AddressKey(pB);
}

QList<CHOIDev*> SortedDevs(QList<CHOIDev*> listDevs)
{
    std::stable_sort(listDevs.begin(), listDevs.end(), DevOrderLess);
    return listDevs;
}
