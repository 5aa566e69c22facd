#include "simfixture.h"

#include "testsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

namespace HoiTest {

bool CSandboxEnv::IsInside()
{
    return qEnvironmentVariable("HOI_SANDBOX") == QLatin1String("1");
}

QHostAddress CSandboxEnv::ConsoleAddress()
{
    return QHostAddress(qEnvironmentVariable("HOI_SANDBOX_CONSOLE_ADDR"));
}

QString CSandboxEnv::DevSim()
{
    return qEnvironmentVariable("HOI_DEVSIM");
}

QString CSandboxEnv::Config()
{
    return qEnvironmentVariable("HOI_DEVSIM_CONFIG");
}

QString CSandboxEnv::Journal()
{
    return qEnvironmentVariable("HOI_DEVSIM_JOURNAL");
}

QString CSandboxEnv::Control()
{
    return qEnvironmentVariable("HOI_DEVSIM_CONTROL");
}

bool WaitUntil(const std::function<bool()>& cond, int nTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Conditions that depend on a file (the journal) change without an event: look again every 20 ms.
    constexpr int kRecheckMs = 20;
    while (!cond()) {
        const qint64 nLeft = nTimeoutMs - clock.elapsed();
        if (nLeft <= 0)
            return false;
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(qMin<qint64>(nLeft, kRecheckMs)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QStringList Fields(const QList<QJsonObject>& entries, const QString& strField)
{
    QStringList values;
    for (const QJsonObject& entry : entries)
        values << entry.value(strField).toVariant().toString();
    return values;
}

CSimJournalReader::CSimJournalReader(QString strPath) : m_strPath(std::move(strPath)) {}

void CSimJournalReader::SetPath(const QString& strPath)
{
    m_strPath = strPath;
    m_nOffset = 0;
    m_partial.clear();
    m_entries.clear();
}

int CSimJournalReader::Refresh()
{
    QFile file(m_strPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_nOffset))
        return 0;
    const QByteArray data = file.readAll();
    m_nOffset += data.size();
    m_partial += data;
    int nCount = 0;
    int nEnd = 0;
    while ((nEnd = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(nEnd);
        m_partial.remove(0, nEnd + 1);
        m_entries.append(QJsonDocument::fromJson(line).object());
        ++nCount;
    }
    return nCount;
}

QList<QJsonObject> CSimJournalReader::Select(const QString& strHost, const QString& strKind)
{
    QList<QJsonObject> result;
    for (const QJsonObject& e : qAsConst(m_entries))
        if (e.value(QStringLiteral("host")).toString() == strHost &&
            (strKind.isEmpty() || e.value(QStringLiteral("kind")).toString() == strKind))
            result.append(e);
    return result;
}

QStringList CSimJournalReader::Fields(const QString& strHost, const QString& strKind, const QString& strField)
{
    Refresh();
    return HoiTest::Fields(Select(strHost, strKind), strField);
}

bool CSimJournalReader::WaitFor(const QString& strHost, const QString& strKind, int nTimeoutMs,
                                const std::function<bool(const QJsonObject&)>& pred)
{
    int nChecked = 0;
    return WaitUntil(
        [&] {
            Refresh();
            for (; nChecked < m_entries.size(); ++nChecked) {
                const QJsonObject& e = m_entries.at(nChecked);
                if (e.value(QStringLiteral("host")).toString() == strHost &&
                    (strKind.isEmpty() || e.value(QStringLiteral("kind")).toString() == strKind) &&
                    (!pred || pred(e)))
                    return true;
            }
            return false;
        },
        nTimeoutMs);
}

CSimProcess::~CSimProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        Stop();
}

bool CSimProcess::Start(const QString& strProgram, const QString& strConfig, const QStringList& extraArgs,
                        QString* pError)
{
    m_journal.SetPath(JournalPath());
    m_process.setProgram(strProgram);
    m_process.setArguments(QStringList{QStringLiteral("--config"), strConfig, QStringLiteral("--journal"),
                                       JournalPath(), QStringLiteral("--control"), ControlPath(),
                                       QStringLiteral("--ready")} +
                           extraArgs);
    m_process.start();
    const bool bReady = WaitUntil(
        [this] {
            return m_process.state() == QProcess::NotRunning ||
                   (m_process.canReadLine() && m_process.peek(64).startsWith("ready"));
        },
        kMediumMs);
    if (bReady && m_process.state() == QProcess::Running)
        return true;
    if (pError)
        *pError = QString::fromLocal8Bit(m_process.readAllStandardError());
    Stop();
    return false;
}

int CSimProcess::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    m_process.terminate();
    if (!WaitUntil([this] { return m_process.state() == QProcess::NotRunning; }, kMediumMs)) {
        m_process.kill();
        WaitUntil([this] { return m_process.state() == QProcess::NotRunning; }, kMediumMs);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

// The socket's own signals end each wait, so that a request costs its round trip and no more: tests
// that switch faults for every case make hundreds of them.
QJsonObject CSimProcess::Control(const QJsonObject& request)
{
    QLocalSocket socket;
    const auto waitFor = [&socket](const std::function<bool()>& cond, int nTimeoutMs) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(nTimeoutMs);
        while (!cond() && timer.isActive() && socket.state() != QLocalSocket::UnconnectedState)
            loop.exec();
        return cond();
    };
    socket.connectToServer(ControlPath());
    if (!waitFor([&socket] { return socket.state() == QLocalSocket::ConnectedState; }, kShortMs))
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), socket.errorString()}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!waitFor([&socket] { return socket.canReadLine(); }, kMediumMs))
        return QJsonObject{{QStringLiteral("ok"), false},
                           {QStringLiteral("error"), QStringLiteral("no reply")}};
    return QJsonDocument::fromJson(socket.readLine()).object();
}

} // namespace HoiTest
