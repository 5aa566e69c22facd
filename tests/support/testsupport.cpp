#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace HoiTest {

CTempHome::CTempHome() : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

CTempHome::~CTempHome()
{
    qputenv("HOME", m_oldHome);
}

QString CTempHome::WriteFile(const QString& strRelPath, const QByteArray& content) const
{
    const QString strPath = m_dir.filePath(strRelPath);
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return strPath;
}

QString WriteTempFile(const QTemporaryDir& dir, const QString& strName, const QByteArray& content)
{
    const QString strPath = dir.filePath(strName);
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return strPath;
}

} // namespace HoiTest
