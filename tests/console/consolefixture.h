#pragma once

#include "mgrfixture.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>

class CHOIScene;
class QWidget;

// The visible buttons, check boxes and labels below pWindow that got less room than their text and icon
// need, by object name.
QStringList ClippedWidgets(QWidget* pWindow);

// The one manager of the console (mgrfixture.h), with the catalogue beside the test program or one
// given as text. Devices join the registry the way an import adds them, without any network. Each
// fixture has a home folder of its own, so that no window finds the layout an earlier one left.
class CConsoleFixture : public CMgrFixture
{
public:
    explicit CConsoleFixture(const QByteArray& catalogue = QByteArray()) : CMgrFixture(catalogue) {}

    // A registered device of the product its host name names (a device of unknown type when none does).
    CHOIDev* AddDev(const QString& strHostName, const QString& strIp = QString(),
                    const QString& strAlias = QString(), const QString& strMac = QString());
    CHOIScene* AddScene(const QString& strName, int nRows = 1, int nCols = 1);

private:
    HoiTest::CTempHome m_home;
};
