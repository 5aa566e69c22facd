#pragma once

#include "hoidev/hoidevmgr.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class CHOIScene;
class QWidget;

// The visible buttons, check boxes and labels below pWindow that got less room than their text and icon
// need, by object name.
QStringList ClippedWidgets(QWidget* pWindow);

// The one manager of the console, published as g_pDevMgr while the fixture lives, with the catalogue
// beside the test program or one given as text. Devices join the registry the way an import adds them,
// without any network.
class CConsoleFixture
{
public:
    explicit CConsoleFixture(const QByteArray& catalogue = QByteArray());
    ~CConsoleFixture();
    CConsoleFixture(const CConsoleFixture&) = delete;
    CConsoleFixture& operator=(const CConsoleFixture&) = delete;

    bool IsValid() const { return m_bValid; }
    CHOIDevMgr& Mgr() { return m_mgr; }
    // A registered device of the product its host name names (a device of unknown type when none does).
    CHOIDev* AddDev(const QString& strHostName, const QString& strIp = QString(),
                    const QString& strAlias = QString(), const QString& strMac = QString());
    CHOIScene* AddScene(const QString& strName, int nRows = 1, int nCols = 1);
    // A file in the fixture's temporary folder.
    QString WriteFile(const QString& strName, const QByteArray& content) const;
    QString FilePath(const QString& strName) const { return m_dir.filePath(strName); }

private:
    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    bool m_bValid = false;
};
