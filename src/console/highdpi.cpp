/*
 * Sets two static Qt attributes that apply to the whole application.
 */
#include "highdpi.h"

#include <QCoreApplication>

void EnableHighDpi()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}
