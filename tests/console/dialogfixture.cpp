#include "dialogfixture.h"

#include "hoidev/hoidev.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace HoiTest;

namespace {
// Short enough that a dialog's failure shows within a test, long enough for a busy machine.
constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 2000;
} // namespace

QString SimHost(const QString& strHostName)
{
    return strHostName.section(':', 0, 0);
}

CDialogFixture::CDialogFixture()
{
    QFile config(CSandboxEnv::Config());
    if (!config.open(QIODevice::ReadOnly)) {
        m_strError = "no installation file: " + config.fileName();
        return;
    }
    const QJsonArray devices = QJsonDocument::fromJson(config.readAll()).object().value("devices").toArray();
    for (const QJsonValue& device : devices) {
        const QJsonObject object = device.toObject();
        m_mapAddresses.insert(object.value("host_name").toString(), object.value("address").toString());
    }
    if (!m_sim.Start(CSandboxEnv::DevSim(), config.fileName(), {}, &m_strError))
        return;
    m_pConsole = std::make_unique<CConsoleFixture>();
    m_pConsole->SetTimeoutsMs(kRetryMs, kReplyTimeoutMs);
    if (!m_pConsole->IsValid())
        m_strError = "no catalogue";
}

CDialogFixture::~CDialogFixture()
{
    // The devices go before the simulator, so that no connection outlives it.
    m_pConsole.reset();
    m_sim.Stop();
}

CHOIDev* CDialogFixture::AddDev(const QString& strHostName)
{
    return m_pConsole->AddDev(strHostName, m_mapAddresses.value(SimHost(strHostName)));
}

bool CDialogFixture::ReadBack(CHOIDev* pDev)
{
    QSignalSpy completions(pDev, &CHOIDev::OnCmdCompleted);
    return pDev->UpdateFromDev() && completions.wait(kLongMs) &&
           completions.first().last().value<E_CommResult>() == E_CR_SUCCEED;
}

bool CDialogFixture::SetFaults(const QString& strHost, const QJsonObject& faults)
{
    return m_sim.Control({{"cmd", "faults"}, {"host", strHost}, {"set", faults}}).value("ok").toBool();
}

void CDialogFixture::Mark()
{
    m_sim.Journal().Refresh();
    m_nMark = m_sim.Journal().Entries().size();
}

QList<QJsonObject> CDialogFixture::Received(const QString& strHost, const QString& strKind)
{
    m_sim.Journal().Refresh();
    QList<QJsonObject> result;
    for (const QJsonObject& entry : m_sim.Journal().Entries().mid(m_nMark)) {
        if (entry.value("host").toString() == strHost && entry.value("kind").toString() == strKind)
            result.append(entry);
    }
    return result;
}

QStringList CDialogFixture::Received(const QString& strHost, const QString& strKind, const QString& strField)
{
    return Fields(Received(strHost, strKind), strField);
}
