#pragma once

#include <QList>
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
// The TX of the devices that the reference names, or null.
CHOIDev* FindTxOfRef(const QList<CHOIDev*>& listDevs, const T_TxRef& ref);
