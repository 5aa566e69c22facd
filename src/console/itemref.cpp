#include "itemref.h"

#include "hoidev/hoiscene.h"
#include "hoidev/hoivideowall.h"

#include <QComboBox>
#include <QPoint>

namespace ItemRef {
QVariant Of(QObject* pObject)
{
    return QVariant::fromValue(QPointer<QObject>(pObject));
}

int IndexIn(const QComboBox& box, const QObject* pObject)
{
    for (int i = 0; pObject && i < box.count(); ++i) {
        if (To<QObject>(box.itemData(i)) == pObject)
            return i;
    }
    return -1;
}

QVariant OfWall(const CHOIVideoWall& wall)
{
    return QPoint(wall.m_nCol, wall.m_nRow);
}

CHOIVideoWall* WallIn(const CHOIScene* pScene, const QVariant& data)
{
    const QPoint ptCorner = data.toPoint();
    if (!pScene || data.type() != QVariant::Point || !pScene->IsInGrid(ptCorner.y(), ptCorner.x()))
        return nullptr;
    CHOIVideoWall* pWall = pScene->GetCell(ptCorner.y(), ptCorner.x()).pVideoWall;
    return pWall && pWall->m_nRow == ptCorner.y() && pWall->m_nCol == ptCorner.x() ? pWall : nullptr;
}
} // namespace ItemRef
