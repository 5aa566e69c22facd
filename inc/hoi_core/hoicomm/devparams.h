#pragma once

#include <QByteArray>
#include <QVector>

// Every parameter and option of a device that the console reads or writes, by name. The names are the
// device's; the console refers to them by these constants.
enum E_DevParam
{
    E_DP_UNKNOWN = 0,
    E_DP_NAME,
    E_DP_ETHADDR,
    E_DP_IP_MODE,
    E_DP_NETMASK,
    E_DP_MULTICAST_IP,
    E_DP_CH_SELECT,
    E_DP_SCENE,
    E_DP_S_ROW_COUNT,
    E_DP_S_COL_COUNT,
    E_DP_VI,
    E_DP_VO,
    E_DP_FVO,
    E_DP_S_ROW,
    E_DP_S_COL,
    E_DP_EN_VIDEO_WALL,
    E_DP_S_VW_NAME,
    E_DP_S_VW_MODE,
    E_DP_S_VW_POS_ROW,
    E_DP_S_VW_POS_COL,
    E_DP_S_VW_ROW_COUNT,
    E_DP_S_VW_COL_COUNT,
    E_DP_S_VW_ROW,
    E_DP_VW_MONINFO_HA,
    E_DP_VW_MONINFO_HT,
    E_DP_VW_MONINFO_VA,
    E_DP_VW_MONINFO_VT,
    E_DP_VW_H_SHIFT,
    E_DP_VW_V_SHIFT,
    E_DP_VW_H_SCALE,
    E_DP_VW_V_SCALE,
    E_DP_VW_DELAY_KICK,
    E_DP_IPADDR,
    E_DP_HOSTNAME,
    E_DP_HOSTNAME_ID,
    E_DP_AI,
    E_DP_SINK_INFO,
    E_DP_MULTICAST_ON,
    E_DP_HOSTNAME_BY_DIP_SWITCH,
    E_DP_RESET_CH_ON_BOOT,
    E_DP_COUNT
};

// The parts of a device's read-back that read a parameter (bits).
enum E_ReadBack
{
    E_RB_NONE = 0,
    E_RB_COMMON = 1,   // every device
    E_RB_RX = 2,       // every RX
    E_RB_TX_VIDEO = 4, // a TX with video settings
    E_RB_RX_WALL = 8,  // an RX that forms video walls
    E_RB_TX_WALL = 16  // a TX that forms video walls
};

struct T_DevParamInfo
{
    E_DevParam eParam;
    const char* szName;
    // Read and written with get/set rather than param.
    bool bOption;
    // E_ReadBack bits.
    int nReadBack;
};

// The name of a parameter as the device knows it.
const char* DevParamName(E_DevParam eParam);
// The parameter of a name, E_DP_UNKNOWN for a name the console does not refer to.
E_DevParam DevParamOf(const QByteArray& name);
// The parameters that the given parts of a read-back read, in the order they are read.
QVector<T_DevParamInfo> DevParamsRead(int nReadBack);
