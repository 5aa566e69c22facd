#include "fuzzenv.h"

#include "hoidev/hoidevmgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdlib>

namespace HoiFuzz {

namespace {
int g_nArgc = 1;
char g_szName[] = "hoi-fuzz";
char* g_argv[] = {g_szName, nullptr};

// In memory where the system has a memory file system: saving a project syncs the file to the disk,
// which would cost more than the rest of a run.
QTemporaryDir& TempDir()
{
    static QTemporaryDir dir(QFileInfo("/dev/shm").isWritable() ? "/dev/shm/hoi-fuzz-XXXXXX"
                                                                : QDir::tempPath() + "/hoi-fuzz-XXXXXX");
    return dir;
}

// A fatal message still ends the run (Qt aborts after the handler), so the fuzzer sees it as a crash.
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

void Init()
{
    qInstallMessageHandler(Silent);
    QLoggingCategory::setFilterRules("*.debug=false");
    static QCoreApplication app(g_nArgc, g_argv);
    if (!TempDir().isValid())
        std::abort();
}

QString WriteFile(const QString& strName, const QByteArray& content)
{
    const QString strPath = TempDir().filePath(strName);
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        std::abort();
    return strPath;
}

QString DataFile(const QString& strName)
{
    return QStringLiteral(HOI_DATA_DIR "/") + strName;
}

void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
QByteArray SavedFile(CHOIDevMgr& mgr)
{
    const QString strPath = WriteFile("saved.hoi", QByteArray());
    QFile file(strPath);
    if (!mgr.ExportDevInfoFile(strPath) || !file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// The file a manager with the catalogue saves after loading the project; empty when it refuses it.
QByteArray SavedAfterLoading(const QByteArray& project)
{
    CHOIDevMgr mgr;
    if (!mgr.LoadProducts(DataFile("config.xml")))
        std::abort();
    const QByteArray saved =
        mgr.ImportDevInfoFile(WriteFile("loaded.hoi", project)) ? SavedFile(mgr) : QByteArray();
    mgr.ClearAll();
    RunDeferredDeletes();
    return saved;
}
} // namespace

void CheckSaveLoads(CHOIDevMgr& mgr)
{
    const QByteArray second = SavedAfterLoading(SavedFile(mgr));
    if (second.isEmpty() || SavedAfterLoading(second) != second)
        std::abort();
}

} // namespace HoiFuzz
