#include "dlgserialmsg.h"

#include "devfiltergroupbox.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "pendingdevlist.h"
#include "shareddialog.h"
#include "ui_dlgserialmsg.h"

#include <QLoggingCategory>
#include <QMetaEnum>

namespace {
Q_LOGGING_CATEGORY(lcSerialDlg, "hoi.ui.serial", QtInfoMsg)
} // namespace

CDlgSerialMsg::CDlgSerialMsg(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::CDlgSerialMsg)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pPending = new CPendingDevList(this, m_pUi->gbDevices, E_CO_COMMAND);
    FillSettings();
    connect(m_pUi->btnSendMsg, &QPushButton::clicked, this, &CDlgSerialMsg::slotSendMsg);
}

CDlgSerialMsg::~CDlgSerialMsg() = default;

void CDlgSerialMsg::FillSettings()
{
    const QMetaEnum bauds = QMetaEnum::fromType<CHOIDev::BaudRateType>();
    for (int i = 0; i < bauds.keyCount(); ++i)
        m_pUi->cmbBaudRate->addItem(QString::number(bauds.value(i)));
    m_pUi->cmbBaudRate->setCurrentText(QString::number(CHOIDev::BAUD115200));
    m_pUi->cmbParity->addItem(tr("None"), int(CHOIDev::PAR_NONE));
    m_pUi->cmbParity->addItem(tr("Odd"), int(CHOIDev::PAR_ODD));
    m_pUi->cmbParity->addItem(tr("Even"), int(CHOIDev::PAR_EVEN));
    m_pUi->cmbDataBits->addItems({"5", "6", "7", "8"});
    m_pUi->cmbDataBits->setCurrentText("8");
    m_pUi->cmbStopBits->addItems({"1", "2"});
}

void CDlgSerialMsg::ShowDlg(CHOIScene* pScene, CHOIDev* pDev)
{
    PrepareDlg(pScene, pDev)->exec();
}

CDlgSerialMsg* CDlgSerialMsg::PrepareDlg(CHOIScene* pScene, CHOIDev* pDev)
{
    CDlgSerialMsg* pDlg = CSharedDialog<CDlgSerialMsg>::Get();
    pDlg->m_pUi->gbDevices->InitFilter(pDlg, pScene, pDev);
    return pDlg;
}

void CDlgSerialMsg::DestroyDlg()
{
    if (CSharedDialog<CDlgSerialMsg>::Existing())
        qCDebug(lcSerialDlg) << "Destroy Serial Dialog";
    CSharedDialog<CDlgSerialMsg>::Destroy();
}

bool CDlgSerialMsg::GetHeaderLabels(QStringList& listLabels)
{
    listLabels << tr("Via TX/RX");
    return true;
}

QTreeWidgetItem* CDlgSerialMsg::CreateDevItem(CHOIDev* pDev)
{
    return g_pDevMgr->DevCaps().IsRs232Enable(pDev) ? QDevFilterGroupBox::NewDevItem(pDev) : nullptr;
}

void CDlgSerialMsg::on_edtMsg_textChanged()
{
    m_pUi->btnSendMsg->setEnabled(!m_pUi->edtMsg->toPlainText().isEmpty());
}

void CDlgSerialMsg::slotSendMsg()
{
    // The message leaves as one line.
    QString strMsg = m_pUi->edtMsg->toPlainText();
    strMsg.remove('\n').remove('\r');
    if (strMsg.isEmpty())
        return;
    const bool bCrLf = m_pUi->chkSendCrLf->isChecked();
    const int nBaudRate = m_pUi->cmbBaudRate->currentText().toInt();
    const int nDataBits = m_pUi->cmbDataBits->currentText().toInt();
    const auto eParity = CHOIDev::ParityType(m_pUi->cmbParity->currentData().toInt());
    const int nStopBits = m_pUi->cmbStopBits->currentText().toInt();
    m_pPending->Send([&](CHOIDev* pDev) {
        return pDev->SendSerialMsg(strMsg, bCrLf, nBaudRate, nDataBits, eParity, nStopBits);
    });
}
