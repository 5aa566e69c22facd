#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

class CHOIScene;
class CHOIVideoWall;
class QComboBox;

// What an item of a list, tree, combo box or menu keeps of the core object it stands for. A device or a
// scene is kept as a guarded pointer: once the object is deleted the item reads back null, without a
// search through the registry. A video wall, a plain record of its scene, is kept as the cell of its
// top-left corner and found there again.
namespace ItemRef {
QVariant Of(QObject* pObject);
template <typename T> T* To(const QVariant& data)
{
    return qobject_cast<T*>(data.value<QPointer<QObject>>().data());
}
// The entry of the combo box that stands for the object, or -1.
int IndexIn(const QComboBox& box, const QObject* pObject);

QVariant OfWall(const CHOIVideoWall& wall);
// The wall of the scene whose top-left corner is the kept cell, or null.
CHOIVideoWall* WallIn(const CHOIScene* pScene, const QVariant& data);
} // namespace ItemRef
