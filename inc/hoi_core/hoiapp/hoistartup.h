#pragma once

#include "hoiprod/appsettings.h"

#include <QString>

class CHOIDevMgr;

// The start-up sequence of the programs that work on the user's configuration (the console and hoi-cli):
// the operation log kept in the data folder's log files, a warning when the settings cannot be read or
// their secrets are open to every local user, the product catalogue, the HDCP list, then the project
// file. Without a catalogue nothing else is read.
class CHoiStartup
{
public:
    enum E_Result
    {
        E_SR_LOADED = 0,          // all is read (a project file only if there is one)
        E_SR_NO_CATALOGUE = 1,    // the catalogue cannot be read: the program cannot work
        E_SR_PROJECT_REFUSED = 2, // the project file cannot be loaded; ProjectError() says why
    };

    // The settings are the program's app.ini unless a test gives others.
    explicit CHoiStartup(CHOIDevMgr& devMgr, const CAppSettings& settings = CAppSettings::Shared())
        : m_devMgr(devMgr), m_settings(settings)
    {
    }

    // The console's start: the user's project file, moved aside when it cannot be loaded
    // (CHOIDevMgr::LoadProject).
    E_Result Run();
    // hoi-cli's start: the project file strProject, or when that is empty the user's project file if
    // there is one. Nothing is written: an older project is not taken over, and a file that cannot be
    // loaded stays as it is.
    E_Result RunReadOnly(const QString& strProject);

    // Why the project file was refused, for the user (it may hold control characters of the file).
    const QString& ProjectError() const { return m_strProjectError; }

private:
    void KeepLogOnDisk();
    void WarnOfSettingsAccess();
    void LogLater(const QString& strLine);
    bool LoadCatalogue();

    CHOIDevMgr& m_devMgr;
    const CAppSettings m_settings;
    QString m_strProjectError;
};
