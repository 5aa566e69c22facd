#include "logwidget.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/logfolder.h"
#include "hoidev/operationlog.h"
#include "ui_logwidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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
    connect(pCopy, &QAction::triggered, this, &CLogWidget::Copy);
    m_pUi->teLog->addAction(pCopy);
    auto* pOpenFolder = new QAction(tr("Open log folder"), m_pUi->teLog);
    // Before the first line of the run is written the folder may not be there yet.
    connect(pOpenFolder, &QAction::triggered, this, [] {
        const QString strFolder = CLogFolder::DefaultPath();
        QDir().mkpath(strFolder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(strFolder));
    });
    m_pUi->teLog->addAction(pOpenFolder);

    QScrollBar* pBar = m_pUi->teLog->verticalScrollBar();
    connect(pBar, &QScrollBar::valueChanged, this, &CLogWidget::OnScrolled);
    // The range grows as lines come and when the hidden panel is shown and laid out.
    connect(pBar, &QScrollBar::rangeChanged, this, [this] {
        if (m_bFollow)
            FollowEnd();
    });
    connect(m_pUi->btnNewLines, &QPushButton::clicked, this, [this] {
        m_bFollow = true;
        FollowEnd();
    });
    QSizePolicy policy = m_pUi->btnNewLines->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_pUi->btnNewLines->setSizePolicy(policy);
    m_pUi->btnNewLines->hide();
    connect(m_pUi->leLogFilter, &QLineEdit::textChanged, this, &CLogWidget::Refill);
    connect(m_pUi->ckbShowTraffic, &QCheckBox::toggled, this, &CLogWidget::Refill);
}

CLogWidget::~CLogWidget() = default;

bool CLogWidget::IsShown(const QString& strLine) const
{
    if (!m_pUi->ckbShowTraffic->isChecked() && COperationLog::IsTrafficLine(strLine))
        return false;
    const QString strFilter = m_pUi->leLogFilter->text();
    return strFilter.isEmpty() || strLine.contains(strFilter, Qt::CaseInsensitive);
}

void CLogWidget::slotOnProgressLog(QString strLog)
{
    m_listKept.append(strLog);
    // Lines beyond the bound would only be dropped again.
    if (m_listKept.size() > kMaxLines)
        m_listKept.removeFirst();
    if (!IsShown(strLog))
        return;
    m_listPending.append(strLog);
    if (m_listPending.size() > kMaxLines)
        m_listPending.removeFirst();
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CLogWidget::Flush()
{
    // Lines carry text received from devices: they are inserted as plain text, never read as markup.
    // A batch at a time, so that the event loop runs between them.
    QTextEdit* pEdit = m_pUi->teLog;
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
    if (m_bFollow)
        FollowEnd();
    else if (nLines > 0)
        m_pUi->btnNewLines->show();
    if (!m_listPending.isEmpty())
        QTimer::singleShot(0, this, &CLogWidget::Flush);
}

void CLogWidget::FollowEnd()
{
    QScrollBar* pBar = m_pUi->teLog->verticalScrollBar();
    pBar->setValue(pBar->maximum());
    m_pUi->btnNewLines->hide();
}

void CLogWidget::OnScrolled(int nValue)
{
    QScrollBar* pBar = m_pUi->teLog->verticalScrollBar();
    m_bFollow = nValue == pBar->maximum();
    if (m_bFollow)
        m_pUi->btnNewLines->hide();
}

void CLogWidget::Refill()
{
    m_listPending.clear();
    m_pUi->teLog->clear();
    for (const QString& strLine : qAsConst(m_listKept)) {
        if (IsShown(strLine))
            m_listPending.append(strLine);
    }
    m_bFollow = true;
    Flush();
}

void CLogWidget::Copy()
{
    if (m_pUi->teLog->textCursor().hasSelection())
        m_pUi->teLog->copy();
    else
        QApplication::clipboard()->setText(m_listKept.join('\n'));
}

void CLogWidget::Clear()
{
    m_listKept.clear();
    m_listPending.clear();
    m_pUi->teLog->clear();
    m_bFollow = true;
    m_pUi->btnNewLines->hide();
}
