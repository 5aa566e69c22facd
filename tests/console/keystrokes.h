#pragma once

#include <QString>

class QWidget;

// Types the text into the widget key by key, letters outside ASCII included, as a keyboard would.
void TypeText(QWidget* pWidget, const QString& strText);
// Selects everything in a line edit or spin box, deletes it, then types the text.
void ReplaceText(QWidget* pWidget, const QString& strText);
