#include "hoiwidget/tablegraphicsview.h"

CTableGraphicsView::CTableGraphicsView(QWidget* pParent) : QGraphicsView(pParent) {}

void CTableGraphicsView::ShowScene(CHOIScene* /*pScene*/) {}
