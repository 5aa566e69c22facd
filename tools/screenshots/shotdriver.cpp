#include "shotdriver.h"

#include "devfiltergroupbox.h"
#include "dialoghooks.h"
#include "framedevlist.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiwidget/tablegraphicsview.h"
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {
// The X server shows what the program drew a little later, and nothing tells when; pictures wait this long.
constexpr int kSettleMs = 400;
constexpr int kMarginPx = 8;
// A scene larger than any window, to be fitted.
constexpr int kLargeSceneSize = 16;
// The devices whose settings are pictured: an encoder with one input, and the first interface of one
// with several inputs and microphones.
const char* const kCameraHost = "ZTX100-0a1b2c000001";
const char* const kQuadHost = "ZTX400-0a1b2c000004:1";

void ShowTab(QWidget* pDialog, const char* szTab)
{
    pDialog->findChild<QTabWidget*>("tabWidget")->setCurrentWidget(pDialog->findChild<QWidget*>(szTab));
}

// Checks the first nCount devices of a remote control dialog's device list; the last one checked becomes
// the current item.
void CheckFirstDevices(QWidget* pDialog, int nCount)
{
    auto* pTree = pDialog->findChild<QDevFilterGroupBox*>("gbDevices")->findChild<QTreeWidget*>("treeWidget");
    for (int i = 0; i < nCount && i < pTree->topLevelItemCount(); ++i) {
        pTree->topLevelItem(i)->setCheckState(0, Qt::Checked);
        pTree->setCurrentItem(pTree->topLevelItem(i));
    }
}
} // namespace

CShotDriver::CShotDriver(MainWindow* pWindow, const QString& strDir, QObject* pParent)
    : QObject(pParent), m_pWindow(pWindow), m_strDir(strDir)
{
    m_listSteps = {[this] { EmptyStart(); },
                   [this] { StartUpSearch(); },
                   [this] { SearchWithRestore(); },
                   [this] { ShowWallAndMultiview(); },
                   [this] { CheckResult(); },
                   [this] { DeviceListMenu(); },
                   [this] { GridMenu(); },
                   [this] { SceneEditDialog(); },
                   [this] { WallDialogs(); },
                   [this] { FailureBox(); },
                   [this] { Panels(); },
                   [this] { LogTraffic(); },
                   [this] { LargeSceneFitted(); },
                   [this] { AboutBox(); },
                   [this] { DeviceSettings(); },
                   [this] { VideoSettings(); },
                   [this] { VolumeSettings(); },
                   [this] { IrRemote(); },
                   [this] { SerialMessage(); },
                   [this] { CecControl(); },
                   [this] { ScheduleList(); },
                   [this] { ScheduleEdit(); }};
    qApp->installEventFilter(this);
}

void CShotDriver::Start()
{
    QDir().mkpath(m_strDir);
    QTimer::singleShot(kSettleMs, this, &CShotDriver::Next);
}

void CShotDriver::Next()
{
    if (m_listSteps.isEmpty()) {
        emit OnDone();
        return;
    }
    const std::function<void()> step = m_listSteps.takeFirst();
    QTimer::singleShot(kSettleMs, this, step);
}

bool CShotDriver::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::Show || !pObject->isWidgetType())
        return false;
    auto* pWidget = static_cast<QWidget*>(pObject);
    if (!qobject_cast<QMenu*>(pWidget) && !qobject_cast<QDialog*>(pWidget))
        return false;
    const T_ModalStep step = m_listModalSteps.isEmpty() ? T_ModalStep() : m_listModalSteps.takeFirst();
    // The window's own event loop runs by the time the timer fires.
    QTimer::singleShot(0, pWidget, [this, pWidget, step] {
        if (step.fnPrepare)
            step.fnPrepare(pWidget);
        // A window the preparation closed already (by opening and closing others) is done.
        if (!pWidget->isVisible())
            return;
        const auto fnAnswer = [pWidget, step] { step.fnAnswer ? step.fnAnswer(pWidget) : Close(pWidget); };
        if (step.strShot.isEmpty())
            fnAnswer();
        else
            PictureLater(pWidget, step.strShot, fnAnswer);
    });
    return false;
}

void CShotDriver::Close(QWidget* pWidget)
{
    if (auto* pDialog = qobject_cast<QDialog*>(pWidget))
        pDialog->done(QDialog::Rejected);
    else
        pWidget->hide();
}

void CShotDriver::PictureLater(QWidget* pWidget, const QString& strName, const std::function<void()>& fnThen)
{
    QTimer::singleShot(kSettleMs, pWidget, [this, pWidget, strName, fnThen] {
        Save(strName, pWidget->frameGeometry().united(m_pWindow->frameGeometry()));
        fnThen();
    });
}

void CShotDriver::PictureModals(const QList<T_ModalStep>& listSteps, const std::function<void()>& fnOpen)
{
    m_listModalSteps = listSteps;
    fnOpen();
    for (const T_ModalStep& step : qAsConst(m_listModalSteps)) {
        if (!step.strShot.isEmpty())
            m_listMissing << step.strShot;
    }
    m_listModalSteps.clear();
}

void CShotDriver::PictureModal(const QString& strName, const std::function<void()>& fnOpen)
{
    PictureModals({{{}, strName, {}}}, fnOpen);
}

void CShotDriver::PictureWindow(const QString& strName)
{
    Save(strName, m_pWindow->frameGeometry());
}

bool CShotDriver::Save(const QString& strName, const QRect& area)
{
    const QRect grabbed = area.adjusted(-kMarginPx, -kMarginPx, kMarginPx, kMarginPx);
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, grabbed.x(), grabbed.y(),
                                                                         grabbed.width(), grabbed.height());
    if (picture.save(QDir(m_strDir).filePath(strName), "PNG"))
        return true;
    m_listMissing << strName;
    return false;
}

void CShotDriver::EmptyStart()
{
    PictureWindow("empty-start.png");
    Next();
}

// The search scripts/demo has the console run at start (--search-at-start): started by the manager, so
// the window reports it in its status bar.
void CShotDriver::StartUpSearch()
{
    QMetaObject::Connection* pConnection = new QMetaObject::Connection;
    *pConnection = connect(g_pDevMgr, &CHOIDevMgr::OnSearchStop, this, [this, pConnection] {
        disconnect(*pConnection);
        delete pConnection;
        QTimer::singleShot(kSettleMs, this, [this] {
            PictureWindow("demo-start.png");
            Next();
        });
    });
    g_pDevMgr->StartSearch(true);
}

void CShotDriver::SearchWithRestore()
{
    m_pWindow->findChild<QCheckBox*>("ckbRestoreScene")->setChecked(true);
    connect(g_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CShotDriver::Next, Qt::QueuedConnection);
    // The search ends with its information box.
    m_listModalSteps = {{{}, "search-complete.png", {}}};
    m_pWindow->findChild<QPushButton*>("btnSearchDevices")->click();
}

void CShotDriver::ShowWallAndMultiview()
{
    disconnect(g_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CShotDriver::Next);
    // The restored lobby shows a multiview decoder; its first row becomes a video wall, as the operator
    // would combine it on the grid.
    if (CHOIScene* pLobby = g_pDevMgr->FindScene("Lobby")) {
        CHOIVideoWall wall;
        wall.m_nRow = 0;
        wall.m_nCol = 0;
        wall.m_nRowCount = 1;
        wall.m_nColCount = pLobby->GetColCount();
        wall.m_strName = "Front";
        pLobby->CombineCells(wall);
    }
    auto* pCombo = m_pWindow->findChild<QComboBox*>("cbScenes");
    // Marked "(active)" while the devices show it.
    const int nLobby = pCombo->findText("Lobby", Qt::MatchStartsWith);
    pCombo->setCurrentIndex(nLobby == 0 ? 1 : 0);
    pCombo->setCurrentIndex(nLobby);
    QTimer::singleShot(kSettleMs, this, [this] {
        PictureWindow("window-after-search.png");
        Next();
    });
}

// The lobby's first row is a wall now, which the devices do not show yet: the check of the lobby lists
// those screens. Its result opens once the devices have answered.
void CShotDriver::CheckResult()
{
    m_listModalSteps = {{{}, "check-drift.png", [this](QWidget* pDialog) {
                             Close(pDialog);
                             Next();
                         }}};
    m_pWindow->findChild<QPushButton*>("btnCheckScene")->click();
}

void CShotDriver::DeviceListMenu()
{
    auto* pTree = m_pWindow->findChild<QTreeWidget*>("twDevices");
    QTreeWidgetItem* pItem = pTree->topLevelItem(0);
    if (!pItem) {
        m_listMissing << "device-list-menu.png";
        Next();
        return;
    }
    pTree->setCurrentItem(pItem);
    const QPoint pos = pTree->visualItemRect(pItem).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pTree->viewport()->mapToGlobal(pos));
    PictureModal("device-list-menu.png", [&] { QApplication::sendEvent(pTree->viewport(), &event); });
    Next();
}

void CShotDriver::GridMenu()
{
    auto* pView = m_pWindow->findChild<CTableGraphicsView*>("tbwScene");
    // The middle of the first tile.
    const QPoint pos = pView->mapFromScene(QPointF(100, 60));
    const QPoint global = pView->viewport()->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    PictureModal("grid-menu.png", [&] {
        QApplication::sendEvent(pView->viewport(), &press);
        QApplication::sendEvent(pView->viewport(), &release);
    });
    Next();
}

void CShotDriver::SceneEditDialog()
{
    CHOIScene* pLobby = g_pDevMgr->FindScene("Lobby");
    PictureModal("scene-edit.png", [pLobby] { DialogHooks::EditScene(pLobby); });
    Next();
}

// The wall dialog as the grid opens it: on the lobby's second row about to be combined, then on the
// restored wall, with its Advanced tab on the wall's first decoder.
void CShotDriver::WallDialogs()
{
    CHOIScene* pLobby = g_pDevMgr->FindScene("Lobby");
    CHOIScene* pWallScene = g_pDevMgr->FindScene("Wall");
    CHOIVideoWall* pMain =
        pWallScene && !pWallScene->GetVideoWalls().isEmpty() ? pWallScene->GetVideoWalls().first() : nullptr;
    if (pLobby) {
        CHOIVideoWall wall;
        wall.m_nRow = 1;
        wall.m_nRowCount = 1;
        wall.m_nColCount = pLobby->GetColCount();
        PictureModal("wall-create.png", [pLobby, &wall] { DialogHooks::EditVideoWall(pLobby, &wall); });
    } else {
        m_listMissing << "wall-create.png";
    }
    if (pMain) {
        PictureModal("wall-browse.png", [this, pMain] { DialogHooks::BrowseVideoWall(pMain, m_pWindow); });
        const auto fnAdvanced = [](QWidget* pDialog) {
            auto* pTabs = pDialog->findChild<QTabWidget*>("tabWidget");
            pTabs->setCurrentWidget(pDialog->findChild<QWidget*>("tabAdvanced"));
            pDialog->findChild<QComboBox*>("cbDevList")->setCurrentIndex(0);
        };
        PictureModals({{fnAdvanced, "wall-advanced.png", {}}},
                      [this, pMain] { DialogHooks::BrowseVideoWall(pMain, m_pWindow); });
    } else {
        m_listMissing << "wall-browse.png"
                      << "wall-advanced.png";
    }
    Next();
}

void CShotDriver::Panels()
{
    m_pWindow->findChild<QAction*>("actionViewLog")->trigger();
    m_pWindow->findChild<QAction*>("actionDevInfo")->trigger();
    auto* pTree = m_pWindow->findChild<QTreeWidget*>("twDevices");
    if (pTree->topLevelItemCount() > 1)
        pTree->setCurrentItem(pTree->topLevelItem(1));
    QTimer::singleShot(kSettleMs, this, [this] {
        PictureWindow("panels.png");
        Next();
    });
}

// The lobby's devices move to addresses where nothing listens for one apply by hand, whose box names
// them; then they get their addresses back.
void CShotDriver::FailureBox()
{
    CHOIScene* pLobby = g_pDevMgr->FindScene("Lobby");
    if (!pLobby) {
        m_listMissing << "apply-failed.png";
        Next();
        return;
    }
    QList<QPair<QPointer<CHOIDev>, QString>> listMoved;
    for (const T_SceneCell& cell : pLobby->GetCells()) {
        QList<CHOIDev*> listDevs = cell.listTx;
        listDevs << cell.pRx;
        for (CHOIDev* pDev : qAsConst(listDevs)) {
            if (!pDev || std::any_of(listMoved.cbegin(), listMoved.cend(),
                                     [pDev](const auto& moved) { return moved.first == pDev; }))
                continue;
            listMoved.append({pDev, pDev->GetIpAddr()});
            pDev->CloseChannel();
            pDev->SetIpAddr(QString("127.0.0.%1").arg(listMoved.size()));
        }
    }
    const auto fnAnswer = [this, listMoved](QWidget* pBox) {
        for (const auto& moved : listMoved) {
            if (moved.first)
                moved.first->SetIpAddr(moved.second);
        }
        Close(pBox);
        Next();
    };
    m_listModalSteps = {{{}, "apply-failed.png", fnAnswer}};
    m_pWindow->findChild<QPushButton*>("btnApplyScene")->click();
}

// A read-back of one encoder puts its traffic at the end of the log, hidden and then shown.
void CShotDriver::LogTraffic()
{
    auto* pTraffic = m_pWindow->findChild<QCheckBox*>("ckbShowTraffic");
    const auto fnPictures = [this, pTraffic] {
        QTimer::singleShot(kSettleMs, this, [this, pTraffic] {
            PictureWindow("log-traffic-hidden.png");
            pTraffic->setChecked(true);
            QTimer::singleShot(kSettleMs, this, [this, pTraffic] {
                PictureWindow("log-traffic-shown.png");
                pTraffic->setChecked(false);
                m_pWindow->findChild<QAction*>("actionViewLog")->trigger();
                m_pWindow->findChild<QAction*>("actionDevInfo")->trigger();
                Next();
            });
        });
    };
    CHOIDev* pCamera = g_pDevMgr->FindDevByHostName(kCameraHost);
    if (!pCamera || !pCamera->UpdateFromDev()) {
        fnPictures();
        return;
    }
    auto* pConnection = new QMetaObject::Connection;
    *pConnection = connect(g_pDevMgr, &CHOIDevMgr::OnDevCmdCompleted, this,
                           [pCamera, pConnection, fnPictures](CHOIDev* pDev, E_ControlObject, E_CommResult) {
                               if (pDev != pCamera)
                                   return;
                               disconnect(*pConnection);
                               delete pConnection;
                               fnPictures();
                           });
}

void CShotDriver::LargeSceneFitted()
{
    CHOIScene* pLarge = g_pDevMgr->AddScene("Stadium");
    pLarge->SetSize(kLargeSceneSize, kLargeSceneSize);
    auto* pCombo = m_pWindow->findChild<QComboBox*>("cbScenes");
    QMetaObject::invokeMethod(m_pWindow, "slotRefreshSceneComoboBox");
    pCombo->setCurrentIndex(pCombo->findText("Stadium"));
    auto* pView = m_pWindow->findChild<CTableGraphicsView*>("tbwScene");
    pView->FitAction()->setChecked(true);
    QTimer::singleShot(kSettleMs, this, [this, pView, pCombo] {
        PictureWindow("grid-16x16-fitted.png");
        pView->FitAction()->setChecked(false);
        pCombo->setCurrentIndex(pCombo->findText("Lobby", Qt::MatchStartsWith));
        Next();
    });
}

void CShotDriver::AboutBox()
{
    PictureModal("about.png", [this] { m_pWindow->findChild<QAction*>("actionHelp")->trigger(); });
    Next();
}

void CShotDriver::Choose(QWidget* pMenu, const QString& strEntry)
{
    QAction* pChosen = nullptr;
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->text() == strEntry && pAction->isEnabled())
            pChosen = pAction;
    }
    // As a click does: the menu closes, then the entry acts.
    pMenu->hide();
    if (pChosen)
        pChosen->trigger();
}

void CShotDriver::DeviceMenu(const QString& strHostName, const QString& strEntry,
                             QList<T_ModalStep> listDialogSteps)
{
    auto* pTree = m_pWindow->findChild<QTreeWidget*>("twDevices");
    QTreeWidgetItem* pItem = nullptr;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i) {
        const CHOIDev* pDev = CFrameDevList::DevOfItem(pTree->topLevelItem(i));
        if (pDev && pDev->GetHostName() == strHostName)
            pItem = pTree->topLevelItem(i);
    }
    listDialogSteps.prepend({{}, QString(), [strEntry](QWidget* pMenu) { Choose(pMenu, strEntry); }});
    if (!pItem) {
        PictureModals(listDialogSteps, [] {});
        return;
    }
    pTree->clearSelection();
    pTree->setCurrentItem(pItem);
    pTree->scrollToItem(pItem);
    const QPoint pos = pTree->visualItemRect(pItem).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pTree->viewport()->mapToGlobal(pos));
    PictureModals(listDialogSteps, [&] { QApplication::sendEvent(pTree->viewport(), &event); });
}

void CShotDriver::DeviceSettings()
{
    DeviceMenu(kCameraHost, "Config", {{{}, "device-settings.png", {}}});
    Next();
}

void CShotDriver::VideoSettings()
{
    const auto fnAdvanced = [this](QWidget* pDialog) {
        ShowTab(pDialog, "tabAdvanced");
        pDialog->findChild<QGroupBox*>("gbAdvance")->setChecked(true);
        PictureLater(pDialog, "video-settings-advanced.png", [pDialog] { Close(pDialog); });
    };
    DeviceMenu(kQuadHost, "Video Settings", {{{}, "video-settings.png", fnAdvanced}});
    Next();
}

void CShotDriver::VolumeSettings()
{
    // The Basic tab, the Advanced tab, then Learn: its question is answered Yes, and the prompt shown while
    // the suppressor learns is pictured.
    const auto fnAdvanced = [this](QWidget* pDialog) {
        ShowTab(pDialog, "tabtAdvanced");
        PictureLater(pDialog, "volume-settings-advanced.png", [pDialog] {
            pDialog->findChild<QPushButton*>("btnSuppressorSettings")->click();
            Close(pDialog);
        });
    };
    const auto fnYes = [](QWidget* pBox) {
        auto* pQuestion = qobject_cast<QMessageBox*>(pBox);
        if (pQuestion && pQuestion->button(QMessageBox::Yes))
            pQuestion->button(QMessageBox::Yes)->click();
        else
            Close(pBox);
    };
    DeviceMenu(kQuadHost, "Volume Settings",
               {{{}, "volume-settings.png", fnAdvanced}, {{}, QString(), fnYes}, {{}, "suppressor.png", {}}});
    Next();
}

void CShotDriver::IrRemote()
{
    // The first two devices with an infrared port control a TV and a projector: the keys the two have in
    // common are enabled, those of the projector (the current device) are marked.
    const QStringList listTypes{"Velmora_TV_LX40", "Velmora_Projector_P2"};
    int nTyped = 0;
    for (int i = 0; i < g_pDevMgr->DevCount() && nTyped < listTypes.size(); ++i) {
        if (g_pDevMgr->DevCaps().IsIrEnable(g_pDevMgr->DevAt(i)))
            g_pDevMgr->DevAt(i)->SetIrDev(listTypes.at(nTyped++));
    }
    PictureModals({{[](QWidget* pDialog) { CheckFirstDevices(pDialog, 2); }, "ir-remote.png", {}}},
                  [this] { m_pWindow->findChild<QAction*>("actionIrControl")->trigger(); });
    Next();
}

void CShotDriver::SerialMessage()
{
    const auto fnPrepare = [](QWidget* pDialog) {
        pDialog->findChild<QPlainTextEdit*>("edtMsg")->setPlainText("PWR ON");
        pDialog->findChild<QCheckBox*>("chkSendCrLf")->setChecked(true);
        pDialog->findChild<QComboBox*>("cmbBaudRate")->setCurrentText("9600");
        CheckFirstDevices(pDialog, 1);
    };
    PictureModals({{fnPrepare, "serial.png", {}}},
                  [this] { m_pWindow->findChild<QAction*>("actionSerial")->trigger(); });
    Next();
}

void CShotDriver::CecControl()
{
    PictureModals({{[](QWidget* pDialog) { CheckFirstDevices(pDialog, 2); }, "cec.png", {}}},
                  [this] { m_pWindow->findChild<QAction*>("actionCECControl")->trigger(); });
    Next();
}

void CShotDriver::ScheduleList()
{
    // Tomorrow morning's lobby, as an operator would plan it.
    if (CHOIScene* pLobby = g_pDevMgr->FindScene("Lobby")) {
        const QDate tomorrow = QDate::currentDate().addDays(1);
        T_Schedule schedule;
        schedule.nType = E_SCHT_ONCE;
        schedule.startDate = {quint16(tomorrow.year()), quint16(tomorrow.month()), quint16(tomorrow.day())};
        schedule.endDate = schedule.startDate;
        schedule.execTime = {8, 30, 0};
        schedule.pScene = pLobby;
        g_pDevMgr->AddSchedule(schedule);
    }
    PictureModal("schedules.png", [this] { m_pWindow->findChild<QAction*>("actionSchedule")->trigger(); });
    Next();
}

void CShotDriver::ScheduleEdit()
{
    // The list opens the edit dialog of its first schedule, which is pictured.
    const auto fnModify = [](QWidget* pList) {
        auto* pTree = pList->findChild<QTreeWidget*>("treeWidget");
        if (pTree->topLevelItemCount() == 0)
            return;
        pTree->setCurrentItem(pTree->topLevelItem(0));
        pList->findChild<QPushButton*>("btnModify")->click();
    };
    PictureModals({{fnModify, QString(), {}}, {{}, "schedule-edit.png", {}}},
                  [this] { m_pWindow->findChild<QAction*>("actionSchedule")->trigger(); });
    Next();
}
