#include "hoistartup.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/logfolder.h"
#include "hoiprod/hoiglobal.h"

#include <QFile>

void CHoiStartup::KeepLogOnDisk()
{
    m_devMgr.Log().KeepOnDisk(CLogFolder::DefaultPath(), m_settings.LogTraffic());
}

// Logged from the event loop: the program's log has its listeners only once its window or its command
// runner is made, after the start-up.
void CHoiStartup::WarnOfReadableSecret()
{
    if (!m_settings.SecretReadableByOthers())
        return;
    const QString strWarning =
        QString("Warning: %1 holds the telnet password or the API token and every user of this machine can "
                "read it; make it readable by its owner and group only (chmod 640).")
            .arg(m_settings.FilePath());
    CHOIDevMgr* pDevMgr = &m_devMgr;
    QMetaObject::invokeMethod(
        pDevMgr, [pDevMgr, strWarning] { pDevMgr->EmitProgressLog(strWarning); }, Qt::QueuedConnection);
}

bool CHoiStartup::LoadCatalogue()
{
    if (!m_devMgr.LoadProducts())
        return false;
    m_devMgr.LoadHdcpList();
    return true;
}

CHoiStartup::E_Result CHoiStartup::Run()
{
    KeepLogOnDisk();
    WarnOfReadableSecret();
    if (!LoadCatalogue())
        return E_SR_NO_CATALOGUE;
    return m_devMgr.LoadProject(&m_strProjectError) ? E_SR_LOADED : E_SR_PROJECT_REFUSED;
}

CHoiStartup::E_Result CHoiStartup::RunReadOnly(const QString& strProject)
{
    KeepLogOnDisk();
    WarnOfReadableSecret();
    if (!LoadCatalogue())
        return E_SR_NO_CATALOGUE;
    QString strFile = strProject;
    if (strFile.isEmpty()) {
        QString strFolder;
        GetDataFolder(strFolder, false);
        strFile = strFolder + "project.hoi";
        if (!QFile::exists(strFile))
            return E_SR_LOADED;
    }
    QString strReason;
    if (m_devMgr.ImportDevInfoFile(strFile, &strReason))
        return E_SR_LOADED;
    m_strProjectError = strFile + " cannot be loaded: " + strReason;
    return E_SR_PROJECT_REFUSED;
}
