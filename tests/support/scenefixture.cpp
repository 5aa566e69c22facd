#include "scenefixture.h"

#include "hoidev/hoiscene.h"
#include "testsupport.h"

#include <QRegularExpression>

namespace {
const char* const kCatalogue =
    "<hoiprod>"
    "<product id=\"TA\" name=\"TA\" type=\"tx\" video_wall=\"RA|RB|RN\" vw_multi_tx=\"true\"/>"
    "<product id=\"TB\" name=\"TB\" type=\"tx\" video_wall=\"RA\"/>"
    "<product id=\"TN\" name=\"TN\" type=\"tx\"/>"
    "<product id=\"RA\" name=\"RA\" type=\"rx\" tx=\"TA|TB|TN\" video_wall=\"TA|TB\""
    " rx_monitor=\"true\" vw_multi_tx=\"true\"/>"
    "<product id=\"RB\" name=\"RB\" type=\"rx\" tx=\"TA|TB\" video_wall=\"TA\""
    " osd_enable=\"false\"/>"
    "<product id=\"RN\" name=\"RN\" type=\"rx\" tx=\"TA\"/>"
    "<product id=\"RM\" name=\"RM\" type=\"rx\" tx=\"TA\" rx_monitor=\"true\" video_wall=\"TB\"/>"
    "</hoiprod>";

const QString kRowSep = " / ";
} // namespace

CSceneFixture::CSceneFixture()
{
    m_bValid = m_dir.isValid() && m_mgr.LoadProducts(HoiTest::WriteTempFile(m_dir, "config.xml", kCatalogue));
}

CHOIDev* CSceneFixture::Dev(const QString& strHostName)
{
    if (strHostName.isEmpty())
        return nullptr;
    CHOIDev*& pDev = m_mapDevs[strHostName];
    if (!pDev) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        const T_ProdIdInfo* pInfo = m_mgr.FindProductByHostName(strHostName, &eType);
        pDev = new CHOIDev(&m_mgr, eType, pInfo ? pInfo->param_prefix : QString(), pInfo && pInfo->old_api,
                           CHOIDev::E_CT_TELNET, &m_devices);
        pDev->SetHostName(strHostName, true);
    }
    return pDev;
}

CHOIScene* CSceneFixture::MakeScene(const QString& strGrid, const QString& strWalls)
{
    CHOIScene* pScene = m_mgr.AddScene(QString("scene %1").arg(++m_nScenes));
    if (!pScene || !Fill(*pScene, strGrid) || !AddWalls(*pScene, strWalls))
        return nullptr;
    return pScene;
}

bool CSceneFixture::Fill(CHOIScene& scene, const QString& strGrid)
{
    const QStringList listRows = strGrid.isEmpty() ? QStringList() : strGrid.split(kRowSep);
    const int nCols = listRows.isEmpty() ? 0 : listRows.first().split(' ').size();
    scene.SetSize(listRows.size(), nCols);
    for (int r = 0; r < listRows.size(); ++r) {
        const QStringList listCells = listRows.at(r).split(' ');
        if (listCells.size() != nCols)
            return false;
        for (int c = 0; c < nCols; ++c) {
            if (listCells.at(c) == ".")
                continue;
            T_SceneCell& cell = scene.GetCell(r, c);
            const QString strTx = listCells.at(c).section('>', 0, 0);
            for (const QString& strHost : strTx.split('+', Qt::SkipEmptyParts))
                cell.listTx.append(Dev(strHost));
            cell.pRx = Dev(listCells.at(c).section('>', 1));
        }
    }
    return true;
}

bool CSceneFixture::AddWalls(CHOIScene& scene, const QString& strWalls)
{
    static const QRegularExpression re("^([sm])(\\d+),(\\d+),(\\d+)x(\\d+)$");
    for (const QString& strWall : strWalls.split(' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = re.match(strWall);
        if (!match.hasMatch())
            return false;
        auto* pWall = new CHOIVideoWall;
        pWall->m_nMode =
            match.captured(1) == "m" ? CHOIVideoWall::E_VWM_MULTI_HOST : CHOIVideoWall::E_VWM_SINGLE_HOST;
        pWall->m_nRow = match.captured(2).toInt();
        pWall->m_nCol = match.captured(3).toInt();
        pWall->m_nRowCount = match.captured(4).toInt();
        pWall->m_nColCount = match.captured(5).toInt();
        if (!scene.AddVideoWall(pWall))
            return false;
    }
    return true;
}

QString CSceneFixture::CellText(const T_SceneCell& cell) const
{
    QStringList listTx;
    for (const CHOIDev* pTx : cell.listTx)
        listTx.append(pTx->GetHostName());
    const QString strText = listTx.join('+') + (cell.pRx ? ">" + cell.pRx->GetHostName() : QString());
    return strText.isEmpty() ? "." : strText;
}

QString CSceneFixture::Grid(const CHOIScene& scene) const
{
    QStringList listRows;
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        QStringList listCells;
        for (int c = 0; c < scene.GetColCount(); ++c)
            listCells.append(CellText(scene.GetCell(r, c)));
        listRows.append(listCells.join(' '));
    }
    return listRows.join(kRowSep);
}

QString CSceneFixture::Walls(const CHOIScene& scene)
{
    QStringList listWalls;
    for (const CHOIVideoWall* pWall : scene.GetVideoWalls()) {
        listWalls.append(QString("%1%2,%3,%4x%5")
                             .arg(pWall->IsMultiHost() ? 'm' : 's')
                             .arg(pWall->m_nRow)
                             .arg(pWall->m_nCol)
                             .arg(pWall->m_nRowCount)
                             .arg(pWall->m_nColCount));
    }
    return listWalls.join(' ');
}

QString CSceneFixture::WallInconsistency(const CHOIScene& scene)
{
    const QList<CHOIVideoWall*>& listWalls = scene.GetVideoWalls();
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            CHOIVideoWall* pCellWall = scene.GetCell(r, c).pVideoWall;
            for (CHOIVideoWall* pWall : listWalls) {
                const bool bInside = pWall->Contains(r, c);
                if (bInside != (pCellWall == pWall))
                    return QString("cell %1,%2 and wall %3").arg(r).arg(c).arg(listWalls.indexOf(pWall));
            }
            if (pCellWall && !listWalls.contains(pCellWall))
                return QString("cell %1,%2 points to an unlisted wall").arg(r).arg(c);
        }
    }
    for (CHOIVideoWall* pWall : listWalls) {
        if (pWall->m_nRowCount < 1 || pWall->m_nColCount < 1 ||
            pWall->m_nRow + pWall->m_nRowCount > scene.GetRowCount() ||
            pWall->m_nCol + pWall->m_nColCount > scene.GetColCount())
            return QString("wall %1 leaves the grid").arg(listWalls.indexOf(pWall));
    }
    return QString();
}
