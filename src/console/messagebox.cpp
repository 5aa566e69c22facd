#include "messagebox.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace {
struct ButtonText
{
    QMessageBox::StandardButton button;
    const char* szText;
};

const ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, QT_TRANSLATE_NOOP("MessageBox", "OK")},
    {QMessageBox::Save, QT_TRANSLATE_NOOP("MessageBox", "Save")},
    {QMessageBox::SaveAll, QT_TRANSLATE_NOOP("MessageBox", "Save All")},
    {QMessageBox::Open, QT_TRANSLATE_NOOP("MessageBox", "Open")},
    {QMessageBox::Yes, QT_TRANSLATE_NOOP("MessageBox", "Yes")},
    {QMessageBox::YesToAll, QT_TRANSLATE_NOOP("MessageBox", "Yes To All")},
    {QMessageBox::No, QT_TRANSLATE_NOOP("MessageBox", "No")},
    {QMessageBox::NoToAll, QT_TRANSLATE_NOOP("MessageBox", "No To All")},
    {QMessageBox::Abort, QT_TRANSLATE_NOOP("MessageBox", "Abort")},
    {QMessageBox::Retry, QT_TRANSLATE_NOOP("MessageBox", "Retry")},
    {QMessageBox::Ignore, QT_TRANSLATE_NOOP("MessageBox", "Ignore")},
    {QMessageBox::Close, QT_TRANSLATE_NOOP("MessageBox", "Close")},
    {QMessageBox::Cancel, QT_TRANSLATE_NOOP("MessageBox", "Cancel")},
    {QMessageBox::Discard, QT_TRANSLATE_NOOP("MessageBox", "Discard")},
    {QMessageBox::Help, QT_TRANSLATE_NOOP("MessageBox", "Help")},
    {QMessageBox::Apply, QT_TRANSLATE_NOOP("MessageBox", "Apply")},
    {QMessageBox::Reset, QT_TRANSLATE_NOOP("MessageBox", "Reset")},
    {QMessageBox::RestoreDefaults, QT_TRANSLATE_NOOP("MessageBox", "Restore Defaults")},
};
} // namespace

QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, QWidget* pParent, const QString& strTitle,
                                           const QString& strText, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, strTitle, strText, buttons, pParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowModality(Qt::ApplicationModal);
    for (const ButtonText& entry : kButtonTexts) {
        if (QAbstractButton* pButton = box.button(entry.button))
            pButton->setText(QCoreApplication::translate("MessageBox", entry.szText));
    }
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton ShowQuestion(QWidget* pParent, const QString& strTitle, const QString& strText,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton)
{
    return ShowMessageBox(QMessageBox::Question, pParent, strTitle, strText, buttons, defaultButton);
}

QMessageBox::StandardButton ShowWarning(QWidget* pParent, const QString& strTitle, const QString& strText,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return ShowMessageBox(QMessageBox::Warning, pParent, strTitle, strText, buttons, defaultButton);
}

QMessageBox::StandardButton ShowInformation(QWidget* pParent, const QString& strTitle, const QString& strText)
{
    return ShowMessageBox(QMessageBox::Information, pParent, strTitle, strText, QMessageBox::Ok,
                          QMessageBox::NoButton);
}

QMessageBox::StandardButton ShowCritical(QWidget* pParent, const QString& strTitle, const QString& strText)
{
    return ShowMessageBox(QMessageBox::Critical, pParent, strTitle, strText, QMessageBox::Ok,
                          QMessageBox::NoButton);
}
