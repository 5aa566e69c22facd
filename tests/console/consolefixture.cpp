#include "consolefixture.h"

#include "hoidev/hoiscene.h"

#include <QAbstractButton>
#include <QLabel>

QStringList ClippedWidgets(QWidget* pWindow)
{
    QStringList listClipped;
    QList<QWidget*> listWidgets;
    for (QAbstractButton* pButton : pWindow->findChildren<QAbstractButton*>())
        listWidgets << pButton;
    for (QLabel* pLabel : pWindow->findChildren<QLabel*>())
        listWidgets << pLabel;
    for (const QWidget* pWidget : qAsConst(listWidgets)) {
        const QSize need = pWidget->minimumSizeHint();
        if (pWidget->isVisible() && (pWidget->width() < need.width() || pWidget->height() < need.height()))
            listClipped << pWidget->objectName();
    }
    return listClipped;
}

CHOIDev* CConsoleFixture::AddDev(const QString& strHostName, const QString& strIp, const QString& strAlias,
                                 const QString& strMac)
{
    CHOIDev* pDev = MakeDev(strHostName);
    pDev->SetIpAddr(strIp);
    pDev->SetEthAddr(strMac);
    pDev->SetAlias(strAlias);
    Mgr().AddImportedDevice(pDev);
    return pDev;
}

CHOIScene* CConsoleFixture::AddScene(const QString& strName, int nRows, int nCols)
{
    CHOIScene* pScene = Mgr().AddScene(strName);
    if (pScene)
        pScene->SetSize(nRows, nCols);
    return pScene;
}
