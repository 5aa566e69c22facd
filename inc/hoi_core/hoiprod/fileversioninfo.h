#pragma once

#include <QByteArray>
#include <QString>

// A copy of a file's version block (the Windows version resource) and its first translation code.
// On platforms without version resources Load() always fails and nothing is kept.
class CFileVersionInfo
{
public:
    CFileVersionInfo() = default;
    ~CFileVersionInfo();
    CFileVersionInfo(const CFileVersionInfo&) = delete;
    CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

    bool Load(const QString& strFile);
    // nTranslation 0 means the stored translation (language in the high 16 bits, code page in the low).
    QString GetString(const QString& strName, uint nTranslation = 0) const;
    void Release();

private:
    QByteArray m_block;
    uint m_nTranslation = 0;
};
