#pragma once

#include <QGraphicsScene>

// The graphics scene that holds the tiles of the grid editor; the view fills it.
class CTableGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit CTableGraphicsScene(QObject* pParent);
};
