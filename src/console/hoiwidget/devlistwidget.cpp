#include "hoiwidget/devlistwidget.h"

QDevListWidget::QDevListWidget(QWidget* pParent) : QTreeWidget(pParent) {}
