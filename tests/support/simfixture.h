#pragma once

// Fixtures for tests that run against the device simulator inside scripts/sandbox. Free of hoi_core:
// library hoi_sim_support (Qt Core, Network and Test).

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace HoiTest {

// What scripts/sandbox exports to the command it runs.
struct CSandboxEnv
{
    static bool IsInside();               // HOI_SANDBOX is 1
    static QHostAddress ConsoleAddress(); // HOI_SANDBOX_CONSOLE_ADDR
    static QString DevSim();              // HOI_DEVSIM: the hoi-devsim program
    static QString Config();              // HOI_DEVSIM_CONFIG: the installation file given to the sandbox
    static QString Journal();             // HOI_DEVSIM_JOURNAL: set when the sandbox started the simulator
    static QString Control();             // HOI_DEVSIM_CONTROL: likewise
};

// Runs an event loop until cond() holds or nTimeoutMs have passed; returns cond(). Every event of the
// program (socket data, timers) is handled meanwhile, so cond() sees what they changed.
bool WaitUntil(const std::function<bool()>& cond, int nTimeoutMs);

// One field of every entry, as text (numbers in decimal), in order.
QStringList Fields(const QList<QJsonObject>& entries, const QString& strField);

// Follows a journal file while the simulator writes it. Entries are kept in file order.
class CSimJournalReader
{
public:
    explicit CSimJournalReader(QString strPath = QString());
    void SetPath(const QString& strPath);

    // Reads the lines added since the last call; returns how many.
    int Refresh();
    const QList<QJsonObject>& Entries() const { return m_entries; }
    // Entries of one device (empty host: entries of no device) and kind (empty: every kind), after Refresh().
    QList<QJsonObject> Select(const QString& strHost, const QString& strKind);
    // One field of the entries of one device and kind, after Refresh().
    QStringList Fields(const QString& strHost, const QString& strKind, const QString& strField);
    // Waits until an entry of host and kind satisfies pred (any entry when pred is empty).
    bool WaitFor(const QString& strHost, const QString& strKind, int nTimeoutMs,
                 const std::function<bool(const QJsonObject&)>& pred = {});

private:
    QString m_strPath;
    qint64 m_nOffset = 0;
    QByteArray m_partial;
    QList<QJsonObject> m_entries;
};

// One hoi-devsim process with its journal and control socket in a temporary folder.
class CSimProcess
{
public:
    CSimProcess() = default;
    CSimProcess(const CSimProcess&) = delete;
    CSimProcess& operator=(const CSimProcess&) = delete;
    ~CSimProcess();

    // Starts the simulator on an installation file and waits until it serves. On failure pError gets
    // the simulator's error output.
    bool Start(const QString& strProgram, const QString& strConfig, const QStringList& extraArgs = {},
               QString* pError = nullptr);
    // Ends it with SIGTERM and waits for the exit; returns its exit code (-1 if it had to be killed).
    int Stop();

    QString JournalPath() const { return m_dir.filePath(QStringLiteral("journal.jsonl")); }
    QString ControlPath() const { return m_dir.filePath(QStringLiteral("control.sock")); }
    CSimJournalReader& Journal() { return m_journal; }
    // One request on the control socket; the reply, or {"ok":false,"error":...} when none came.
    QJsonObject Control(const QJsonObject& request);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    CSimJournalReader m_journal;
};

} // namespace HoiTest
