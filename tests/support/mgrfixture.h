#pragma once

#include "hoidev/hoidevmgr.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QObject;

// The one manager of a test, published as g_pDevMgr while the fixture lives, with a catalogue and the
// device factory of the manager, whose options a test sets to shorten time-outs or play the devices.
//
// The test catalogue (product names equal their ids, so a device's display name is its host name):
//   TA  TX  video wall list RA, RB, RN; multi host
//   TB  TX  video wall list RA
//   TN  TX  no video wall
//   RA  RX  links TA, TB, TN; video wall list TA, TB; multichannel; multi host; infrared and CEC
//   RB  RX  links TA, TB; video wall list TA; no OSD; video wall adjustments; CEC
//   RN  RX  links TA; no video wall; serial
//   RM  RX  links TA; video wall list TB; multichannel
// A pair makes a video wall only when each lists the other: TA with RA or RB, TB with RA.
// Host names without an entry (XX-1) give devices of unknown type.
class CMgrFixture
{
public:
    static const QByteArray kTestCatalogue;

    // catalogue: the catalogue's XML; empty for the one beside the test program.
    explicit CMgrFixture(const QByteArray& catalogue = kTestCatalogue);
    ~CMgrFixture();
    CMgrFixture(const CMgrFixture&) = delete;
    CMgrFixture& operator=(const CMgrFixture&) = delete;

    bool IsValid() const { return m_bValid; }
    CHOIDevMgr& Mgr() { return *m_pMgr; }
    CDevFactory& Factory() { return m_pMgr->DevFactory(); }
    T_DevOptions& Options() { return Factory().Options(); }
    void ResetOptions() { Options() = T_DevOptions(); }
    // The time-outs a test of simulated devices shortens.
    void SetTimeoutsMs(int nConnectRetryMs, int nReplyTimeoutMs);
    // A device of the product its host name names (of unknown type when none does), not registered.
    CHOIDev* MakeDev(const QString& strHostName, QObject* pParent = nullptr)
    {
        return Factory().MakeDeviceByHostName(strHostName, pParent);
    }
    // A file in the fixture's temporary folder.
    QString WriteFile(const QString& strName, const QByteArray& content) const;
    QString FilePath(const QString& strName) const { return m_dir.filePath(strName); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    bool m_bValid = false;
};
