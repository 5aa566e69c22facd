#pragma once

#include "hoidev/hoidevdefs.h"

#include <QColor>
#include <QGroupBox>
#include <QHash>
#include <QList>

#include <memory>

class CHOIDev;
class CHOIScene;
class IDevFilterCustomItem;
class QTreeWidgetItem;

namespace Ui {
class QDevFilterGroupBox;
}

// The devices a remote control dialog sends to: all devices or those of one scene, as a tree with check
// boxes. The dialog's IDevFilterCustomItem decides which devices appear and what their items hold; a
// device removed from the registry leaves the tree at once.
class QDevFilterGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit QDevFilterGroupBox(QWidget* pParent = nullptr);
    ~QDevFilterGroupBox() override;

    // Lists the devices of pScene, or all devices when it is null, with pDev (may be null) checked.
    void InitFilter(IDevFilterCustomItem* pCustom, CHOIScene* pScene, CHOIDev* pDev);
    // The devices of the checked items, in tree order.
    void GetCheckedDevices(QList<CHOIDev*>& list) const;
    void SetDevItemColor(CHOIDev* pDev, const QColor& color);
    // The device's item; null when it is not listed.
    QTreeWidgetItem* DevItem(CHOIDev* pDev) const { return m_mapItems.value(pDev); }

    // The plain item of a device: its display name, and the device as the item's data.
    static QTreeWidgetItem* NewDevItem(CHOIDev* pDev);
    static CHOIDev* DevOfItem(const QTreeWidgetItem* pItem);

public slots:
    void slotShowDevOfCurScene();
    void slotShowDevices();
    void slotOnDevItemStateChanged(QTreeWidgetItem* item, int column);
    void slotCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

private slots:
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);

private:
    // The scene of the combo box's current item, unless it is gone.
    CHOIScene* CurrentScene() const;
    void ListSceneDevices(CHOIScene* pScene);
    void AddDevItem(CHOIDev* pDev);
    void CollectChecked(const QTreeWidgetItem* pItem, QList<CHOIDev*>& list) const;

    std::unique_ptr<Ui::QDevFilterGroupBox> m_pUi;
    IDevFilterCustomItem* m_pCustom = nullptr;
    QHash<CHOIDev*, QTreeWidgetItem*> m_mapItems;
    QList<CHOIDev*> m_listPreselected;
};
