#pragma once

#include <QGraphicsView>

class CHOIScene;

// The view of the scene grid editor.
class CTableGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CTableGraphicsView(QWidget* pParent = nullptr);

    // Shows the scene, or none.
    void ShowScene(CHOIScene* pScene);
};
