#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class About;
}

// The program's title, version and build date.
class About : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget* pParent = nullptr);
    ~About() override;

    // The compiler's date ("Jul  8 2014") as 2014-07-08; a date that does not parse is kept as it is.
    static QString BuildDateText(const QString& strCompilerDate);

private:
    std::unique_ptr<Ui::About> m_pUi;
};
