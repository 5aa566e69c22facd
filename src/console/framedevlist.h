#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevdefs.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class CFrameDevList;
}

// The device list panel: every registered device, device searches, and the per-device operations of its
// context menu. It mirrors the manager's registry (one item per device, rebuilt from the device whenever
// the manager reports a change) and keeps nothing of the devices but their items.
class CFrameDevList : public QWidget
{
    Q_OBJECT

public:
    explicit CFrameDevList(QWidget* pParent = nullptr);
    ~CFrameDevList() override;

    // Wide enough for the three columns with the names of a typical installation.
    QSize sizeHint() const override;

    // The device an item of the tree stands for.
    static CHOIDev* DevOfItem(const QTreeWidgetItem* pItem);

    // Test seam: how long one batch of changes may take before the rest waits for the next turn.
    void SetBatchBudgetNs(qint64 nBudgetNs) { m_nBatchBudgetNs = nBudgetNs; }

signals:
    void onItemChange(CHOIDev* pCurDev);
    // A search the panel did not start (the control API's) ended: the window shows the text where it
    // needs no one to close it.
    void OnUnattendedResult(const QString& strText);

public slots:
    void slotRefreshDeives();
    void slotSerachDeives();
    void slotSetDisabled();
    void slotSetEnabled();

private slots:
    void slotDevChanged(CHOIDev* pCurDev);
    void slotItemDoubleClicked(QTreeWidgetItem* item, int column);
    void slotUpdateDevices();
    void slotConfigDevice();
    void slotVideoSettings();
    void slotVolumeSettings();
    void slotDeleteDevices();
    void slotTurnOnOSD();
    void slotTurnOffOSD();
    void slotResetDevDefault();
    void slotResetDevEdid();
    void slotRebootDev();
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);
    void slotOnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch);
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void on_twDevices_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_leFilter_textChanged(const QString& strText);
    void slotOnDevDestroyed(QObject* pDev);

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    bool PassesTypeFilter(const CHOIDev* pDev) const;
    bool MatchesFilterText(const CHOIDev* pDev) const;
    QTreeWidgetItem* ItemOf(const CHOIDev* pDev) const;
    void AddItem(CHOIDev* pDev);
    void FillItem(QTreeWidgetItem* pItem, const CHOIDev* pDev);
    void ShowIfMatching(QTreeWidgetItem* pItem, const CHOIDev* pDev);
    // Each column as wide as its texts, up to a maximum.
    void FitColumns();
    void TellSearchResult(int nDevFound, bool bStartedHere);
    // Devices whose item is added or filled again on the next turn of the event loop, all in one go:
    // an online check changes a thousand devices at once.
    void MarkChanged(CHOIDev* pDev);
    void UpdateChangedItems();
    void DeleteItem(QTreeWidgetItem* pItem);
    void ConnectDeviceNotify();
    // The selected items the filter shows, in selection order, and their devices.
    QList<QTreeWidgetItem*> SelectedItems() const;
    QList<CHOIDev*> SelectedDevs() const;
    // The device of the only selected item; null unless exactly one is selected.
    CHOIDev* SingleSelectedDev() const;
    bool Confirm(const QString& strQuestion);

    std::unique_ptr<Ui::CFrameDevList> m_pUi;
    CHOIDev::DevType m_eTypeFilter = CHOIDev::E_DT_ALL;
    QPointer<CHOIDev> m_pCurDev;
    // The running search was started by the Search button.
    bool m_bSearchStartedHere = false;
    // The item of each listed device, by the device's object; items never outlive their devices.
    QHash<const QObject*, QTreeWidgetItem*> m_mapItems;
    QVector<QPointer<CHOIDev>> m_vecChanged;
    QSet<const QObject*> m_setChanged;
    // Gathers the changes into batches.
    QTimer m_batchTimer;
    qint64 m_nBatchBudgetNs;
};
