#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class CHOIDev;

// A TX input an RX names: the TX's host name id and its input index (1 for the first).
struct T_TxRef
{
    QString strId;
    int nIndex = 1;
};

// The TX inputs an RX shows, first the one it selects: its vi elements, else the channel it selects.
QList<T_TxRef> TxRefsOf(const CHOIDev* pRx);
// Finds the TX that references name among the devices, by an index made once: a read-back of thousands
// of devices resolves every reference of every RX, which a walk through the registry each would make
// quadratic.
class CTxFinder
{
public:
    explicit CTxFinder(const QList<CHOIDev*>& listDevs);
    // The TX of the devices that the reference names (the first device with its id and input, if a TX),
    // or null.
    CHOIDev* Find(const T_TxRef& ref) const;

private:
    QHash<QPair<QString, int>, CHOIDev*> m_hashDevs;
};
