#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;

// Catches the message boxes and context menus the widgets open, which run event loops of their own.
// A box is recorded and answered; a menu is recorded as text, then the action at the given path is
// triggered (none: the menu just closes).
class CPopupCatcher : public QObject
{
    Q_OBJECT

public:
    struct T_Box
    {
        QMessageBox::Icon eIcon = QMessageBox::NoIcon;
        QString strText;
        bool bHasParent = false;
    };

    CPopupCatcher();
    ~CPopupCatcher() override;

    QList<T_Box> m_listBoxes;
    QMessageBox::StandardButton m_eAnswer = QMessageBox::Ok;
    // The menus shown, each as one line: entries separated by " | ", a disabled entry marked "!", a
    // submenu's entries in brackets, separators as "-".
    QStringList m_listMenus;
    // "Change TX/TA-1": the action a menu triggers.
    QString m_strMenuPath;

    QStringList BoxTexts() const;
    static QString MenuText(const QMenu* pMenu);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void Answer(QMessageBox* pBox);
    void Handle(QMenu* pMenu);
};
