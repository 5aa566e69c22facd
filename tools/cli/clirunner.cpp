#include "clirunner.h"

#include "hoidev/hoidevmgr.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
QString TypeText(CHOIDev::DevType eType)
{
    switch (eType) {
    case CHOIDev::E_DT_TX:
        return "TX";
    case CHOIDev::E_DT_RX:
        return "RX";
    default:
        return "?";
    }
}

QString YesNo(bool bFlag)
{
    return bFlag ? "yes" : "no";
}
} // namespace

CCliRunner::CCliRunner(CHOIDevMgr* pDevMgr, QObject* pParent)
    : QObject(pParent), m_pDevMgr(pDevMgr), m_out(stdout), m_err(stderr)
{
    connect(m_pDevMgr, &CHOIDevMgr::OnProgressLog, this, &CCliRunner::slotOnLog);
    connect(m_pDevMgr, &CHOIDevMgr::OnSearchStop, this, &CCliRunner::slotOnSearchStop);
}

bool CCliRunner::Start(const QString& strCommand, const QStringList& args, bool bRestore)
{
    if (strCommand == "search" && args.isEmpty()) {
        QTimer::singleShot(0, this, [this, bRestore] {
            if (!m_pDevMgr->StartSearch(bRestore)) {
                m_err << "hoi-cli: the search could not be started." << Qt::endl;
                Finish(2);
            }
        });
        return true;
    }
    m_err << "hoi-cli: unknown command '" << (QStringList(strCommand) + args).join(' ') << "'." << Qt::endl;
    return false;
}

void CCliRunner::slotOnLog(QString strLog)
{
    m_out << strLog << Qt::endl;
}

void CCliRunner::slotOnSearchStop(int nDevFound, bool bRestoreSceneAfterSearch)
{
    Q_UNUSED(nDevFound)
    Q_UNUSED(bRestoreSceneAfterSearch)
    PrintRegistry();
    Finish(0);
}

void CCliRunner::PrintRegistry()
{
    const QString strFormat = "%1  %2  %3  %4  %5  %6  %7";
    m_out << strFormat.arg("ALIAS", -32)
                 .arg("TYPE", -4)
                 .arg("HOST NAME", -28)
                 .arg("IP ADDRESS", -15)
                 .arg("MAC ADDRESS", -17)
                 .arg("ONLINE", -6)
                 .arg("VERIFIED")
          << Qt::endl;
    for (int i = 0; i < m_pDevMgr->DevCount(); ++i) {
        const CHOIDev* pDev = m_pDevMgr->DevAt(i);
        m_out << strFormat.arg(pDev->GetName(), -32)
                     .arg(TypeText(pDev->GetType()), -4)
                     .arg(pDev->GetHostName(), -28)
                     .arg(pDev->GetIpAddr(), -15)
                     .arg(pDev->GetEthAddr(), -17)
                     .arg(YesNo(pDev->IsOnline()), -6)
                     .arg(YesNo(pDev->IsVerified()))
              << Qt::endl;
    }
}

void CCliRunner::Finish(int nExitCode)
{
    m_out.flush();
    QCoreApplication::exit(nExitCode);
}
