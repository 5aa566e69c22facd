#pragma once

#include "devfiltercustomitem.h"

#include <QDialog>

#include <memory>

class CHOIDev;
class CHOIScene;
class CPendingDevList;

namespace Ui {
class CDlgCECCtrl;
}

// Switches the displays attached to the checked RX devices on (one touch play) or to standby, over
// HDMI-CEC. One instance, kept while the program runs.
class CDlgCECCtrl : public QDialog, public IDevFilterCustomItem
{
    Q_OBJECT

public:
    explicit CDlgCECCtrl(QWidget* pParent = nullptr);
    ~CDlgCECCtrl() override;

    // Runs the shared instance modally, listing the devices of pScene (all devices when null) with pDev
    // checked (none when null).
    static void ShowDlg(CHOIScene* pScene, CHOIDev* pDev);
    // The shared instance with its device list made as for ShowDlg, not yet shown.
    static CDlgCECCtrl* PrepareDlg(CHOIScene* pScene, CHOIDev* pDev);
    static void DestroyDlg();

    bool GetHeaderLabels(QStringList& listLabels) override;
    QTreeWidgetItem* CreateDevItem(CHOIDev* pDev) override;

public slots:
    void slotOpenMsg();
    void slotCloseMsg();

private:
    std::unique_ptr<Ui::CDlgCECCtrl> m_pUi;
    CPendingDevList* m_pPending = nullptr;
};
