/*
 * Fills the dialog once, on construction: the title from the executable's version information if
 * that loads, else a default, then the program file's icon, a fixed version number and the date
 * this file was compiled.
 */
#include "about.h"

#include "hoiprod/fileversioninfo.h"
#include "ui_about.h"

#include <QApplication>
#include <QDate>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>

namespace {
const char* const kVersion = "2.5.4";
constexpr int kIconSize = 48;
} // namespace

About::About(QWidget* pParent) : QDialog(pParent), m_pUi(new Ui::About)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QString strTitle = tr("REVA diva RA Zevuror");
    CFileVersionInfo versionInfo;
    if (versionInfo.Load(QApplication::applicationFilePath())) {
        strTitle = versionInfo.GetString("AppTitle");
        versionInfo.Release();
    }
    setWindowTitle(tr("About") + " " + strTitle);

    const QIcon icon = QFileIconProvider().icon(QFileInfo(QApplication::applicationFilePath()));
    m_pUi->lbIcon->setPixmap(icon.pixmap(kIconSize, kIconSize, QIcon::Normal));
    m_pUi->labelAppVer->setText(strTitle + QString(" V%1").arg(kVersion));
    m_pUi->labelBuildDate->setText(tr("Build %1").arg(BuildDateText(__DATE__)));
}

// Defined here because unique_ptr needs the complete Ui::About to delete it.
About::~About() = default;

QString About::BuildDateText(const QString& strCompilerDate)
{
    QString strDate = strCompilerDate;
    // The compiler pads a one-digit day with a second space, which "MMM d yyyy" would not match.
    strDate.replace("  ", " ");
    // Month names in __DATE__ are English whatever the user's locale. An invalid date formats as
    // an empty string, which selects the fallback below.
    const QString strIso = QLocale(QLocale::English).toDate(strDate, "MMM d yyyy").toString("yyyy-MM-dd");
    return strIso.isEmpty() ? strCompilerDate : strIso;
}
