#include "scenerestoreinfo.h"

#include <QUrl>

namespace {
// The leading decimal number of the text ("12abc" gives 12); 0 without one.
int LeadingInt(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    int nEnd = (!text.isEmpty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    while (nEnd < text.size() && text[nEnd] >= '0' && text[nEnd] <= '9')
        ++nEnd;
    bool bOk = false;
    const qlonglong nValue = text.left(nEnd).toLongLong(&bOk);
    return bOk ? int(nValue) : 0;
}
} // namespace

bool T_SceneRestoreInfo::Store(const QByteArray& name, const QByteArray& value)
{
    struct ByteField
    {
        const char* szName;
        quint8 T_SceneRestoreInfo::*pField;
    };
    struct IntField
    {
        const char* szName;
        int T_SceneRestoreInfo::*pField;
    };
    static const ByteField kByteFields[] = {{"s_row", &T_SceneRestoreInfo::nRow},
                                            {"s_col", &T_SceneRestoreInfo::nCol},
                                            {"s_row_count", &T_SceneRestoreInfo::nRowCount},
                                            {"s_col_count", &T_SceneRestoreInfo::nColCount}};
    static const IntField kIntFields[] = {{"s_vw_mode", &T_SceneRestoreInfo::nVwMode},
                                          {"s_vw_pos_row", &T_SceneRestoreInfo::nVwRow},
                                          {"s_vw_pos_col", &T_SceneRestoreInfo::nVwCol},
                                          {"s_vw_row_count", &T_SceneRestoreInfo::nVwRowCount},
                                          {"s_vw_col_count", &T_SceneRestoreInfo::nVwColCount},
                                          {"vw_moninfo_ht", &T_SceneRestoreInfo::nVwOw},
                                          {"vw_moninfo_vt", &T_SceneRestoreInfo::nVwOh},
                                          {"vw_moninfo_ha", &T_SceneRestoreInfo::nVwVw},
                                          {"vw_moninfo_va", &T_SceneRestoreInfo::nVwVh},
                                          {"vw_h_shift", &T_SceneRestoreInfo::nHShift},
                                          {"vw_v_shift", &T_SceneRestoreInfo::nVShift},
                                          {"vw_h_scale", &T_SceneRestoreInfo::nHScale},
                                          {"vw_v_scale", &T_SceneRestoreInfo::nVScale},
                                          {"vw_delay_kick", &T_SceneRestoreInfo::nDelayKick}};

    for (const ByteField& field : kByteFields) {
        if (name == field.szName) {
            this->*field.pField = quint8(LeadingInt(value) & 0xff);
            return true;
        }
    }
    for (const IntField& field : kIntFields) {
        if (name == field.szName) {
            this->*field.pField = LeadingInt(value);
            return true;
        }
    }
    if (name == "en_video_wall") {
        bVwEnabled = value.toLower() == "y";
        return true;
    }
    if (name == "s_vw_name") {
        strVwName = QUrl::fromPercentEncoding(value);
        return true;
    }
    return false;
}

CHOIVideoWall T_SceneRestoreInfo::Wall() const
{
    CHOIVideoWall wall;
    wall.m_nMode = nVwMode;
    wall.m_nRow = nVwRow;
    wall.m_nCol = nVwCol;
    wall.m_nRowCount = nVwRowCount;
    wall.m_nColCount = nVwColCount;
    wall.m_nOw = nVwOw;
    wall.m_nOh = nVwOh;
    wall.m_nVw = nVwVw;
    wall.m_nVh = nVwVh;
    wall.m_strName = strVwName;
    return wall;
}

T_VwDevSetup T_SceneRestoreInfo::Setup() const
{
    T_VwDevSetup setup;
    setup.hshift = nHShift;
    setup.vshift = nVShift;
    setup.hscale = nHScale;
    setup.vscale = nVScale;
    setup.delay_kick = nDelayKick;
    return setup;
}
