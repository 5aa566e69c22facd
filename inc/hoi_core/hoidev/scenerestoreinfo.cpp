/*
 * Turns the text parameters a device reports into one typed record, and that record into the
 * objects a scene is rebuilt with. Store takes one name and value per call, in any order, and
 * finds the field through two tables of member pointers. Wall and Setup later copy the fields out
 * unchecked, so a parameter that was not reported shows up there as its default. RestoreSceneOf
 * takes the wall from a TX's record and the adjustment from an RX's.
 */
#include "scenerestoreinfo.h"

#include "hoicomm/devcommands.h"
#include "hoicomm/devparams.h"

namespace {
// The leading decimal number of the text ("12abc" gives 12); 0 without one.
int LeadingInt(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    // A leading sign counts as part of the number: "-5px" ends at 2 and gives -5. A sign alone
    // fails the conversion below and gives 0.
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
        E_DevParam eParam;
        quint8 T_SceneRestoreInfo::*pField;
    };
    struct IntField
    {
        E_DevParam eParam;
        int T_SceneRestoreInfo::*pField;
    };
    // A member pointer carries the type of its field, so the one-byte fields and the int fields
    // need a table each.
    static const ByteField kByteFields[] = {{E_DP_S_ROW, &T_SceneRestoreInfo::nRow},
                                            {E_DP_S_COL, &T_SceneRestoreInfo::nCol},
                                            {E_DP_S_ROW_COUNT, &T_SceneRestoreInfo::nRowCount},
                                            {E_DP_S_COL_COUNT, &T_SceneRestoreInfo::nColCount}};
    static const IntField kIntFields[] = {{E_DP_S_VW_MODE, &T_SceneRestoreInfo::nVwMode},
                                          {E_DP_S_VW_POS_ROW, &T_SceneRestoreInfo::nVwRow},
                                          {E_DP_S_VW_POS_COL, &T_SceneRestoreInfo::nVwCol},
                                          {E_DP_S_VW_ROW_COUNT, &T_SceneRestoreInfo::nVwRowCount},
                                          {E_DP_S_VW_COL_COUNT, &T_SceneRestoreInfo::nVwColCount},
                                          {E_DP_VW_MONINFO_HT, &T_SceneRestoreInfo::nVwOw},
                                          {E_DP_VW_MONINFO_VT, &T_SceneRestoreInfo::nVwOh},
                                          {E_DP_VW_MONINFO_HA, &T_SceneRestoreInfo::nVwVw},
                                          {E_DP_VW_MONINFO_VA, &T_SceneRestoreInfo::nVwVh},
                                          {E_DP_VW_H_SHIFT, &T_SceneRestoreInfo::nHShift},
                                          {E_DP_VW_V_SHIFT, &T_SceneRestoreInfo::nVShift},
                                          {E_DP_VW_H_SCALE, &T_SceneRestoreInfo::nHScale},
                                          {E_DP_VW_V_SCALE, &T_SceneRestoreInfo::nVScale},
                                          {E_DP_VW_DELAY_KICK, &T_SceneRestoreInfo::nDelayKick}};

    const E_DevParam eParam = DevParamOf(name);
    for (const ByteField& field : kByteFields) {
        if (eParam == field.eParam) {
            // Only the low eight bits are kept: "258" is stored as 2 and "-1" as 255.
            this->*field.pField = quint8(LeadingInt(value) & 0xff);
            return true;
        }
    }
    for (const IntField& field : kIntFields) {
        if (eParam == field.eParam) {
            this->*field.pField = LeadingInt(value);
            return true;
        }
    }
    if (eParam == E_DP_EN_VIDEO_WALL) {
        // Only "y" or "Y" switches the wall on; any other text, "1" included, switches it off.
        bVwEnabled = value.toLower() == "y";
        return true;
    }
    if (eParam == E_DP_S_VW_NAME) {
        strVwName = CDevCommands::DecodeValue(value);
        return true;
    }
    // An unknown name leaves the record as it was.
    return false;
}

// The result does not carry bVwEnabled, so the caller has to test that flag first, as
// RestoreSceneOf does before it combines cells.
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
