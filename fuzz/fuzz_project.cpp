// Project files as any file may hold them: imported into a manager with the real catalogue, then saved
// and imported again. What the program saves it must be able to load, and a second save must write the
// same file as the first. The same file imported twice into one manager (an import adds to the
// configuration) must give a project that loads as well.
#include "fuzzenv.h"

#include "hoidev/hoidevmgr.h"

#include <QFile>

#include <cstdlib>

namespace {
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// The file the manager saves after importing strPath; empty when the import refuses it.
QByteArray ImportAndSave(const QString& strPath, const QString& strSaved)
{
    CHOIDevMgr mgr;
    if (!mgr.LoadProducts(HoiFuzz::DataFile("config.xml")))
        std::abort();
    QByteArray saved;
    if (mgr.ImportDevInfoFile(strPath)) {
        if (!mgr.ExportDevInfoFile(strSaved))
            std::abort();
        saved = ReadAll(strSaved);
    }
    mgr.ClearAll();
    HoiFuzz::RunDeferredDeletes();
    return saved;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const QString strInput =
        HoiFuzz::WriteFile("input.hoi", QByteArray(reinterpret_cast<const char*>(pData), int(nSize)));
    const QString strFirst = HoiFuzz::WriteFile("first.hoi", QByteArray());
    const QByteArray first = ImportAndSave(strInput, strFirst);
    if (first.isEmpty())
        return 0;
    if (ImportAndSave(strFirst, HoiFuzz::WriteFile("second.hoi", QByteArray())) != first)
        std::abort();
    CHOIDevMgr mgr;
    if (!mgr.LoadProducts(HoiFuzz::DataFile("config.xml")) || !mgr.ImportDevInfoFile(strInput) ||
        !mgr.ImportDevInfoFile(strInput))
        std::abort();
    HoiFuzz::CheckSaveLoads(mgr);
    mgr.ClearAll();
    HoiFuzz::RunDeferredDeletes();
    return 0;
}
