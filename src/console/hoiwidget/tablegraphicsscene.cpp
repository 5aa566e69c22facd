/*
 * Passes the parent to QGraphicsScene, so the parent deletes this scene.
 */
#include "tablegraphicsscene.h"

CTableGraphicsScene::CTableGraphicsScene(QObject* pParent) : QGraphicsScene(pParent) {}
