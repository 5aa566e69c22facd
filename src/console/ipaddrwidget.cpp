#include "ipaddrwidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>

namespace {
constexpr int kFieldMinWidth = 40;
constexpr int kDotWidth = 10;
constexpr int kFieldDigits = 3;
constexpr int kFieldMax = 255;

bool IsDigitKey(int nKey)
{
    return nKey >= Qt::Key_0 && nKey <= Qt::Key_9;
}
} // namespace

QIPAddrWidget::QIPAddrWidget(QWidget* pParent) : QWidget(pParent)
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kFieldCount; ++i) {
        if (i > 0) {
            auto* pDot = new QLabel(".", this);
            pDot->setFixedWidth(kDotWidth);
            pDot->setAlignment(Qt::AlignCenter);
            pLayout->addWidget(pDot);
        }
        auto* pField = new QSpinBox(this);
        pField->setObjectName(QString("sbField%1").arg(i + 1));
        pField->setRange(0, kFieldMax);
        pField->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        pField->setButtonSymbols(QAbstractSpinBox::NoButtons);
        pField->setAlignment(Qt::AlignCenter);
        pField->setMinimumWidth(kFieldMinWidth);
        pField->installEventFilter(this);
        // A click into a field (one that selects nothing) selects its text, as Tab does: a cursor put
        // between two digits would make the typed address another one.
        pField->findChild<QLineEdit*>()->installEventFilter(this);
        pLayout->addWidget(pField);
        m_pFields[i] = pField;
    }
}

QString QIPAddrWidget::GetText() const
{
    return QString("%1.%2.%3.%4")
        .arg(m_pFields[0]->value())
        .arg(m_pFields[1]->value())
        .arg(m_pFields[2]->value())
        .arg(m_pFields[3]->value());
}

void QIPAddrWidget::SetText(const QString& strText)
{
    const QStringList listParts = strText.trimmed().split('.');
    int nValues[kFieldCount] = {};
    bool bValid = listParts.size() == kFieldCount;
    for (int i = 0; bValid && i < kFieldCount; ++i) {
        const QString& strPart = listParts.at(i);
        bool bNumber = false;
        nValues[i] = strPart.toInt(&bNumber);
        bValid =
            bNumber && strPart.size() <= kFieldDigits &&
            std::all_of(strPart.cbegin(), strPart.cend(), [](QChar c) { return c >= '0' && c <= '9'; }) &&
            nValues[i] <= kFieldMax;
    }
    for (int i = 0; i < kFieldCount; ++i)
        m_pFields[i]->setValue(bValid ? nValues[i] : 0);
}

int QIPAddrWidget::FieldOf(const QObject* pObject) const
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (m_pFields[i] == pObject)
            return i;
    }
    return -1;
}

int QIPAddrWidget::FieldOfText(const QObject* pObject) const
{
    return pObject ? FieldOf(pObject->parent()) : -1;
}

void QIPAddrWidget::FocusField(int nField)
{
    if (nField >= 0 && nField < kFieldCount)
        m_pFields[nField]->setFocus();
}

bool QIPAddrWidget::eventFilter(QObject* pObject, QEvent* pEvent)
{
    const int nTextField = FieldOfText(pObject);
    if (nTextField >= 0) {
        auto* pText = static_cast<QLineEdit*>(pObject);
        if (pEvent->type() == QEvent::MouseButtonRelease && !pText->hasSelectedText())
            m_pFields[nTextField]->selectAll();
        return false;
    }
    const int nField = FieldOf(pObject);
    if (nField < 0)
        return QWidget::eventFilter(pObject, pEvent);
    QSpinBox* pField = m_pFields[nField];
    switch (pEvent->type()) {
    case QEvent::FocusIn:
        // Typing replaces what the field showed. A field entered by other means takes its "." again.
        m_nJumpedTo = -1;
        pField->selectAll();
        return true;
    case QEvent::KeyPress: {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        if (nKey != Qt::Key_Period)
            m_nJumpedTo = -1;
        // A lone zero is a placeholder: the digit typed replaces it.
        if (IsDigitKey(nKey) && pField->text() == "0")
            pField->clear();
        return false;
    }
    case QEvent::KeyRelease: {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        if (nKey == Qt::Key_Period && m_nJumpedTo == nField) {
            m_nJumpedTo = -1;
        } else if (nKey == Qt::Key_Period || nKey == Qt::Key_Right) {
            FocusField(nField + 1);
        } else if (nKey == Qt::Key_Left) {
            FocusField(nField - 1);
        } else if (IsDigitKey(nKey) && pField->text().size() >= kFieldDigits && nField + 1 < kFieldCount) {
            FocusField(nField + 1);
            m_nJumpedTo = nField + 1;
        }
        return false;
    }
    default:
        return false;
    }
}
