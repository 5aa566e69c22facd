#include "hoistartup.h"

#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"

#include <QFile>

bool CHoiStartup::LoadCatalogue()
{
    if (!m_devMgr.LoadProducts())
        return false;
    m_devMgr.LoadHdcpList();
    return true;
}

CHoiStartup::E_Result CHoiStartup::Run()
{
    if (!LoadCatalogue())
        return E_SR_NO_CATALOGUE;
    return m_devMgr.LoadProject(&m_strProjectError) ? E_SR_LOADED : E_SR_PROJECT_REFUSED;
}

CHoiStartup::E_Result CHoiStartup::RunReadOnly(const QString& strProject)
{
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
