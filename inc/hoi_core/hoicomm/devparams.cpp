/*
 * Holds the table that ties each parameter constant to its device name, its kind of access and the
 * read-back parts that include it. Lookup by constant indexes the table directly, lookup by name
 * goes through a hash built from it on first use, and a read-back list is filtered from it in row
 * order. Compile-time checks keep rows and constants aligned, so a new parameter needs its
 * constant and its row at the same position.
 */
#include "devparams.h"

#include <QHash>

namespace {
// Masks for rows that belong to two parts: 2 | 4 = 6 here and 8 | 16 = 24 below.
constexpr int kRxVideo = E_RB_RX | E_RB_TX_VIDEO;
constexpr int kWall = E_RB_RX_WALL | E_RB_TX_WALL;

// One row for each parameter, at the index of its constant. The rows a read-back reads stand in the order
// it reads them.
constexpr T_DevParamInfo kParams[] = {
    {E_DP_UNKNOWN, "", false, E_RB_NONE},
    {E_DP_NAME, "name", false, E_RB_NONE},
    {E_DP_ETHADDR, "ethaddr", false, E_RB_NONE},
    {E_DP_IP_MODE, "ip_mode", false, E_RB_COMMON},
    {E_DP_NETMASK, "netmask", false, E_RB_COMMON},
    {E_DP_MULTICAST_IP, "multicast_ip", false, E_RB_COMMON},
    {E_DP_CH_SELECT, "ch_select", false, E_RB_COMMON},
    {E_DP_SCENE, "scene", false, E_RB_COMMON},
    {E_DP_S_ROW_COUNT, "s_row_count", false, E_RB_COMMON},
    {E_DP_S_COL_COUNT, "s_col_count", false, E_RB_COMMON},
    {E_DP_VI, "vi", true, kRxVideo},
    {E_DP_VO, "vo", true, E_RB_TX_VIDEO},
    {E_DP_FVO, "fvo", true, kRxVideo},
    {E_DP_S_ROW, "s_row", false, E_RB_RX},
    {E_DP_S_COL, "s_col", false, E_RB_RX},
    {E_DP_EN_VIDEO_WALL, "en_video_wall", false, E_RB_TX_WALL},
    {E_DP_S_VW_NAME, "s_vw_name", false, kWall},
    {E_DP_S_VW_MODE, "s_vw_mode", false, E_RB_TX_WALL},
    {E_DP_S_VW_POS_ROW, "s_vw_pos_row", false, E_RB_TX_WALL},
    {E_DP_S_VW_POS_COL, "s_vw_pos_col", false, E_RB_TX_WALL},
    {E_DP_S_VW_ROW_COUNT, "s_vw_row_count", false, E_RB_TX_WALL},
    {E_DP_S_VW_COL_COUNT, "s_vw_col_count", false, E_RB_TX_WALL},
    {E_DP_S_VW_ROW, "s_vw_row", false, E_RB_TX_WALL},
    {E_DP_VW_MONINFO_HA, "vw_moninfo_ha", false, E_RB_TX_WALL},
    {E_DP_VW_MONINFO_HT, "vw_moninfo_ht", false, E_RB_TX_WALL},
    {E_DP_VW_MONINFO_VA, "vw_moninfo_va", false, E_RB_TX_WALL},
    {E_DP_VW_MONINFO_VT, "vw_moninfo_vt", false, E_RB_TX_WALL},
    {E_DP_VW_H_SHIFT, "vw_h_shift", false, E_RB_RX_WALL},
    {E_DP_VW_V_SHIFT, "vw_v_shift", false, kWall},
    {E_DP_VW_H_SCALE, "vw_h_scale", false, E_RB_RX_WALL},
    {E_DP_VW_V_SCALE, "vw_v_scale", false, E_RB_RX_WALL},
    {E_DP_VW_DELAY_KICK, "vw_delay_kick", false, E_RB_RX_WALL},
    {E_DP_IPADDR, "ipaddr", false, E_RB_NONE},
    {E_DP_HOSTNAME, "hostname", false, E_RB_NONE},
    {E_DP_HOSTNAME_ID, "hostname_id", false, E_RB_NONE},
    {E_DP_AI, "ai", true, E_RB_NONE},
    // Not the device's: the name under which the monitor's manufacturer, read from its EDID, is reported.
    {E_DP_SINK_INFO, "sinkinfo", false, E_RB_NONE},
    {E_DP_MULTICAST_ON, "multicast_on", false, E_RB_NONE},
    {E_DP_HOSTNAME_BY_DIP_SWITCH, "hostnamebydipswitch", false, E_RB_NONE},
    {E_DP_RESET_CH_ON_BOOT, "reset_ch_on_boot", false, E_RB_NONE},
};

// Two swapped rows would leave the row count right but make DevParamName return the wrong name.
// Changing the read order therefore means moving the constant together with its row.
constexpr bool RowsAtTheirIndex()
{
    for (int i = 0; i < E_DP_COUNT; ++i) {
        if (kParams[i].eParam != i)
            return false;
    }
    return true;
}
static_assert(sizeof(kParams) / sizeof(kParams[0]) == E_DP_COUNT, "one row for each parameter");
static_assert(RowsAtTheirIndex(), "each row at the index of its constant");

QHash<QByteArray, E_DevParam> MakeIndex()
{
    QHash<QByteArray, E_DevParam> index;
    for (const T_DevParamInfo& info : kParams) {
        if (info.eParam != E_DP_UNKNOWN)
            index.insert(info.szName, info.eParam);
    }
    return index;
}
} // namespace

// The range check keeps E_DP_COUNT and other outside values from indexing past the table. The
// table is a compile-time constant, so this also works while globals of other files, such as
// kSinkInfoName, are being initialized.
const char* DevParamName(E_DevParam eParam)
{
    return eParam > E_DP_UNKNOWN && eParam < E_DP_COUNT ? kParams[eParam].szName : "";
}

E_DevParam DevParamOf(const QByteArray& name)
{
    // Built on the first call and kept for the rest of the program; the match is exact, including
    // letter case.
    static const QHash<QByteArray, E_DevParam> kIndex = MakeIndex();
    return kIndex.value(name, E_DP_UNKNOWN);
}

QVector<T_DevParamInfo> DevParamsRead(int nReadBack)
{
    QVector<T_DevParamInfo> params;
    for (const T_DevParamInfo& info : kParams) {
        // One shared bit is enough, and a row matching several bits is still added once. For
        // E_RB_COMMON | E_RB_RX = 3, "vi" with mask 6 is taken (6 & 3 = 2), while "vo" with mask 4
        // is not (4 & 3 = 0). E_RB_NONE selects nothing.
        if (info.nReadBack & nReadBack)
            params.append(info);
    }
    return params;
}
