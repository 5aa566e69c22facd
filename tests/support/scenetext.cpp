#include "scenetext.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoiscene.h"

#include <QRegularExpression>
#include <QStringList>

namespace HoiTest {

namespace {
const QString kRowSep = " / ";

QString CellText(const T_SceneCell& cell)
{
    QStringList listTx;
    for (const CHOIDev* pTx : cell.listTx)
        listTx.append(pTx->GetHostName());
    const QString strText = listTx.join('+') + (cell.pRx ? ">" + cell.pRx->GetHostName() : QString());
    return strText.isEmpty() ? "." : strText;
}
} // namespace

bool FillScene(CHOIScene& scene, const QString& strGrid, const std::function<CHOIDev*(const QString&)>& devOf)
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
            QList<CHOIDev*> listTx;
            const QString strTx = listCells.at(c).section('>', 0, 0);
            for (const QString& strHost : strTx.split('+', Qt::SkipEmptyParts))
                listTx.append(devOf(strHost));
            const QString strRx = listCells.at(c).section('>', 1);
            scene.RestoreCell(r, c, listTx, strRx.isEmpty() ? nullptr : devOf(strRx));
        }
    }
    return true;
}

bool AddSceneWalls(CHOIScene& scene, const QString& strWalls, const QString& strName)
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
        pWall->m_strName = strName;
        if (!scene.AddVideoWall(pWall))
            return false;
    }
    return true;
}

QString SceneGridText(const CHOIScene& scene)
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

QString SceneWallsText(const CHOIScene& scene)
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

} // namespace HoiTest
