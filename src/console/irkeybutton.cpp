#include "irkeybutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// Room between the label and the key's frame on each side.
constexpr int kLabelMarginPx = 1;
// Between the icon and the label.
constexpr int kIconSpacingPx = 4;
// The smallest the mark is drawn in a key's corner.
constexpr int kMinBadgePx = 6;
} // namespace

CIrKeyButton::CIrKeyButton(QWidget* pParent) : QPushButton(pParent) {}

int CIrKeyButton::LabelWidth(const QString& strText) const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int nFrame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
    return fontMetrics().horizontalAdvance(strText) + 2 * (nFrame + kLabelMarginPx);
}

QSize CIrKeyButton::sizeHint() const
{
    // The style's hint would add its minimum width for buttons with text; the height stays the style's.
    // The icon is left out, so that marking keys does not move them.
    return QSize(LabelWidth(text()), QPushButton::sizeHint().height());
}

QSize CIrKeyButton::minimumSizeHint() const
{
    // Shorter, the label is elided: its first character and the ellipsis at least.
    const QString strShortest = text().size() > 2 ? text().left(1) + QChar(0x2026) : text();
    return QSize(LabelWidth(strShortest), sizeHint().height());
}

CIrKeyButton::T_Label CIrKeyButton::LayoutLabel() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect rcContents = style()
                                 ->subElementRect(QStyle::SE_PushButtonContents, &opt, this)
                                 .adjusted(kLabelMarginPx, 0, -kLabelMarginPx, 0);
    const QFontMetrics fm = fontMetrics();
    const int nTextWidth = fm.horizontalAdvance(text());
    T_Label label;
    if (icon().isNull()) {
        label.strText = fm.elidedText(text(), Qt::ElideRight, rcContents.width());
        label.rcText = rcContents;
        return label;
    }
    const QSize sizeIcon = iconSize();
    const int nBesideWidth = sizeIcon.width() + kIconSpacingPx + nTextWidth;
    if (nBesideWidth > rcContents.width() && rcContents.height() >= sizeIcon.height() + fm.height()) {
        // Tall enough: the icon above the label.
        const int nTop = rcContents.top() + (rcContents.height() - sizeIcon.height() - fm.height()) / 2;
        label.rcIcon = QRect(QPoint(rcContents.center().x() - sizeIcon.width() / 2, nTop), sizeIcon);
        label.rcText = QRect(rcContents.left(), nTop + sizeIcon.height(), rcContents.width(), fm.height());
        label.strText = fm.elidedText(text(), Qt::ElideRight, rcContents.width());
        return label;
    }
    if (nBesideWidth <= rcContents.width()) {
        const int nLeft = rcContents.left() + (rcContents.width() - nBesideWidth) / 2;
        label.rcIcon = QRect(QPoint(nLeft, rcContents.center().y() - sizeIcon.height() / 2 + 1), sizeIcon);
        label.rcText = QRect(nLeft + sizeIcon.width() + kIconSpacingPx, rcContents.top(), nTextWidth,
                             rcContents.height());
        label.strText = text();
        return label;
    }
    // No room beside or above: a smaller mark in the corner, in the band above the label, so that the
    // label stays whole.
    const int nBadge = qBound(kMinBadgePx, (height() - fm.height()) / 2 + 1, sizeIcon.width());
    label.rcIcon = QRect(1, 1, nBadge, nBadge);
    label.rcText = rcContents;
    label.strText = fm.elidedText(text(), Qt::ElideRight, rcContents.width());
    return label;
}

bool CIrKeyButton::IsElided() const
{
    return LayoutLabel().strText != text();
}

void CIrKeyButton::paintEvent(QPaintEvent* /*pEvent*/)
{
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const T_Label label = LayoutLabel();
    painter.drawControl(QStyle::CE_PushButtonBevel, opt);
    if (!label.rcIcon.isNull()) {
        const QIcon::Mode eMode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(&painter, label.rcIcon, Qt::AlignCenter, eMode);
    }
    painter.drawItemText(label.rcText, Qt::AlignCenter | Qt::TextHideMnemonic, opt.palette, isEnabled(),
                         label.strText, QPalette::ButtonText);
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
