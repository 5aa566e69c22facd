#pragma once

#include <QString>
#include <QWidget>

class QSpinBox;

// An IPv4 address typed into four number fields. Typing moves on by itself: a third digit, "." or the right
// arrow goes to the next field, the left arrow to the previous one, and a field showing a lone 0 takes
// the next digit in its place. A "." right after a third digit has moved on is the one the user would
// have typed there anyway, so "192.168.1.10" fills the four fields. A field clicked into, like one reached by
// Tab, has its text selected, so that typing replaces it.
class QIPAddrWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QIPAddrWidget(QWidget* pParent = nullptr);

    // "a.b.c.d" with the four field values in decimal.
    QString GetText() const;
    // Text that is not an IPv4 address shows 0.0.0.0.
    void SetText(const QString& strText);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    static constexpr int kFieldCount = 4;
    int FieldOf(const QObject* pObject) const;
    // The field whose text editor pObject is, or -1.
    int FieldOfText(const QObject* pObject) const;
    void FocusField(int nField);

    QSpinBox* m_pFields[kFieldCount] = {};
    // The field a third digit moved on to, until a key other than "." is pressed there; -1 for none.
    int m_nJumpedTo = -1;
};
