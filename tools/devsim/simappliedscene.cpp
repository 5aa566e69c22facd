#include "simappliedscene.h"

#include "simcatalogue.h"

namespace {
const QByteArray kYes("y");
const QByteArray kNo("n");
} // namespace

bool CSimAppliedScene::Apply(QString* pError)
{
    m_setPending.clear();
    m_values.clear();
    QSet<const T_SimProjectWall*> setWalls;
    for (int i = 0; i < m_scene.cells.size(); ++i) {
        const T_SimProjectWall* pWall = WallAt(i / m_scene.nCols, i % m_scene.nCols);
        if (pWall && !setWalls.contains(pWall)) {
            setWalls.insert(pWall);
            if (!ApplyWall(*pWall, pError))
                return false;
        }
    }
    for (int i = 0; i < m_scene.cells.size(); ++i) {
        const T_SimProjectCell& cell = m_scene.cells.at(i);
        if (WallAt(i / m_scene.nCols, i % m_scene.nCols) || cell.strRx.isEmpty())
            continue;
        for (const QString& strTx : cell.listTx)
            if (!m_setPending.contains(strTx))
                ApplyTx(strTx);
        ApplyRx(cell, cell.strRx);
    }
    // Cells with sources but no screen, or a screen but no source.
    for (const T_SimProjectCell& cell : m_scene.cells) {
        if (cell.listTx.isEmpty() == cell.strRx.isEmpty())
            continue;
        QStringList listDevs = cell.listTx;
        if (!cell.strRx.isEmpty())
            listDevs.append(cell.strRx);
        for (const QString& strDev : qAsConst(listDevs)) {
            if (m_setPending.contains(strDev))
                continue;
            StopLink(strDev);
            WriteSceneInfo(strDev);
        }
    }
    if (m_setPending.isEmpty()) {
        *pError = QStringLiteral("scene \"%1\" has nothing to apply").arg(m_scene.strName);
        return false;
    }
    return true;
}

bool CSimAppliedScene::ApplyWall(const T_SimProjectWall& wall, QString* pError)
{
    int nCount = 0;
    for (int r = 0; r < wall.nRows; ++r) {
        const QStringList& listTx = m_scene.Cell(wall.nRow + r, wall.nCol).listTx;
        if (listTx.size() > 1) {
            *pError = QStringLiteral("video wall \"%1\" of scene \"%2\" has a row with more than one source")
                          .arg(wall.strName, m_scene.strName);
            return false;
        }
        for (int c = 0; c < wall.nCols && listTx.isEmpty(); ++c) {
            const QString& strRx = m_scene.Cell(wall.nRow + r, wall.nCol + c).strRx;
            if (!strRx.isEmpty()) {
                StopLink(strRx);
                ++nCount;
            }
        }
        if (listTx.isEmpty())
            continue;
        const QString& strTx = listTx.first();
        if (r == 0 || wall.nMode == 1) {
            if (!m_setPending.contains(strTx))
                ApplyTx(strTx);
            ApplyWallTx(wall, strTx, r);
        }
        for (int c = 0; c < wall.nCols; ++c) {
            const QString& strRx = m_scene.Cell(wall.nRow + r, wall.nCol + c).strRx;
            if (!strRx.isEmpty()) {
                ++nCount;
                ApplyWallRx(wall, strTx, strRx);
            }
        }
    }
    if (nCount == 0) {
        *pError = QStringLiteral("video wall \"%1\" of scene \"%2\" has no device")
                      .arg(wall.strName, m_scene.strName);
        return false;
    }
    return true;
}

void CSimAppliedScene::ApplyTx(const QString& strTx)
{
    m_setPending.insert(strTx);
    Set(strTx, "multicast_on", kYes);
    if (HasVideoWall(strTx) && !IsWallSource(strTx))
        Set(strTx, "en_video_wall", kNo);
    Set(strTx, "hostnamebydipswitch", kNo);
    WriteSceneInfo(strTx);
    Set(strTx, "reset_ch_on_boot", kNo);
}

void CSimAppliedScene::ApplyRx(const T_SimProjectCell& cell, const QString& strRx)
{
    m_setPending.insert(strRx);
    if (cell.listTx.isEmpty()) {
        if (HasVideoWall(strRx))
            Set(strRx, "en_video_wall", kNo);
        StopLink(strRx);
        return;
    }
    QString strVi;
    for (int i = 0; i < cell.listTx.size(); ++i)
        strVi += VideoInputElement(strRx, cell.listTx.at(i), QString::number(i + 1));
    SetVideoInput(strRx, strVi);
    WriteSceneInfo(strRx);
    Set(strRx, "hostnamebydipswitch", kNo);
    Set(strRx, "multicast_on", kYes);
    Set(strRx, "ch_select", HostNameId(*m_project.FindDevice(cell.listTx.first())).toUtf8());
    Set(strRx, "reset_ch_on_boot", kNo);
    if (HasVideoWall(strRx))
        Set(strRx, "en_video_wall", kNo);
}

void CSimAppliedScene::ApplyWallTx(const T_SimProjectWall& wall, const QString& strTx, int nRow)
{
    if (wall.nMode == 0 && nRow != 0)
        return;
    m_setPending.insert(strTx);
    SetText(strTx, "s_vw_name", wall.strName);
    Set(strTx, "s_vw_mode", wall.nMode);
    Set(strTx, "s_vw_pos_row", wall.nRow);
    Set(strTx, "s_vw_pos_col", wall.nCol);
    Set(strTx, "s_vw_row_count", wall.nRows);
    Set(strTx, "s_vw_col_count", wall.nCols);
    Set(strTx, "s_vw_row", nRow);
    Set(strTx, "en_video_wall", kYes);
    WriteMonitorInfo(strTx, wall);
    Set(strTx, "vw_v_shift", m_scene.setups.value(strTx).nVShift);
}

void CSimAppliedScene::ApplyWallRx(const T_SimProjectWall& wall, const QString& strTx, const QString& strRx)
{
    m_setPending.insert(strRx);
    WriteSceneInfo(strRx);
    Set(strRx, "hostnamebydipswitch", kNo);
    Set(strRx, "en_video_wall", kYes);
    SetText(strRx, "s_vw_name", wall.strName);
    Set(strRx, "multicast_on", kYes);
    Set(strRx, "ch_select", HostNameId(*m_project.FindDevice(strTx)).toUtf8());
    SetVideoInput(strRx, VideoInputElement(strRx, strTx, QStringLiteral("1")));
    Set(strRx, "reset_ch_on_boot", kNo);
    WriteMonitorInfo(strRx, wall);
    const T_SimProjectSetup setup = m_scene.setups.value(strRx);
    Set(strRx, "vw_v_shift", setup.nVShift);
    Set(strRx, "vw_h_shift", setup.nHShift);
    Set(strRx, "vw_h_scale", setup.nHScale);
    Set(strRx, "vw_v_scale", setup.nVScale);
    Set(strRx, "vw_delay_kick", setup.nDelayKick);
}

void CSimAppliedScene::StopLink(const QString& strDev)
{
    m_setPending.insert(strDev);
    if (!IsRx(strDev))
        return;
    Set(strDev, "ch_select", QByteArray());
    SetVideoInput(strDev, QString());
}

void CSimAppliedScene::WriteSceneInfo(const QString& strDev)
{
    SetText(strDev, "scene", m_scene.strName);
    SetText(strDev, "name", DisplayName(strDev));
    Set(strDev, "s_row_count", m_scene.nRows);
    Set(strDev, "s_col_count", m_scene.nCols);
    if (!IsRx(strDev))
        return;
    for (int i = 0; i < m_scene.cells.size(); ++i) {
        if (m_scene.cells.at(i).strRx == strDev) {
            Set(strDev, "s_row", i / m_scene.nCols);
            Set(strDev, "s_col", i % m_scene.nCols);
            return;
        }
    }
}

// The monitor sizes of a wall's event, as the device keeps them.
void CSimAppliedScene::WriteMonitorInfo(const QString& strDev, const T_SimProjectWall& wall)
{
    Set(strDev, "vw_moninfo_ha", wall.nVw);
    Set(strDev, "vw_moninfo_ht", wall.nOw);
    Set(strDev, "vw_moninfo_va", wall.nVh);
    Set(strDev, "vw_moninfo_vt", wall.nOh);
}

void CSimAppliedScene::Set(const QString& strDev, const char* pName, const QByteArray& value)
{
    m_values[strDev].params.insert(pName, value);
}

void CSimAppliedScene::Set(const QString& strDev, const char* pName, int nValue)
{
    Set(strDev, pName, QByteArray::number(nValue));
}

// Texts travel percent-encoded, "~" included, as the console writes them.
void CSimAppliedScene::SetText(const QString& strDev, const char* pName, const QString& strText)
{
    Set(strDev, pName, strText.toUtf8().toPercentEncoding(QByteArray(), "~"));
}

void CSimAppliedScene::SetVideoInput(const QString& strDev, const QString& strValue)
{
    m_values[strDev].options.insert("vi", strValue.toUtf8());
}

const T_SimProjectWall* CSimAppliedScene::WallAt(int nRow, int nCol) const
{
    for (const T_SimProjectWall& wall : m_scene.walls)
        if (wall.Contains(nRow, nCol))
            return &wall;
    return nullptr;
}

bool CSimAppliedScene::IsWallSource(const QString& strTx) const
{
    for (int i = 0; i < m_scene.cells.size(); ++i)
        if (m_scene.cells.at(i).listTx.contains(strTx) && WallAt(i / m_scene.nCols, i % m_scene.nCols))
            return true;
    return false;
}

bool CSimAppliedScene::IsRx(const QString& strDev) const
{
    return !m_project.FindDevice(strDev)->pModel->bTx;
}

bool CSimAppliedScene::HasVideoWall(const QString& strDev) const
{
    return m_project.FindDevice(strDev)->pModel->bVideoWall;
}

// The alias, else the host name with the model's display name in place of its id.
QString CSimAppliedScene::DisplayName(const QString& strDev) const
{
    const T_SimProjectDevice& dev = *m_project.FindDevice(strDev);
    if (!dev.strAlias.isEmpty() && dev.strAlias != dev.strHostName)
        return dev.strAlias;
    const int nDash = dev.strHostName.indexOf(QLatin1Char('-'));
    return nDash < 0 ? dev.strHostName : dev.pModel->strName + dev.strHostName.mid(nDash);
}

QString CSimAppliedScene::VideoInputElement(const QString& strRx, const QString& strTx,
                                            const QString& strNumber) const
{
    const QString strId = HostNameId(*m_project.FindDevice(strTx));
    if (m_project.FindDevice(strRx)->pModel->bOldApi)
        return strId + QStringLiteral(":hdmi00 ");
    return QStringLiteral("%1 %2:hdmi%3 ").arg(strNumber, strId).arg(InputIndex(strTx) - 1);
}

// The twelve characters after the model in the host name, else the Ethernet address without colons.
QString CSimAppliedScene::HostNameId(const T_SimProjectDevice& dev)
{
    const int nDash = dev.strHostName.indexOf(QLatin1Char('-'));
    return nDash < 0 ? QString(dev.strEthAddr).remove(QLatin1Char(':')) : dev.strHostName.mid(nDash + 1, 12);
}

int CSimAppliedScene::InputIndex(const QString& strTx)
{
    const int nColon = strTx.indexOf(QLatin1Char(':'));
    const int nIndex = nColon < 0 ? 0 : strTx.mid(nColon + 1).toInt();
    return nIndex >= 2 ? nIndex : 1;
}
