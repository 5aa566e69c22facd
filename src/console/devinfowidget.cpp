#include "devinfowidget.h"

#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "ui_devinfowidget.h"

CDevinfoWidget::CDevinfoWidget(QWidget* pParent) : QDockWidget(pParent), m_pUi(new Ui::CDevinfoWidget)
{
    m_pUi->setupUi(this);
    m_pUi->textEdit->setReadOnly(true);
    m_pUi->textEdit->setLineWrapMode(QTextEdit::NoWrap);
    if (g_pDevMgr) {
        connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, [this](CHOIDev* pDev, E_DeviceNotify eNotify) {
            if (eNotify == E_DN_REMOVED && pDev == m_pCurDev)
                slotShowDevDetail(nullptr);
        });
    }
}

CDevinfoWidget::~CDevinfoWidget() = default;

QString CDevinfoWidget::DetailText(const CHOIDev* pDev)
{
    if (!pDev)
        return QString();
    const QStringList lines = {
        tr("Alias: ") + pDev->GetName(),
        tr("Devive Type: ") + ShownText(DevTxOrRxText(pDev->GetType())),
        tr("Host Name: ") + pDev->GetDisplayHostName(),
        tr("IP Address: ") + pDev->GetIpAddr(),
        tr("SinkInfo: ") + pDev->GetSinkInfo(),
    };
    return lines.join('\n');
}

void CDevinfoWidget::slotShowDevDetail(CHOIDev* pCurDev)
{
    disconnect(m_deviceGone);
    m_pCurDev = pCurDev;
    // A device can also be deleted without a removal notice (an import clears the registry first).
    if (pCurDev)
        m_deviceGone = connect(pCurDev, &QObject::destroyed, m_pUi->textEdit, &QTextEdit::clear);
    // Plain text: names and sink information come from the devices.
    m_pUi->textEdit->setPlainText(DetailText(pCurDev));
}
