#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MainWindow;
class QWidget;

// Drives the console window the way an operator would (a search with Restore, a scene on the grid, the
// two context menus, the panels, the about box, the settings dialogs of a device, the remote control
// and schedule dialogs) and saves a picture of the screen at each stop. Windows that open modally are met
// by the steps queued for them, in the order they open: each is prepared, pictured when a picture is due,
// and then answered or closed.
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
    void EmptyStart();
    void StartUpSearch();
    void SearchWithRestore();
    void ShowWallAndMultiview();
    void CheckResult();
    void DeviceListMenu();
    void GridMenu();
    void SceneEditDialog();
    void WallDialogs();
    void FailureBox();
    void Panels();
    void LogTraffic();
    void LargeSceneFitted();
    void AboutBox();
    void DeviceSettings();
    void VideoSettings();
    void VolumeSettings();
    void IrRemote();
    void SerialMessage();
    void CecControl();
    void ScheduleList();
    void ScheduleEdit();

    // What happens to the next window that opens modally.
    struct T_ModalStep
    {
        // Made ready for its picture (a tab chosen, a group opened).
        std::function<void(QWidget*)> fnPrepare;
        // Empty: no picture.
        QString strShot;
        // After the picture; the window is closed when there is none.
        std::function<void(QWidget*)> fnAnswer;
    };
    // Runs fnOpen, which opens modal windows or menus, each met by the next of the steps; the pictures of
    // the steps whose windows did not open are missing.
    void PictureModals(const QList<T_ModalStep>& listSteps, const std::function<void()>& fnOpen);
    void PictureModal(const QString& strName, const std::function<void()>& fnOpen);
    void PictureWindow(const QString& strName);
    // Pictures a modal window with the main window behind it, once what it shows has reached the screen.
    void PictureLater(QWidget* pWidget, const QString& strName, const std::function<void()>& fnThen);
    bool Save(const QString& strName, const QRect& area);
    // The device list's context menu over the item of the device, answered with the entry of that text.
    void DeviceMenu(const QString& strHostName, const QString& strEntry, QList<T_ModalStep> listDialogSteps);
    static void Choose(QWidget* pMenu, const QString& strEntry);
    static void Close(QWidget* pWidget);

    MainWindow* m_pWindow = nullptr;
    QString m_strDir;
    QList<std::function<void()>> m_listSteps;
    QList<T_ModalStep> m_listModalSteps;
    QStringList m_listMissing;
};
