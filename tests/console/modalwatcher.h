#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

// Answers the windows that the code under test runs modally (message boxes, file dialogs, menus), in the
// order they appear, and keeps what each one showed. A window with no answer waiting is recorded and
// closed, so that an unexpected box fails the test's checks instead of hanging it.
class CModalWatcher : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    struct T_Shown
    {
        QString strClass; // "QMessageBox", "QMenu", "QFileDialog", ...
        QString strTitle; // window title
        QString strText;  // a message box's text
        bool bHasParent = false;
        // A menu's entries in order: the text, "~text" when disabled, "-" for a separator.
        QStringList listEntries;
    };

    CModalWatcher();
    ~CModalWatcher() override;

    // Queues the answer to the next window that opens.
    void Then(Answer answer);
    const QList<T_Shown>& Shown() const { return m_listShown; }
    // The texts of the message boxes shown, in order.
    QStringList BoxTexts() const;
    void Clear() { m_listShown.clear(); }

    static Answer Press(QMessageBox::StandardButton button);
    static Answer Choose(const QString& strEntry);
    static Answer ChooseFile(const QString& strPath);
    static Answer Dismiss();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    QList<Answer> m_listAnswers;
    QList<T_Shown> m_listShown;
};
