#pragma once

#include <QGraphicsScene>

// The graphics scene that holds the tiles of the scene grid.
class CTableGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit CTableGraphicsScene(QObject* pParent = nullptr);
};
