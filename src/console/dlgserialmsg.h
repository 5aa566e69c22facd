#pragma once

#include "devfiltercustomitem.h"

#include <QDialog>

#include <memory>

class CHOIDev;
class CHOIScene;
class CPendingDevList;

namespace Ui {
class CDlgSerialMsg;
}

// Sends a line of text out of the RS-232 ports of the checked devices, with the line settings chosen here.
// One instance, kept while the program runs, so the message and the settings stay as the user left them.
class CDlgSerialMsg : public QDialog, public IDevFilterCustomItem
{
    Q_OBJECT

public:
    explicit CDlgSerialMsg(QWidget* pParent = nullptr);
    ~CDlgSerialMsg() override;

    // Runs the shared instance modally, listing the devices of pScene (all devices when null) with pDev
    // checked (none when null).
    static void ShowDlg(CHOIScene* pScene, CHOIDev* pDev);
    // The shared instance with its device list made as for ShowDlg, not yet shown.
    static CDlgSerialMsg* PrepareDlg(CHOIScene* pScene, CHOIDev* pDev);
    static void DestroyDlg();

    bool GetHeaderLabels(QStringList& listLabels) override;
    QTreeWidgetItem* CreateDevItem(CHOIDev* pDev) override;

public slots:
    void slotSendMsg();

private slots:
    void on_edtMsg_textChanged();

private:
    void FillSettings();

    std::unique_ptr<Ui::CDlgSerialMsg> m_pUi;
    CPendingDevList* m_pPending = nullptr;
};
