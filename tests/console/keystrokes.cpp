#include "keystrokes.h"

#include <QtTest>

void TypeText(QWidget* pWidget, const QString& strText)
{
    for (const QChar ch : strText) {
        // The test library maps ASCII to key codes itself and refuses anything else.
        if (ch.unicode() < 0x80)
            QTest::keyClick(pWidget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void ReplaceText(QWidget* pWidget, const QString& strText)
{
    pWidget->setFocus();
    QTest::keyClick(pWidget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pWidget, Qt::Key_Delete);
    TypeText(pWidget, strText);
}
