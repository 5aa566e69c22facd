#include "apitokenfile.h"

#include "hoiprod/hoiglobal.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

namespace {
QString Tr(const char* szText)
{
    return QCoreApplication::translate("CApiTokenFile", szText);
}
} // namespace

// The mode is taken from the open file, so that the file checked is the file read.
bool CApiTokenFile::Read(const QString& strPath, QString& strToken, QString& strError)
{
    const QString strName = EscapeControlChars(strPath);
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = Tr("The token file %1 cannot be read: %2.").arg(strName, file.errorString());
        return false;
    }
    struct stat st = {};
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        strError = Tr("The token file %1 is not a regular file.").arg(strName);
        return false;
    }
    if (st.st_mode & S_IROTH) {
        strError = Tr("The token file %1 can be read by every user of this machine; make it readable by its "
                      "owner and group only (chmod 640).")
                       .arg(strName);
        return false;
    }
    const QByteArray content = file.read(kMaxFileBytes);
    const QString strLine = QString::fromUtf8(content.split('\n').constFirst()).trimmed();
    if (strLine.isEmpty()) {
        strError = Tr("The token file %1 holds no token on its first line.").arg(strName);
        return false;
    }
    strToken = strLine;
    return true;
}
