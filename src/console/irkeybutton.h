#pragma once

#include <QPushButton>

// A key of the on-screen remote: as narrow as its label needs, without the style's minimum button width,
// so that the remote's rows of keys stay compact; a label the key cannot show whole is elided. The
// key's icon (the mark of a supported key) goes beside the label when both fit, above it on a key tall
// enough, and otherwise, smaller, into the key's corner, so that marking a key neither moves it nor cuts
// its label. The dialog gives every key its full name as tool tip and accessible name.
class CIrKeyButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CIrKeyButton(QWidget* pParent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the label is shown shortened at the current size and icon.
    bool IsElided() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    struct T_Label
    {
        QString strText;
        QRect rcIcon;
        QRect rcText;
    };
    T_Label LayoutLabel() const;
    int LabelWidth(const QString& strText) const;
};
