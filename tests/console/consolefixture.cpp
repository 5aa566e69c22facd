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

CConsoleFixture::CConsoleFixture(const QByteArray& catalogue)
{
    g_pDevMgr = &m_mgr;
    m_bValid =
        catalogue.isEmpty() ? m_mgr.LoadProducts() : m_mgr.LoadProducts(WriteFile("config.xml", catalogue));
}

CConsoleFixture::~CConsoleFixture()
{
    g_pDevMgr = nullptr;
}

CHOIDev* CConsoleFixture::AddDev(const QString& strHostName, const QString& strIp, const QString& strAlias,
                                 const QString& strMac)
{
    CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
    const T_ProdIdInfo* pInfo = m_mgr.FindProductByHostName(strHostName, &eType);
    auto* pDev = new CHOIDev(&m_mgr, eType, pInfo ? pInfo->param_prefix : QString(), pInfo && pInfo->old_api,
                             CHOIDev::E_CT_TELNET);
    pDev->SetHostName(strHostName, true);
    pDev->SetIpAddr(strIp);
    pDev->SetEthAddr(strMac);
    pDev->SetAlias(strAlias);
    m_mgr.AddImportedDevice(pDev);
    return pDev;
}

CHOIScene* CConsoleFixture::AddScene(const QString& strName, int nRows, int nCols)
{
    CHOIScene* pScene = m_mgr.AddScene(strName);
    if (pScene)
        pScene->SetSize(nRows, nCols);
    return pScene;
}

QString CConsoleFixture::WriteFile(const QString& strName, const QByteArray& content) const
{
    return HoiTest::WriteTempFile(m_dir, strName, content);
}
