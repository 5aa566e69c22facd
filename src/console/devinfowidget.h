#pragma once

#include <QDockWidget>
#include <QPointer>
#include <memory>

class CHOIDev;

namespace Ui {
class CDevinfoWidget;
}

// The main facts of one device, shown on request. The device belongs to the manager: the panel lets go
// of it (and empties its text) as soon as the device leaves the registry or is deleted.
class CDevinfoWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit CDevinfoWidget(QWidget* pParent = nullptr);
    ~CDevinfoWidget() override;

    CHOIDev* GetCurDev() const { return m_pCurDev.data(); }
    // The information text of a device; empty for none.
    static QString DetailText(const CHOIDev* pDev);

public slots:
    void slotShowDevDetail(CHOIDev* pCurDev);

private:
    std::unique_ptr<Ui::CDevinfoWidget> m_pUi;
    QPointer<CHOIDev> m_pCurDev;
    QMetaObject::Connection m_deviceGone;
};
