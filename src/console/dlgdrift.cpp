#include "dlgdrift.h"

#include "hoidev/hoidev.h"
#include "hoidev/scenecheck.h"
#include "ui_dlgdrift.h"

#include <QHeaderView>
#include <QPushButton>

CDlgDrift::CDlgDrift(const QList<T_Drift>& listDrift, QWidget* pParent)
    : QDialog(pParent), m_pUi(std::make_unique<Ui::CDlgDrift>()), m_listDrift(listDrift)
{
    m_pUi->setupUi(this);
    FillTable();
    int nUnreachable = 0;
    for (const T_Drift& drift : m_listDrift)
        nUnreachable += drift.bUnreachable ? 1 : 0;
    QString strSummary = m_listDrift.isEmpty()
                             ? tr("Every device shows its scene.")
                             : tr("%n device(s) do not show their scene.", "", int(m_listDrift.size()));
    if (nUnreachable > 0)
        strSummary += ' ' + tr("%n of them could not be reached.", "", nUnreachable);
    m_pUi->lbSummary->setText(strSummary);
    m_pUi->pbReapply->setEnabled(!m_listDrift.isEmpty());
    connect(m_pUi->pbReapply, &QPushButton::clicked, this, &CDlgDrift::slotReapply);
}

CDlgDrift::~CDlgDrift() = default;

void CDlgDrift::FillTable()
{
    QTableWidget* pTable = m_pUi->twDrift;
    pTable->setRowCount(int(m_listDrift.size()));
    for (int i = 0; i < m_listDrift.size(); ++i) {
        const T_Drift& drift = m_listDrift.at(i);
        const QStringList listTexts = {drift.pRx ? drift.pRx->GetName() : QString(), drift.strScene,
                                       tr("row %1, column %2").arg(drift.nRow + 1).arg(drift.nCol + 1),
                                       drift.ExpectedText(), drift.ReportedText()};
        for (int c = 0; c < listTexts.size(); ++c) {
            auto* pItem = new QTableWidgetItem(listTexts.at(c));
            pItem->setToolTip(listTexts.at(c));
            pTable->setItem(i, c, pItem);
        }
    }
    pTable->resizeColumnsToContents();
}

// The partial link update of the drifted cells; the scenes report how it went, as for any update.
void CDlgDrift::slotReapply()
{
    if (CSceneCheck::Reapply(m_listDrift) > 0)
        accept();
}
