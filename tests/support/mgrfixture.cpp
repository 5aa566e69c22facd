#include "mgrfixture.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QEvent>

const QByteArray CMgrFixture::kTestCatalogue =
    "<hoiprod>"
    "<product id=\"TA\" name=\"TA\" type=\"tx\" video_wall=\"RA|RB|RN\" vw_multi_tx=\"true\"/>"
    "<product id=\"TB\" name=\"TB\" type=\"tx\" video_wall=\"RA\"/>"
    "<product id=\"TN\" name=\"TN\" type=\"tx\"/>"
    "<product id=\"RA\" name=\"RA\" type=\"rx\" tx=\"TA|TB|TN\" video_wall=\"TA|TB\" rx_monitor=\"true\""
    " vw_multi_tx=\"true\" ir_enable=\"true\" cec_enable=\"true\"/>"
    "<product id=\"RB\" name=\"RB\" type=\"rx\" tx=\"TA|TB\" video_wall=\"TA\" osd_enable=\"false\""
    " vw_advance=\"true\" cec_enable=\"true\"/>"
    "<product id=\"RN\" name=\"RN\" type=\"rx\" tx=\"TA\" rs232_enable=\"true\"/>"
    "<product id=\"RM\" name=\"RM\" type=\"rx\" tx=\"TA\" rx_monitor=\"true\" video_wall=\"TB\"/>"
    "</hoiprod>";

CMgrFixture::CMgrFixture(const QByteArray& catalogue) : m_pMgr(std::make_unique<CHOIDevMgr>())
{
    g_pDevMgr = m_pMgr.get();
    m_bValid =
        m_dir.isValid() && (catalogue.isEmpty() ? m_pMgr->LoadProducts()
                                                : m_pMgr->LoadProducts(WriteFile("config.xml", catalogue)));
}

CMgrFixture::~CMgrFixture()
{
    // Devices removed from the registry are deleted through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pMgr.reset();
    g_pDevMgr = nullptr;
}

void CMgrFixture::SetTimeoutsMs(int nConnectRetryMs, int nReplyTimeoutMs)
{
    Options().nConnectRetryMs = nConnectRetryMs;
    Options().nReplyTimeoutMs = nReplyTimeoutMs;
}

QString CMgrFixture::WriteFile(const QString& strName, const QByteArray& content) const
{
    return HoiTest::WriteTempFile(m_dir, strName, content);
}
