#pragma once

#include "hoidev/hoidev.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>

class CHOIDevMgr;
class CHOIScene;
class CXmlPathReader;
class QIODevice;
class QXmlStreamAttributes;
class QXmlStreamWriter;

// Writes the whole configuration of a manager (registry, scenes, schedules) as a project file.
class CProjectWriter
{
public:
    explicit CProjectWriter(CHOIDevMgr& devMgr) : m_devMgr(devMgr) {}

    // The old file is replaced only once the new one is complete, so a failed write (full disk, missing
    // folder, crash) leaves it as it was; false then.
    bool Write(const QString& strPath);
    // The file's content; the same configuration always gives the same bytes.
    QByteArray Document() const;

private:
    void WriteDevice(QXmlStreamWriter& writer, CHOIDev& dev) const;
    static void WriteScene(QXmlStreamWriter& writer, const CHOIScene& scene);
    void WriteSchedules(QXmlStreamWriter& writer) const;

    CHOIDevMgr& m_devMgr;
};

// Adds the content of a project file to a manager's configuration. Items that cannot be resolved are
// skipped one by one. A file that is not well-formed XML from start to end is refused as a whole: one
// stray character would otherwise silently drop everything after it, and the next save would make
// that loss permanent. Never contacts a device.
class CProjectReader
{
public:
    explicit CProjectReader(CHOIDevMgr& devMgr) : m_devMgr(devMgr) {}

    // Whether the file opens, has the project root and is well-formed to its end (without a document
    // type declaration); reads nothing into the configuration. When not, the reason (with line and
    // column where the file has them) goes to pStrError.
    static bool CanRead(const QString& strPath, QString* pStrError = nullptr);
    // False, with nothing changed and the reason in pStrError, when the file fails CanRead.
    bool Read(const QString& strPath, QString* pStrError = nullptr);

private:
    static bool Check(QIODevice& device, QString* pStrError);
    // The registered device of that host name; a registry search would cost time in proportion to its
    // size for every cell of every scene.
    CHOIDev* FindDev(const QString& strHostName) const;
    void ReadElement(const QString& strPath, const QXmlStreamAttributes& attrs);
    CHOIDev* ReadDevice(const QXmlStreamAttributes& attrs);
    static CHOIDev::T_Record ReadRecord(const QXmlStreamAttributes& attrs, CHOIDev::CommType eCommType);
    void ReadParam(const QXmlStreamAttributes& attrs);
    CHOIScene* ReadScene(const QXmlStreamAttributes& attrs);
    void ReadCell(const QXmlStreamAttributes& attrs);
    void ReadVideoWall(const QXmlStreamAttributes& attrs);
    void ReadDevSetup(const QXmlStreamAttributes& attrs);
    void ReadSchedule(const QXmlStreamAttributes& attrs);

    CHOIDevMgr& m_devMgr;
    CHOIDev* m_pCurDev = nullptr;
    CHOIScene* m_pCurScene = nullptr;
    QHash<QString, CHOIDev*> m_hashDevs;
};

// The manager's project file: the start-up load and the save at exit, export and import, and the path of
// the last import. Export and save replace the file only once the new one is complete; a save that
// changes the project file keeps the one it replaces as a backup (CProjectBackups). An import adds to
// the configuration; callers that clear it first ask CanImport before, so that a file that cannot be read
// costs nothing. A file with an XML error anywhere is refused as a whole, with the reason (line and
// column) in pStrError.
class CProjectStore
{
    Q_DECLARE_TR_FUNCTIONS(CProjectStore)

public:
    explicit CProjectStore(CHOIDevMgr& devMgr) : m_devMgr(devMgr) {}

    // Start-up load of the project file. One that exists but cannot be loaded is moved aside, so that
    // the save at exit cannot replace it; if even that fails, Save writes nothing for the rest of the
    // run. False then, with a message for the user (what was wrong, where the file is now) in pStrError.
    bool Load(QString* pStrError = nullptr);
    bool Save();
    // Keeps the present configuration as a backup (none when it is empty or the newest backup holds it),
    // before an import replaces it; false, with a log line, when it cannot be written.
    bool KeepBackup();
    bool Export(const QString& strPath);
    static bool CanImport(const QString& strPath, QString* pStrError = nullptr)
    {
        return CProjectReader::CanRead(strPath, pStrError);
    }
    bool Import(const QString& strPath, QString* pStrError = nullptr);
    const QString& LastImportPath() const { return m_strLastImportPath; }

private:
    bool KeepBackup(const QByteArray& content);
    QString UnloadableMessage(const QString& strProject, const QString& strReason);

    CHOIDevMgr& m_devMgr;
    QString m_strLastImportPath;
    // The project file could be neither loaded nor moved aside: it must not be overwritten.
    bool m_bKeepProjectFile = false;
};
