#pragma once

#include "hoidev/hoidev.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class CDevFactory;
class CDevRegistry;
struct T_ProdIdInfo;

// One discovery's answers merged with the registry: the registered devices they claim, under which host
// name and at which address, and the new devices they make. Each registered device is claimed by at most
// one interface of one answer: first by its host name, for all answers, then by address for the
// interfaces that no host name matched. Anything can answer under any host name, but only from its own
// address: a registered device that answers from its address is claimed there, and an answer under its
// host name from elsewhere moves it only when its address did not answer for it (it got a new address).
class CDiscoveryMerge
{
public:
    // The answer a discovery took from one sender address.
    struct T_Answer
    {
        QString strHost;
        QString strStatus;
    };

    // Hears of each new device before the answer's values are set on it.
    using NewDevFn = std::function<void(CHOIDev* pDev)>;

    // With a parent, an interface that claims no registered device is a new device made by the factory, a
    // child of the parent; without one, such interfaces are left out.
    CDiscoveryMerge(const CDevFactory& factory, const CDevRegistry& registry, QObject* pNewParent,
                    NewDevFn fnNewDev = {});

    // Starts over with the answers by sender address, nothing merged.
    void Start(QMap<QString, T_Answer> answers);
    // Merges answers, one at a time, until the deadline passes (at least one step); true once every
    // answer is merged.
    bool MergeUntil(const QDeadlineTimer& deadline);
    // The devices the answers claimed, once merged; the merge holds none after.
    QSet<CHOIDev*> TakeClaimed() { return std::exchange(m_setClaimed, {}); }
    // The device left the registry while the answers were merged.
    void Forget(CHOIDev* pDev) { m_setClaimed.remove(pDev); }
    // The senders whose answers claimed the host name of a registered device that answered from its own
    // address, in address order.
    const QStringList& Impostors() const { return m_listImpostors; }

private:
    bool MergeByName(const QString& strIpAddr, const T_Answer& answer);
    void NoteImpostor(const QString& strIpAddr);
    void MergeByAddress(const QString& strIpAddr, const T_Answer& answer);
    CHOIDev* FindUnclaimedAt(const QString& strIpAddr, const T_ProdIdInfo* pInfo) const;
    void ClaimDevice(CHOIDev* pDev, const QString& strName, const QString& strIpAddr,
                     const QString& strStatus);

    const CDevFactory& m_factory;
    const CDevRegistry& m_registry;
    QObject* const m_pNewParent;
    const NewDevFn m_fnNewDev;
    QMap<QString, T_Answer> m_mapAnswers;
    // The next answer to merge; the pass by address follows the pass by host name.
    QMap<QString, T_Answer>::const_iterator m_itNext;
    size_t m_nNext = 0;
    bool m_bByAddress = false;
    // By answer, in address order: the pass by host name claimed a device for every interface.
    std::vector<bool> m_vecNamesClaimed;
    QSet<CHOIDev*> m_setClaimed;
    QStringList m_listImpostors;
};

// The registry names of a found device: an encoder with several inputs is one device per interface,
// "<host>:1" to "<host>:<count>".
QStringList InterfaceNames(const QString& strHost, const T_ProdIdInfo& info, CHOIDev::DevType eType);
