#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class CBaseComm;
class CHOIDev;

// How the devices of one manager reach their installation: the ports, the time-outs and how a command
// channel is made. The defaults are the devices' own; tests shorten the time-outs and play the devices
// on ports or channels of their own.
struct T_DevOptions
{
    static constexpr quint16 kTelnetPort = 24;
    static constexpr quint16 kIrPort = 10000;
    static constexpr int kConnectRetryMs = 3000;

    // Makes the command channel of a device, its child, from the product's parameter prefix and the
    // interface index text.
    using ChannelFactory =
        std::function<CBaseComm*(const QString& strPrefix, const QString& strIfIndex, CHOIDev* pDev)>;

    // Empty: a telnet channel to the device's address on nTelnetPort.
    ChannelFactory fnMakeChannel;
    quint16 nTelnetPort = kTelnetPort;
    quint16 nIrPort = kIrPort;
    // The time one connect attempt may take.
    int nConnectRetryMs = kConnectRetryMs;
    // The reply time-out of the channels made from now on; 0: the channel's own.
    int nReplyTimeoutMs = 0;
};
