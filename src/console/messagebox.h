#pragma once

#include <QMessageBox>

// The program's message boxes: modal, fixed size, every button labelled with its English name.
QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, QWidget* pParent, const QString& strTitle,
                                           const QString& strText, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);
QMessageBox::StandardButton ShowQuestion(QWidget* pParent, const QString& strTitle, const QString& strText,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                                QMessageBox::No,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::No);
QMessageBox::StandardButton ShowWarning(QWidget* pParent, const QString& strTitle, const QString& strText,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton ShowInformation(QWidget* pParent, const QString& strTitle,
                                            const QString& strText);
QMessageBox::StandardButton ShowCritical(QWidget* pParent, const QString& strTitle, const QString& strText);
