#include "logwidget.h"

#include "hoidev/hoidevmgr.h"
#include "ui_logwidget.h"

#include <QAction>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

CLogWidget::CLogWidget(QWidget* pParent) : QDockWidget(pParent), m_pUi(new Ui::CLogWidget)
{
    m_pUi->setupUi(this);
    // The document drops its oldest paragraphs itself once it holds this many.
    m_pUi->teLog->document()->setMaximumBlockCount(kMaxLines);
    if (g_pDevMgr)
        connect(g_pDevMgr, &CHOIDevMgr::OnProgressLog, this, &CLogWidget::slotOnProgressLog);

    auto* pClear = new QAction(tr("Clear"), m_pUi->teLog);
    connect(pClear, &QAction::triggered, m_pUi->teLog, &QTextEdit::clear);
    m_pUi->teLog->addAction(pClear);
    auto* pCopy = new QAction(tr("Copy"), m_pUi->teLog);
    connect(pCopy, &QAction::triggered, m_pUi->teLog, &QTextEdit::copy);
    m_pUi->teLog->addAction(pCopy);
}

CLogWidget::~CLogWidget() = default;

void CLogWidget::slotOnProgressLog(QString strLog)
{
    // Lines carry text received from devices: they are inserted as plain text, never read as markup,
    // and only the new paragraph is laid out. The view follows the end unless the user scrolled away.
    QTextEdit* pEdit = m_pUi->teLog;
    QScrollBar* pBar = pEdit->verticalScrollBar();
    const bool bAtEnd = pBar->value() == pBar->maximum();
    QTextCursor cursor(pEdit->document());
    cursor.movePosition(QTextCursor::End);
    if (!pEdit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(strLog);
    if (bAtEnd)
        pBar->setValue(pBar->maximum());
}
