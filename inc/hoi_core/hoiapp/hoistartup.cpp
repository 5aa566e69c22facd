#include "hoistartup.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/logfolder.h"
#include "hoiprod/hoiglobal.h"

#include <QFile>
#include <QFileInfo>

void CHoiStartup::KeepLogOnDisk()
{
    m_devMgr.Log().KeepOnDisk(CLogFolder::DefaultPath(), m_settings.LogTraffic());
}

// Logged from the event loop: the program's log has its listeners only once its window or its command
// runner is made, after the start-up.
void CHoiStartup::LogLater(const QString& strLine)
{
    CHOIDevMgr* pDevMgr = &m_devMgr;
    QMetaObject::invokeMethod(
        pDevMgr, [pDevMgr, strLine] { pDevMgr->EmitProgressLog(strLine); }, Qt::QueuedConnection);
}

// The installed settings are readable by the group hoi-console only, as they hold the devices' password.
// The file is named as it is, not by the link beside the program.
void CHoiStartup::WarnOfSettingsAccess()
{
    if (m_settings.IsUnreadable()) {
        LogLater(
            QString("Warning: %1 cannot be read (%2), so none of its settings apply; to use them, ask the "
                    "administrator to add you to the group hoi-console, then log in again.")
                .arg(QFileInfo(m_settings.FilePath()).canonicalFilePath(), m_settings.ReadError()));
        return;
    }
    if (m_settings.SecretReadableByOthers())
        LogLater(QString("Warning: %1 holds the telnet password or the API token and every user of this "
                         "machine can read it; make it readable by its owner and group only (chmod 640).")
                     .arg(m_settings.FilePath()));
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
    WarnOfSettingsAccess();
    if (!LoadCatalogue())
        return E_SR_NO_CATALOGUE;
    return m_devMgr.LoadProject(&m_strProjectError) ? E_SR_LOADED : E_SR_PROJECT_REFUSED;
}

CHoiStartup::E_Result CHoiStartup::RunReadOnly(const QString& strProject)
{
    KeepLogOnDisk();
    WarnOfSettingsAccess();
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
