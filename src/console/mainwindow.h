#pragma once

#include "hoidev/drift.h"

#include "hoicomm/commdefs.h"
#include "hoidev/hoidevdefs.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class CAppSettings;
class CDevinfoWidget;
class CHOIDev;
class CHOIScene;
class CLogWidget;
class QAction;
class QDockWidget;

namespace Ui {
class MainWindow;
}

// The console's only top-level window: the device list, the scene selector and grid, the tool bar and the
// log and device information panels. It keeps no data of its own; scenes, devices and schedules belong to
// the manager, which it mirrors and whose signals it answers.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* pParent = nullptr);
    ~MainWindow() override;

    // The default title, or the executable's "AppTitle", with the version appended unless the settings
    // say no.
    static QString ComposeTitle();
    static QString ComposeTitle(const CAppSettings& settings);

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private slots:
    void slotExport();
    void slotImport();
    void slotHelp();
    void slotViewLog();
    void slotViewDevInfo();
    void slotRemoteControl();
    void slotSendSerialMsg();
    void slotCECControl();
    void slotOnSchedule();
    void slotAddScene();
    void slotModifyScene();
    void slotDeleteScene();
    void slotApplyScene();
    void slotOnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    void slotShowCurrentScene();
    void slotShowScene(CHOIScene* pHoiScene);
    void slotRefreshSceneComoboBox();
    void slotOnRestoreScene();
    void slotOnDevNameChanged(CHOIDev* pCurDev);
    void slotOnDeviceNotify(CHOIDev* pDev, E_DeviceNotify eNotify);
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);
    void slotOnAutoApplyCheckChanged();
    void slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void slotOnScheduleExec(CHOIScene* pScene);
    void slotCheckScene();
    void slotOnCheckProgress(int nPercent);
    void slotOnCheckFinished(const QList<T_Drift>& listDrift);
    void slotOnActiveChanged(CHOIScene* pScene);

private:
    void CreatePanels();
    // The status label keeps the width of the longest status, so that nothing in the scene row moves;
    // the row's spare width (room for another button) goes to the combo box.
    void FixSceneRow();
    // A size that shows the scene row and a 4 x 4 grid, and the splitter's shares for it.
    QSize StartSize();
    // Size, position, splitter and panels as the last run left them, kept in the data folder.
    void RestoreLayout();
    void SaveLayout() const;
    // The outcome of an operation the window did not start (the control API, a schedule) goes to the
    // status bar and the log, never into a box nobody may be there to close.
    void ReportUnattended(const QString& strText);
    void ConnectSignals();
    void ConnectGridDialogs();
    void SetUpDeviceActions();
    // The infrared, serial and CEC actions with the catalogue's answer for each.
    QList<QPair<QAction*, bool>> DeviceActions() const;
    void EnableByRegistry();
    void EnableDeviceActions(bool bEnable);
    void SetBusy(bool bBusy);
    // The scene of a combo box item, while the manager still has it.
    CHOIScene* SceneOfItem(int nIndex) const;
    CHOIScene* CurrentScene() const;
    int ItemOfScene(const CHOIScene* pScene) const;
    void AddSceneItem(CHOIScene* pScene);
    // The scene's name, marked while the installation shows it.
    static QString SceneItemText(const CHOIScene* pScene);
    void ShowStatus(const CHOIScene* pScene);
    void ShowDevInfoAgainIf(CHOIDev* pDev);
    void RefreshAll();
    void ShowPanel(QDockWidget* pPanel, bool bShow);
    // The configuration goes to the project file when the window goes.
    void SaveProjectOnExit();

    std::unique_ptr<Ui::MainWindow> m_pUi;
    CLogWidget* m_pLogWidget = nullptr;
    CDevinfoWidget* m_pDevinfoWidget = nullptr;
    // The scene the Apply button started, until it reports its status.
    QPointer<CHOIScene> m_pAppliedHere;
    // A check of the registry is due at the next turn of the loop.
    bool m_bEnablePending = false;
    // The running check was started here, and its result goes into a dialog.
    bool m_bCheckShown = false;
};
