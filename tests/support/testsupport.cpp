#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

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

CWarningsOff::CWarningsOff(const QString& strRules) : m_bSet(!strRules.isEmpty())
{
    if (m_bSet)
        QLoggingCategory::setFilterRules(strRules);
}

CWarningsOff::~CWarningsOff()
{
    if (m_bSet)
        QLoggingCategory::setFilterRules(QString());
}

} // namespace HoiTest
