#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MainWindow;
class QWidget;

// Drives the console window the way an operator would (a search with Restore, a scene on the grid, the
// two context menus, the panels, the about box, the remote control and schedule dialogs) and saves a
// picture of the screen at each stop. Windows that open modally are pictured, when a picture is due, and
// then closed.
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
    void IrRemote();
    void SerialMessage();
    void CecControl();
    void ScheduleList();
    void ScheduleEdit();

    // What is done with a window that opens modally: fnPrepare (when set) fills it in as the operator
    // would, then it is pictured as strName (when set) and closed.
    struct T_ModalStep
    {
        QString strName;
        std::function<void(QWidget*)> fnPrepare;
    };
    // Runs fnOpen, which opens a modal window or menu; that window is pictured as strName.
    void PictureModal(const QString& strName, const std::function<void()>& fnOpen);
    // The same for a window that opens others while it is shown: each window that opens takes the next
    // step; one left without a step is closed at once.
    void PictureModals(const QList<T_ModalStep>& listSteps, const std::function<void()>& fnOpen);
    void PictureWindow(const QString& strName);
    bool Save(const QString& strName, const QRect& area);

    MainWindow* m_pWindow = nullptr;
    QString m_strDir;
    QList<std::function<void()>> m_listSteps;
    QList<T_ModalStep> m_listModalSteps;
    QStringList m_listMissing;
};
