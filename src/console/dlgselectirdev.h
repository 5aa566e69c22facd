#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <memory>

class QStringList;

namespace Ui {
class CDlgSelectIrDev;
}

// Picks a controlled-device type from the code database's list, by manufacturer (the part of the type
// before its first "_") and a filter text; the first entry, "[null]", stands for no type.
class CDlgSelectIrDev : public QDialog
{
    Q_OBJECT

public:
    // pListCtrlIds (not owned) outlives the dialog.
    CDlgSelectIrDev(const QStringList* pListCtrlIds, QWidget* pParent = nullptr);
    ~CDlgSelectIrDev() override;

    // Empty for "[null]" or when nothing is chosen.
    QString GetSelectedType() const;

public slots:
    void slotShowManfacturerIrDev(QString strFilter = QString());
    void slotSelectChanged();

private slots:
    void on_lwIrDev_doubleClicked(QModelIndex index);

private:
    std::unique_ptr<Ui::CDlgSelectIrDev> m_pUi;
    const QStringList* m_pListCtrlIds;
};
