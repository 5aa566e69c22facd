#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// Drives a dialog's widgets by object name the way a person would: clicks and keys.
class CDialogDriver
{
public:
    explicit CDialogDriver(QWidget* pDialog) : m_pDialog(pDialog) {}

    template <typename T> T* Get(const char* szName) const { return m_pDialog->findChild<T*>(szName); }
    // Clicks the button (push, radio or check box) with the left mouse button.
    void Click(const char* szName) const;
    // Replaces the text of a line edit or spin box, key by key.
    void Type(const char* szName, const QString& strText) const;
    // Clicks the tree's item of that text; false when there is none.
    bool ClickItem(const char* szTree, const QString& strText) const;
    // Moves the combo box to the entry of that text with the arrow keys; false when it cannot get there.
    bool Choose(const char* szCombo, const QString& strText) const;

    // Every item of a tree as "parent/child" paths, in order.
    static QStringList TreeTexts(const QTreeWidget* pTree);
    static QStringList ComboTexts(const QWidget* pCombo);

private:
    QWidget* m_pDialog = nullptr;
};
