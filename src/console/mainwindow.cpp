#include "mainwindow.h"

#include "hoidev/hoidevmgr.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/fileversioninfo.h"
#include "hoiversion.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

namespace {
const char* const kVersionSuffix = " V" HOI_VERSION_TEXT;
}

MainWindow::MainWindow(QWidget* pParent) : QMainWindow(pParent), m_pUi(new Ui::MainWindow)
{
    m_pUi->setupUi(this);
    setWindowTitle(ComposeTitle());
}

MainWindow::~MainWindow()
{
    // The configuration is kept in the project file from one run to the next.
    if (g_pDevMgr)
        g_pDevMgr->SaveProject();
}

QString MainWindow::ComposeTitle()
{
    QString strTitle = tr("REVA diva RA Zevuror");
    CFileVersionInfo versionInfo;
    if (versionInfo.Load(QCoreApplication::applicationFilePath()))
        strTitle = versionInfo.GetString("AppTitle");
    if (CAppSettings().AppendVersion())
        strTitle += kVersionSuffix;
    return strTitle;
}
