#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class CHOIDev;

// The registry's look-ups by host name, IP address and host name id, kept current as devices join,
// leave and change those fields. Under each key the devices stand in the order they joined, so that a
// look-up finds the device that a walk through the registry would find first.
class CDevIndex
{
public:
    void Add(CHOIDev* pDev);
    void Remove(CHOIDev* pDev);
    // Files a device of the index anew under its current keys; any other device is left out.
    void Update(CHOIDev* pDev);

    CHOIDev* FirstByHostName(const QString& strHostName) const;
    CHOIDev* FirstByIp(const QString& strIpAddr) const;
    CHOIDev* FirstByHostNameId(const QString& strId) const;
    QVector<CHOIDev*> AllByIp(const QString& strIpAddr) const;

private:
    using Bucket = QVector<CHOIDev*>;
    using KeyHash = QHash<QString, Bucket>;
    struct T_Entry
    {
        quint64 nOrder = 0;
        QString strHostName;
        QString strIpAddr;
        QString strId;
    };

    static T_Entry KeysOf(const CHOIDev* pDev, quint64 nOrder);
    static CHOIDev* First(const KeyHash& hash, const QString& strKey);
    void File(KeyHash& hash, const QString& strKey, CHOIDev* pDev, quint64 nOrder);
    static void Unfile(KeyHash& hash, const QString& strKey, CHOIDev* pDev);
    void Refile(KeyHash& hash, const QString& strOld, const QString& strNew, CHOIDev* pDev, quint64 nOrder);

    QHash<CHOIDev*, T_Entry> m_hashEntries;
    KeyHash m_hashByHostName;
    KeyHash m_hashByIp;
    KeyHash m_hashById;
    quint64 m_nNextOrder = 0;
};
