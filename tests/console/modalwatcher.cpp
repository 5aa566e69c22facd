#include "modalwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

CModalWatcher::CModalWatcher()
{
    qApp->installEventFilter(this);
}

CModalWatcher::~CModalWatcher()
{
    qApp->removeEventFilter(this);
}

void CModalWatcher::Then(Answer answer)
{
    m_listAnswers.append(std::move(answer));
}

QStringList CModalWatcher::BoxTexts() const
{
    QStringList listTexts;
    for (const T_Shown& shown : m_listShown) {
        if (shown.strClass == "QMessageBox")
            listTexts << shown.strText;
    }
    return listTexts;
}

bool CModalWatcher::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::Show || !pObject->isWidgetType())
        return false;
    auto* pWidget = static_cast<QWidget*>(pObject);
    auto* pMenu = qobject_cast<QMenu*>(pWidget);
    if (!pMenu && !qobject_cast<QDialog*>(pWidget))
        return false;
    T_Shown shown;
    shown.strClass = pWidget->metaObject()->className();
    shown.strTitle = pWidget->windowTitle();
    shown.bHasParent = pWidget->parentWidget() != nullptr;
    if (auto* pBox = qobject_cast<QMessageBox*>(pWidget))
        shown.strText = pBox->text();
    if (pMenu) {
        for (const QAction* pAction : pMenu->actions()) {
            if (pAction->isSeparator())
                shown.listEntries << "-";
            else
                shown.listEntries << (pAction->isEnabled() ? QString() : QString("~")) + pAction->text();
        }
    }
    m_listShown.append(shown);
    Answer answer = m_listAnswers.isEmpty() ? Dismiss() : m_listAnswers.takeFirst();
    // The window's own event loop runs by the time the timer fires.
    QTimer::singleShot(0, pWidget, [answer, pWidget] { answer(pWidget); });
    return false;
}

CModalWatcher::Answer CModalWatcher::Press(QMessageBox::StandardButton button)
{
    return [button](QWidget* pWidget) {
        auto* pBox = qobject_cast<QMessageBox*>(pWidget);
        if (pBox && pBox->button(button))
            pBox->button(button)->click();
        else
            Dismiss()(pWidget);
    };
}

CModalWatcher::Answer CModalWatcher::Choose(const QString& strEntry)
{
    return [strEntry](QWidget* pWidget) {
        auto* pMenu = qobject_cast<QMenu*>(pWidget);
        QAction* pChosen = nullptr;
        for (QAction* pAction : pMenu ? pMenu->actions() : QList<QAction*>()) {
            if (pAction->text() == strEntry && pAction->isEnabled())
                pChosen = pAction;
        }
        // As a click does: the menu closes, then the entry acts.
        pWidget->hide();
        if (pChosen)
            pChosen->trigger();
    };
}

CModalWatcher::Answer CModalWatcher::ChooseFile(const QString& strPath)
{
    return [strPath](QWidget* pWidget) {
        auto* pDialog = qobject_cast<QFileDialog*>(pWidget);
        if (!pDialog) {
            Dismiss()(pWidget);
            return;
        }
        pDialog->selectFile(strPath);
        static_cast<QDialog*>(pDialog)->accept();
    };
}

CModalWatcher::Answer CModalWatcher::Dismiss()
{
    return [](QWidget* pWidget) {
        if (auto* pDialog = qobject_cast<QDialog*>(pWidget))
            pDialog->reject();
        else
            pWidget->hide();
    };
}
