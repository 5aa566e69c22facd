#include "popupcatcher.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

CPopupCatcher::CPopupCatcher()
{
    qApp->installEventFilter(this);
}

CPopupCatcher::~CPopupCatcher()
{
    qApp->removeEventFilter(this);
}

QStringList CPopupCatcher::BoxTexts() const
{
    QStringList listTexts;
    for (const T_Box& box : m_listBoxes)
        listTexts.append(box.strText);
    return listTexts;
}

QString CPopupCatcher::MenuText(const QMenu* pMenu)
{
    QStringList listEntries;
    const QList<QAction*> listActions = pMenu->actions();
    for (const QAction* pAction : listActions) {
        QString strEntry = pAction->isSeparator() ? QString("-") : pAction->text();
        if (!pAction->isEnabled())
            strEntry.prepend('!');
        if (const QMenu* pSub = pAction->menu()) {
            QStringList listSub;
            for (const QAction* pSubAction : pSub->actions())
                listSub.append((pSubAction->isEnabled() ? "" : "!") + pSubAction->text());
            strEntry += "[" + listSub.join(',') + "]";
        }
        listEntries.append(strEntry);
    }
    return listEntries.join(" | ");
}

bool CPopupCatcher::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::Show) {
        if (auto* pBox = qobject_cast<QMessageBox*>(pObject))
            Answer(pBox);
        else if (auto* pMenu = qobject_cast<QMenu*>(pObject); pMenu && !qobject_cast<QMenu*>(pMenu->parent()))
            Handle(pMenu);
    }
    return QObject::eventFilter(pObject, pEvent);
}

void CPopupCatcher::Answer(QMessageBox* pBox)
{
    m_listBoxes.append({pBox->icon(), pBox->text(), pBox->parentWidget() != nullptr});
    const int nAnswer = m_eAnswer;
    QTimer::singleShot(0, pBox, [pBox, nAnswer] { pBox->done(nAnswer); });
}

void CPopupCatcher::Handle(QMenu* pMenu)
{
    m_listMenus.append(MenuText(pMenu));
    const QStringList listPath = m_strMenuPath.split('/', Qt::SkipEmptyParts);
    QTimer::singleShot(0, pMenu, [pMenu, listPath] {
        const QMenu* pLevel = pMenu;
        QAction* pFound = nullptr;
        for (const QString& strText : listPath) {
            pFound = nullptr;
            for (QAction* pAction : pLevel ? pLevel->actions() : QList<QAction*>()) {
                if (pAction->text() == strText)
                    pFound = pAction;
            }
            pLevel = pFound ? pFound->menu() : nullptr;
        }
        if (pFound && pFound->isEnabled())
            pFound->trigger();
        pMenu->close();
    });
}
