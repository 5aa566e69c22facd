#pragma once

#include "hoicomm/telnetcomm.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace HoiTest {

// A telnet channel to one address and port, with spies on every signal of the channel. The login comes
// from an app.ini of the channel's own.
class CSpiedChannel
{
public:
    CSpiedChannel(const QString& strAddress, quint16 nPort, const QString& strPrefix,
                  const QString& strIfIndex, const QByteArray& iniContent);
    CSpiedChannel(const CSpiedChannel&) = delete;
    CSpiedChannel& operator=(const CSpiedChannel&) = delete;

    CTelnetComm& Comm() { return m_comm; }
    // The result of the queue that ended nIndex-th.
    E_CommResult Result(int nIndex) const { return results.at(nIndex).at(0).value<E_CommResult>(); }

private:
    QTemporaryDir m_dir;
    CTelnetComm m_comm;

public:
    QSignalSpy results{&m_comm, &CBaseComm::OnSendQueueReturn};
    QSignalSpy sent{&m_comm, &CBaseComm::OnSendData};
    QSignalSpy received{&m_comm, &CBaseComm::OnRecvData};
    QSignalSpy params{&m_comm, &CBaseComm::OnReadParam};
    QSignalSpy options{&m_comm, &CBaseComm::OnReadOption};
    QSignalSpy configs{&m_comm, &CBaseComm::OnReadConfig};
    QSignalSpy verdicts{&m_comm, &CBaseComm::OnVertifyDevId};
    QSignalSpy connected{&m_comm, &CBaseComm::OnConnected};
    QSignalSpy disconnected{&m_comm, &CBaseComm::OnDisconnected};
};

} // namespace HoiTest
