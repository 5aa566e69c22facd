#include "mainwindow.h"

#include "about.h"
#include "devinfowidget.h"
#include "dialoghooks.h"
#include "dlgdrift.h"
#include "framedevlist.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoienumtext.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/fileversioninfo.h"
#include "hoiprod/hoiglobal.h"
#include "hoiversion.h"
#include "hoiwidget/tablegraphicsscene.h"
#include "hoiwidget/tablegraphicsview.h"
#include "itemref.h"
#include "logwidget.h"
#include "messagebox.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace {
const char* const kVersionSuffix = " V" HOI_VERSION_TEXT;
constexpr int kStatusIconSize = 16;
// The width a panel's form gives it, kept on the panel while it is docked.
const char* const kFormWidth = "formWidth";
// A failure box names at most this many devices.
constexpr int kMaxFailuresShown = 10;
// How long a passing report stays in the status bar.
constexpr int kStatusMessageMs = 30000;
const char* const kGeometryKey = "window/geometry";
const char* const kStateKey = "window/state";
const char* const kSplitterKey = "window/splitter";

// The icon of each scene status in the status label, the scene list and its tool tip.
const char* StatusIconPath(E_SceneStatus eStatus)
{
    switch (eStatus) {
    case E_SS_EDIT:
        return ":/images/matrix_edit.ico";
    case E_SS_UPDATED:
        return ":/images/matrix_updated.ico";
    case E_SS_APPLIED:
        return ":/images/matrix_apply_ok.ico";
    case E_SS_FAILED:
        return ":/images/matrix_apply_err.ico";
    }
    return nullptr;
}

QString StatusText(E_SceneStatus eStatus)
{
    return ShownText(SceneStatusTitle(eStatus));
}

QIcon StatusIcon(E_SceneStatus eStatus)
{
    const char* szIcon = StatusIconPath(eStatus);
    return szIcon ? QIcon(szIcon) : QIcon();
}

// "Failed to apply.", then the devices that failed and why.
QString FailureText(const QList<T_ApplyFailure>& listFailures)
{
    QStringList listLines{MainWindow::tr("Failed to apply.")};
    if (!listFailures.isEmpty())
        listLines << QString();
    for (int i = 0; i < listFailures.size() && i < kMaxFailuresShown; ++i) {
        const T_ApplyFailure& failure = listFailures.at(i);
        listLines << MainWindow::tr("%1: %2").arg(failure.strDevName,
                                                  ShownText(ApplyFailReasonText(failure.eReason)));
    }
    if (listFailures.size() > kMaxFailuresShown)
        listLines << MainWindow::tr("and %1 more").arg(listFailures.size() - kMaxFailuresShown);
    return listLines.join('\n');
}
} // namespace

MainWindow::MainWindow(QWidget* pParent) : QMainWindow(pParent), m_pUi(new Ui::MainWindow)
{
    m_pUi->setupUi(this);
    m_pUi->tbwScene->setScene(new CTableGraphicsScene(this));
    setWindowTitle(ComposeTitle());
    CreatePanels();
    ConnectSignals();

    EnableByRegistry();
    m_pUi->wgDevFrame->slotRefreshDeives();
    slotRefreshSceneComoboBox();
    connect(g_pDevMgr, &CHOIDevMgr::OnProgressNotify, this, &MainWindow::slotOnProgressNotify);
    m_pUi->progressBar->hide();
    SetUpDeviceActions();
    connect(m_pUi->wgDevFrame, &CFrameDevList::OnUnattendedResult, this, &MainWindow::ReportUnattended);
    FixSceneRow();
    resize(StartSize());
    RestoreLayout();
}

MainWindow::~MainWindow()
{
    SaveLayout();
    DialogHooks::DestroySharedDialogs();
    SaveProjectOnExit();
}

void MainWindow::SaveProjectOnExit()
{
    if (g_pDevMgr)
        g_pDevMgr->SaveProject();
}

QString MainWindow::ComposeTitle()
{
    return ComposeTitle(CAppSettings());
}

QString MainWindow::ComposeTitle(const CAppSettings& settings)
{
    QString strTitle = tr("REVA diva RA Zevuror");
    CFileVersionInfo versionInfo;
    if (versionInfo.Load(QCoreApplication::applicationFilePath()))
        strTitle = versionInfo.GetString("AppTitle");
    if (settings.AppendVersion())
        strTitle += kVersionSuffix;
    return strTitle;
}

// ---- construction -------------------------------------------------------------------------------

void MainWindow::CreatePanels()
{
    m_pDevinfoWidget = new CDevinfoWidget(this);
    m_pLogWidget = new CLogWidget(this);
    for (QDockWidget* pPanel :
         {static_cast<QDockWidget*>(m_pDevinfoWidget), static_cast<QDockWidget*>(m_pLogWidget)})
        pPanel->setProperty(kFormWidth, pPanel->width());
    addDockWidget(Qt::BottomDockWidgetArea, m_pDevinfoWidget, Qt::Horizontal);
    addDockWidget(Qt::BottomDockWidgetArea, m_pLogWidget, Qt::Horizontal);
    m_pDevinfoWidget->hide();
    m_pLogWidget->hide();
    connect(m_pDevinfoWidget, &QDockWidget::visibilityChanged, m_pUi->actionDevInfo, &QAction::setChecked);
    connect(m_pLogWidget, &QDockWidget::visibilityChanged, m_pUi->actionViewLog, &QAction::setChecked);
    connect(m_pUi->wgDevFrame, &CFrameDevList::onItemChange, m_pDevinfoWidget,
            &CDevinfoWidget::slotShowDevDetail);
}

void MainWindow::ConnectSignals()
{
    const Ui::MainWindow& ui = *m_pUi;
    connect(ui.actionExport, &QAction::triggered, this, &MainWindow::slotExport);
    connect(ui.actionImport, &QAction::triggered, this, &MainWindow::slotImport);
    connect(ui.actionHelp, &QAction::triggered, this, &MainWindow::slotHelp);
    connect(ui.actionViewLog, &QAction::triggered, this, &MainWindow::slotViewLog);
    connect(ui.actionDevInfo, &QAction::triggered, this, &MainWindow::slotViewDevInfo);
    connect(ui.actionIrControl, &QAction::triggered, this, &MainWindow::slotRemoteControl);
    connect(ui.actionSerial, &QAction::triggered, this, &MainWindow::slotSendSerialMsg);
    connect(ui.actionCECControl, &QAction::triggered, this, &MainWindow::slotCECControl);
    connect(ui.actionSchedule, &QAction::triggered, this, &MainWindow::slotOnSchedule);
    connect(ui.btnAddScene, &QPushButton::clicked, this, &MainWindow::slotAddScene);
    connect(ui.btnModifyScene, &QPushButton::clicked, this, &MainWindow::slotModifyScene);
    connect(ui.btnRemoveScene, &QPushButton::clicked, this, &MainWindow::slotDeleteScene);
    connect(ui.btnApplyScene, &QPushButton::clicked, this, &MainWindow::slotApplyScene);
    connect(ui.btnCheckScene, &QPushButton::clicked, this, &MainWindow::slotCheckScene);
    connect(&g_pDevMgr->Check(), &CSceneCheck::OnProgress, this, &MainWindow::slotOnCheckProgress);
    connect(&g_pDevMgr->Check(), &CSceneCheck::OnFinished, this, &MainWindow::slotOnCheckFinished);
    connect(&g_pDevMgr->ActiveScenes(), &CActiveScenes::OnActiveChanged, this,
            &MainWindow::slotOnActiveChanged);
    connect(ui.cbScenes, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::slotShowCurrentScene);
    connect(ui.cbAutoApply, &QCheckBox::clicked, this, &MainWindow::slotOnAutoApplyCheckChanged);
    connect(g_pDevMgr, &CHOIDevMgr::OnSceneStatusChange, this, &MainWindow::slotOnSceneStatusChange);
    connect(g_pDevMgr, &CHOIDevMgr::OnRestoreScene, this, &MainWindow::slotOnRestoreScene);
    connect(g_pDevMgr, &CHOIDevMgr::OnDevNameChanged, this, &MainWindow::slotOnDevNameChanged);
    connect(g_pDevMgr, &CHOIDevMgr::OnDeviceNotify, this, &MainWindow::slotOnDeviceNotify);
    connect(g_pDevMgr, &CHOIDevMgr::OnDevCmdCompleted, this, &MainWindow::slotOnDevCmdCompleted);
    connect(g_pDevMgr, &CHOIDevMgr::OnScheduleExec, this, &MainWindow::slotOnScheduleExec);
    ConnectGridDialogs();
    ui.actionImport->setShortcut(QKeySequence::Open);
    ui.actionExport->setShortcut(QKeySequence::Save);
}

// The grid asks for its dialogs; the window opens them, the wall editor while the grid waits for its verdict.
void MainWindow::ConnectGridDialogs()
{
    CTableGraphicsView* pView = m_pUi->tbwScene;
    connect(
        pView, &CTableGraphicsView::OnVideoWallEditWanted, this,
        [](CHOIScene* pScene, CHOIVideoWall* pVw, bool* pbAccepted) {
            *pbAccepted = DialogHooks::EditVideoWall(pScene, pVw);
        },
        Qt::DirectConnection);
    connect(pView, &CTableGraphicsView::OnVideoWallBrowseWanted, this,
            [](CHOIVideoWall* pVw) { DialogHooks::BrowseVideoWall(pVw, nullptr); });
    connect(pView, &CTableGraphicsView::OnIrCtrlWanted, this, &DialogHooks::ShowIrCtrl);
    connect(pView, &CTableGraphicsView::OnSerialMsgWanted, this, &DialogHooks::ShowSerialMsg);
    connect(pView, &CTableGraphicsView::OnCecCtrlWanted, this, &DialogHooks::ShowCecCtrl);
}

QList<QPair<QAction*, bool>> MainWindow::DeviceActions() const
{
    return {{m_pUi->actionIrControl, g_pDevMgr->DevCaps().IsIrEnable(nullptr)},
            {m_pUi->actionSerial, g_pDevMgr->DevCaps().IsRs232Enable(nullptr)},
            {m_pUi->actionCECControl, g_pDevMgr->DevCaps().IsCecEnable(nullptr)}};
}

void MainWindow::SetUpDeviceActions()
{
    bool bAnyVisible = false;
    for (const auto& action : DeviceActions()) {
        action.first->setVisible(action.second);
        bAnyVisible = bAnyVisible || action.second;
    }
    if (bAnyVisible)
        m_pUi->mainToolBar->insertSeparator(m_pUi->actionIrControl);
}

void MainWindow::FixSceneRow()
{
    QLabel* pStatus = m_pUi->lbSceneStatus;
    int nWidth = 0;
    for (E_SceneStatus eStatus : {E_SS_EDIT, E_SS_UPDATED, E_SS_APPLIED, E_SS_FAILED})
        nWidth = qMax(nWidth, pStatus->fontMetrics().horizontalAdvance(StatusText(eStatus)));
    pStatus->setFixedWidth(nWidth + 2 * pStatus->margin());
    // Space the scene row does not need goes to the combo box, to the left of every button.
    static_cast<QGridLayout*>(m_pUi->gbScene->layout())->setColumnStretch(0, 1);
    QSizePolicy policy = m_pUi->widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_pUi->widget->setSizePolicy(policy);
    m_pUi->tbwScene->SetEmptyHint(
        tr("No scene yet.\nPress Search (F5) to find the devices, then Create... to "
           "make a scene."));
}

// On a screen too narrow for it all, the device list gives up its width first.
QSize MainWindow::StartSize()
{
    const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    const QSize size = screen() ? wanted.boundedTo(screen()->availableSize()) : wanted;
    const int nScene = m_pUi->gbScene->sizeHint().width();
    const int nDevices = qMax(m_pUi->gbDevice->minimumSizeHint().width(),
                              m_pUi->gbDevice->sizeHint().width() - (wanted.width() - size.width()));
    m_pUi->splitter->setSizes({nDevices, nScene});
    return size;
}

void MainWindow::RestoreLayout()
{
    const QSettings settings(GetWindowStateFilePath(), QSettings::IniFormat);
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    restoreState(settings.value(kStateKey).toByteArray());
    m_pUi->splitter->restoreState(settings.value(kSplitterKey).toByteArray());
}

void MainWindow::SaveLayout() const
{
    QString strFolder;
    if (!GetDataFolder(strFolder, true))
        return;
    QSettings settings(GetWindowStateFilePath(), QSettings::IniFormat);
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState());
    settings.setValue(kSplitterKey, m_pUi->splitter->saveState());
}

void MainWindow::ReportUnattended(const QString& strText)
{
    statusBar()->showMessage(strText, kStatusMessageMs);
    g_pDevMgr->EmitProgressLog(strText);
}

// ---- enabling -----------------------------------------------------------------------------------

void MainWindow::EnableDeviceActions(bool bEnable)
{
    for (const auto& action : DeviceActions())
        action.first->setEnabled(bEnable && action.second);
}

void MainWindow::EnableByRegistry()
{
    if (g_pDevMgr->HasUnknownTypeDev()) {
        EnableDeviceActions(false);
        m_pUi->gbScene->setEnabled(false);
    } else {
        EnableDeviceActions(m_pUi->gbScene->isEnabled());
    }
}

void MainWindow::SetBusy(bool bBusy)
{
    // Progress arrives many times during an operation; only a change of state needs the repaint.
    const bool bChanged = centralWidget()->isEnabled() == bBusy;
    m_pUi->actionImport->setEnabled(!bBusy);
    m_pUi->actionExport->setEnabled(!bBusy);
    m_pUi->actionSchedule->setEnabled(!bBusy);
    EnableDeviceActions(!bBusy);
    centralWidget()->setEnabled(!bBusy);
    if (bChanged)
        repaint();
}

void MainWindow::slotOnProgressNotify(E_ProgressNotify eNotify, int nProgress)
{
    const bool bBusy = eNotify != E_PN_IDLE;
    SetBusy(bBusy);
    m_pUi->progressBar->setVisible(bBusy);
    m_pUi->progressBar->setValue(nProgress);
}

// Notifications come by the thousand when an installation goes offline; the actions depend on the
// registry as a whole, so one look at it after the batch serves them all.
void MainWindow::slotOnDeviceNotify(CHOIDev* /*pDev*/, E_DeviceNotify /*eNotify*/)
{
    if (std::exchange(m_bEnablePending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_bEnablePending = false;
        EnableByRegistry();
    });
}

// ---- scene list ---------------------------------------------------------------------------------

CHOIScene* MainWindow::SceneOfItem(int nIndex) const
{
    return ItemRef::To<CHOIScene>(m_pUi->cbScenes->itemData(nIndex));
}

CHOIScene* MainWindow::CurrentScene() const
{
    return SceneOfItem(m_pUi->cbScenes->currentIndex());
}

int MainWindow::ItemOfScene(const CHOIScene* pScene) const
{
    return ItemRef::IndexIn(*m_pUi->cbScenes, pScene);
}

void MainWindow::AddSceneItem(CHOIScene* pScene)
{
    m_pUi->cbScenes->addItem(StatusIcon(pScene->GetStatus()), SceneItemText(pScene), ItemRef::Of(pScene));
}

QString MainWindow::SceneItemText(const CHOIScene* pScene)
{
    return g_pDevMgr->ActiveScenes().IsActive(pScene) ? tr("%1 (active)").arg(pScene->GetName())
                                                      : pScene->GetName();
}

void MainWindow::slotOnActiveChanged(CHOIScene* pScene)
{
    const int nIndex = ItemOfScene(pScene);
    if (nIndex >= 0)
        m_pUi->cbScenes->setItemText(nIndex, SceneItemText(pScene));
}

void MainWindow::slotRefreshSceneComoboBox()
{
    QComboBox* pCombo = m_pUi->cbScenes;
    const CHOIScene* pRemembered = CurrentScene();
    {
        const QSignalBlocker blocker(pCombo);
        pCombo->clear();
        for (int i = 0; i < g_pDevMgr->SceneCount(); ++i) {
            CHOIScene* pScene = g_pDevMgr->SceneAt(i);
            AddSceneItem(pScene);
            if (pScene == pRemembered) {
                pCombo->setCurrentIndex(pCombo->count() - 1);
                pCombo->setToolTip(StatusText(pScene->GetStatus()));
            }
        }
        if (pCombo->currentIndex() < 0 && pCombo->count() > 0)
            pCombo->setCurrentIndex(0);
    }
    slotShowScene(CurrentScene());
}

void MainWindow::slotShowCurrentScene()
{
    slotShowScene(CurrentScene());
}

void MainWindow::slotShowScene(CHOIScene* pHoiScene)
{
    m_pUi->tbwScene->ShowScene(pHoiScene);
    // Until there is a scene the grid says how to make one, and the bare "Status:" label waits for it.
    m_pUi->widget->setVisible(pHoiScene != nullptr);
    if (!pHoiScene)
        return;
    ShowStatus(pHoiScene);
    const QSignalBlocker blocker(m_pUi->cbAutoApply);
    m_pUi->cbAutoApply->setChecked(pHoiScene->IsAutoApply());
}

void MainWindow::ShowStatus(const CHOIScene* pScene)
{
    const E_SceneStatus eStatus = pScene->GetStatus();
    m_pUi->lbSceneStatus->setText(StatusText(eStatus));
    m_pUi->lbSceneStatusIcon->setPixmap(StatusIcon(eStatus).pixmap(kStatusIconSize, kStatusIconSize));
}

void MainWindow::slotOnRestoreScene()
{
    slotRefreshSceneComoboBox();
}

void MainWindow::slotOnScheduleExec(CHOIScene* pScene)
{
    const int nIndex = ItemOfScene(pScene);
    if (nIndex >= 0)
        m_pUi->cbScenes->setCurrentIndex(nIndex);
}

// ---- scene operations ---------------------------------------------------------------------------
// The dialogs and questions run event loops of their own: a scene is used after them only while it
// still exists.

void MainWindow::slotAddScene()
{
    const int nScenesBefore = g_pDevMgr->SceneCount();
    if (!DialogHooks::EditScene(nullptr) || g_pDevMgr->SceneCount() <= nScenesBefore)
        return;
    CHOIScene* pScene = g_pDevMgr->SceneAt(g_pDevMgr->SceneCount() - 1);
    {
        const QSignalBlocker blocker(m_pUi->cbScenes);
        if (ItemOfScene(pScene) < 0)
            AddSceneItem(pScene);
        m_pUi->cbScenes->setCurrentIndex(ItemOfScene(pScene));
    }
    slotShowScene(pScene);
}

void MainWindow::slotModifyScene()
{
    const QPointer<CHOIScene> pScene = CurrentScene();
    if (!pScene || !DialogHooks::EditScene(pScene) || !pScene)
        return;
    const int nIndex = ItemOfScene(pScene);
    if (nIndex >= 0)
        m_pUi->cbScenes->setItemText(nIndex, SceneItemText(pScene));
    slotShowCurrentScene();
}

void MainWindow::slotDeleteScene()
{
    const QPointer<CHOIScene> pScene = CurrentScene();
    if (!pScene)
        return;
    const QString strQuestion = tr("Are you sure you want to delete '%1'?").arg(pScene->GetName());
    if (ShowQuestion(this, QString(), strQuestion) != QMessageBox::Yes || !pScene)
        return;
    // Taking the item out shows another scene before this one is deleted.
    m_pUi->cbScenes->removeItem(ItemOfScene(pScene));
    g_pDevMgr->RemoveSceneAt(g_pDevMgr->IndexOfScene(pScene));
}

void MainWindow::slotApplyScene()
{
    CHOIScene* pScene = CurrentScene();
    if (!pScene)
        return;
    SetBusy(true);
    m_pAppliedHere = pScene;
    // The controls stay disabled until the scene reports its status.
    if (pScene->Apply(E_ApplyMode::E_AM_BY_HAND))
        m_pUi->wgDevFrame->slotRefreshDeives();
}

void MainWindow::slotOnSceneStatusChange(CHOIScene* pScene, E_SceneStatus eStatus)
{
    if (!pScene)
        return;
    const bool bAppliedHere = m_pAppliedHere == pScene;
    if (bAppliedHere)
        m_pAppliedHere = nullptr;
    if (!bAppliedHere && pScene->GetApplyMode() != E_ApplyMode::E_AM_NONE)
        ReportUnattended(tr("Scene '%1': %2").arg(pScene->GetName(), StatusText(eStatus)));
    if (pScene != CurrentScene())
        return;
    const QPointer<CHOIScene> pGuard = pScene;
    if (eStatus == E_SS_FAILED && bAppliedHere && pScene->GetApplyMode() == E_ApplyMode::E_AM_BY_HAND)
        ShowCritical(nullptr, QString(), FailureText(pScene->GetApplyFailures()));
    if (pGuard) {
        m_pUi->lbSceneStatus->setText(StatusText(eStatus));
        m_pUi->lbSceneStatusIcon->setPixmap(StatusIcon(eStatus).pixmap(kStatusIconSize, kStatusIconSize));
        const int nIndex = ItemOfScene(pGuard);
        if (nIndex >= 0)
            m_pUi->cbScenes->setItemIcon(nIndex, StatusIcon(eStatus));
    }
    SetBusy(false);
}

// ---- check -------------------------------------------------------------------------------------

void MainWindow::slotCheckScene()
{
    CHOIScene* pScene = CurrentScene();
    if (!pScene)
        return;
    m_bCheckShown = g_pDevMgr->StartCheck(pScene);
    if (!m_bCheckShown)
        statusBar()->showMessage(tr("Nothing to check: the scene holds no decoder, or the console is busy."),
                                 kStatusMessageMs);
}

void MainWindow::slotOnCheckProgress(int nPercent)
{
    slotOnProgressNotify(E_PN_SCENE, nPercent);
}

// A check that someone else started (the control API) reports in the log and the status bar only.
void MainWindow::slotOnCheckFinished(const QList<T_Drift>& listDrift)
{
    slotOnProgressNotify(E_PN_IDLE, 100);
    statusBar()->showMessage(listDrift.isEmpty()
                                 ? tr("Check: every device shows its scene.")
                                 : tr("Check: %n device(s) drifted.", "", int(listDrift.size())),
                             kStatusMessageMs);
    if (!std::exchange(m_bCheckShown, false))
        return;
    auto* pDialog = new CDlgDrift(listDrift, this);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->open();
}

void MainWindow::slotOnAutoApplyCheckChanged()
{
    if (CHOIScene* pScene = CurrentScene())
        pScene->SetAutoApply(m_pUi->cbAutoApply->isChecked());
}

// ---- devices ------------------------------------------------------------------------------------

void MainWindow::ShowDevInfoAgainIf(CHOIDev* pDev)
{
    if (pDev && m_pDevinfoWidget->GetCurDev() == pDev)
        m_pDevinfoWidget->slotShowDevDetail(pDev);
}

void MainWindow::slotOnDevNameChanged(CHOIDev* pCurDev)
{
    CHOIScene* pScene = CurrentScene();
    if (pScene && pScene->ContainsDev(pCurDev))
        m_pUi->tbwScene->viewport()->update();
    ShowDevInfoAgainIf(pCurDev);
}

void MainWindow::slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject /*emCtrlObj*/, E_CommResult /*eResult*/)
{
    ShowDevInfoAgainIf(pDev);
}

// ---- files --------------------------------------------------------------------------------------

void MainWindow::slotExport()
{
    const QString strPath = QFileDialog::getSaveFileName(this, tr("Export"), g_pDevMgr->GetLastImportPath(),
                                                         tr("Devinfo file (*.hoi)"));
    if (strPath.isEmpty())
        return;
    if (g_pDevMgr->ExportDevInfoFile(strPath))
        ShowInformation(this, QString(), tr("Exported successfully."));
    else
        ShowCritical(this, QString(), tr("Failed to export."));
}

void MainWindow::RefreshAll()
{
    m_pUi->wgDevFrame->slotRefreshDeives();
    slotRefreshSceneComoboBox();
}

void MainWindow::slotImport()
{
    const QString strPath = QFileDialog::getOpenFileName(this, tr("Import"), g_pDevMgr->GetLastImportPath(),
                                                         tr("DevInfo file (*.hoi)"));
    if (strPath.isEmpty())
        return;
    // The present configuration is given up only for a file that can be read.
    if (!g_pDevMgr->CanImportProject(strPath)) {
        ShowCritical(this, QString(), tr("Failed to import."));
        return;
    }
    // What the import replaces stays at hand, whether or not it is ever saved again.
    g_pDevMgr->KeepProjectBackup();
    g_pDevMgr->ClearAll();
    RefreshAll();
    if (!g_pDevMgr->ImportDevInfoFile(strPath))
        return;
    RefreshAll();
    if (g_pDevMgr->HasUnknownTypeDev()) {
        ShowInformation(nullptr, QString(), tr("Contains unknown device type,opration disabled."));
        EnableDeviceActions(false);
        m_pUi->gbScene->setEnabled(false);
    } else {
        ShowInformation(this, QString(), tr("Imported successfully."));
        EnableDeviceActions(true);
        m_pUi->gbScene->setEnabled(true);
    }
}

// ---- panels and dialogs -------------------------------------------------------------------------

void MainWindow::slotViewLog()
{
    ShowPanel(m_pLogWidget, m_pUi->actionViewLog->isChecked());
}

void MainWindow::slotViewDevInfo()
{
    ShowPanel(m_pDevinfoWidget, m_pUi->actionDevInfo->isChecked());
}

void MainWindow::ShowPanel(QDockWidget* pPanel, bool bShow)
{
    pPanel->setVisible(bShow);
    // A panel that opens takes the width of its form, as far as the other one leaves room.
    if (bShow)
        resizeDocks({pPanel}, {pPanel->property(kFormWidth).toInt()}, Qt::Horizontal);
}

void MainWindow::slotHelp()
{
    About about(this);
    about.exec();
}

void MainWindow::slotOnSchedule()
{
    DialogHooks::ShowSchedules(this);
}

void MainWindow::slotRemoteControl()
{
    DialogHooks::ShowIrCtrl(nullptr, nullptr);
}

void MainWindow::slotSendSerialMsg()
{
    DialogHooks::ShowSerialMsg(nullptr, nullptr);
}

void MainWindow::slotCECControl()
{
    DialogHooks::ShowCecCtrl(nullptr, nullptr);
}

void MainWindow::closeEvent(QCloseEvent* pEvent)
{
    if (!g_pDevMgr->Schedules().GetSchedules().isEmpty() &&
        ShowQuestion(this, QString(), tr("The schedule will not execute when program exit, sure to exit?")) !=
            QMessageBox::Yes) {
        pEvent->ignore();
        return;
    }
    QMainWindow::closeEvent(pEvent);
}
