#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MainWindow;
class QWidget;

// Drives the console window the way an operator would (a search with Restore, a scene on the grid, the
// two context menus, the panels, the about box) and saves a picture of the screen at each stop. Windows
// that open modally are pictured, when a picture is due, and then closed.
class CShotDriver : public QObject
{
    Q_OBJECT

public:
    CShotDriver(MainWindow* pWindow, const QString& strDir, QObject* pParent = nullptr);

    void Start();
    // The pictures that could not be taken.
    const QStringList& Missing() const { return m_listMissing; }

signals:
    void OnDone();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void Next();
    void SearchWithRestore();
    void ShowWallAndMultiview();
    void DeviceListMenu();
    void GridMenu();
    void Panels();
    void AboutBox();
    // Runs pOpen, which opens a modal window or menu; that window is pictured as strName.
    void PictureModal(const QString& strName, const std::function<void()>& fnOpen);
    void PictureWindow(const QString& strName);
    bool Save(const QString& strName, const QRect& area);

    MainWindow* m_pWindow = nullptr;
    QString m_strDir;
    QList<std::function<void()>> m_listSteps;
    QString m_strModalShot;
    bool m_bModalSeen = false;
    QStringList m_listMissing;
};
