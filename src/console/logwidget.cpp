#include "logwidget.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/logfolder.h"
#include "ui_logwidget.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

CLogWidget::CLogWidget(QWidget* pParent) : QDockWidget(pParent), m_pUi(new Ui::CLogWidget)
{
    m_pUi->setupUi(this);
    // The document drops its oldest paragraphs itself once it holds this many, and keeps no undo steps.
    QTextDocument* pDoc = m_pUi->teLog->document();
    pDoc->setMaximumBlockCount(kMaxLines);
    pDoc->setUndoRedoEnabled(false);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CLogWidget::Flush);
    if (g_pDevMgr)
        connect(g_pDevMgr, &CHOIDevMgr::OnProgressLog, this, &CLogWidget::slotOnProgressLog);

    auto* pClear = new QAction(tr("Clear"), m_pUi->teLog);
    connect(pClear, &QAction::triggered, this, &CLogWidget::Clear);
    m_pUi->teLog->addAction(pClear);
    auto* pCopy = new QAction(tr("Copy"), m_pUi->teLog);
    connect(pCopy, &QAction::triggered, m_pUi->teLog, &QTextEdit::copy);
    m_pUi->teLog->addAction(pCopy);
    auto* pOpenFolder = new QAction(tr("Open log folder"), m_pUi->teLog);
    // Before the first line of the run is written the folder may not be there yet.
    connect(pOpenFolder, &QAction::triggered, this, [] {
        const QString strFolder = CLogFolder::DefaultPath();
        QDir().mkpath(strFolder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(strFolder));
    });
    m_pUi->teLog->addAction(pOpenFolder);
}

CLogWidget::~CLogWidget() = default;

void CLogWidget::slotOnProgressLog(QString strLog)
{
    m_listPending.append(strLog);
    // Lines beyond the bound would only be dropped again.
    if (m_listPending.size() > kMaxLines)
        m_listPending.removeFirst();
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CLogWidget::Flush()
{
    // Lines carry text received from devices: they are inserted as plain text, never read as markup.
    // A batch at a time, so that the event loop runs between them; the view follows the end unless the
    // user scrolled away.
    QTextEdit* pEdit = m_pUi->teLog;
    QScrollBar* pBar = pEdit->verticalScrollBar();
    const bool bAtEnd = pBar->value() == pBar->maximum();
    const int nLines = qMin(m_listPending.size(), kFlushBatch);
    QTextCursor cursor(pEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    bool bFirst = pEdit->document()->isEmpty();
    for (int i = 0; i < nLines; ++i) {
        if (!bFirst)
            cursor.insertBlock();
        cursor.insertText(m_listPending.at(i));
        bFirst = false;
    }
    cursor.endEditBlock();
    m_listPending.erase(m_listPending.begin(), m_listPending.begin() + nLines);
    if (bAtEnd)
        pBar->setValue(pBar->maximum());
    if (!m_listPending.isEmpty())
        QTimer::singleShot(0, this, &CLogWidget::Flush);
}

void CLogWidget::Clear()
{
    m_listPending.clear();
    m_pUi->teLog->clear();
}
