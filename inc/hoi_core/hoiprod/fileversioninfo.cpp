/*
 * Reads the version resource of a Windows file and returns its named strings. Load keeps a copy of
 * the whole resource block together with its first translation, and GetString searches that copy
 * without touching the file again. On other platforms Load fails and the strings are empty.
 */
#include "fileversioninfo.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

CFileVersionInfo::~CFileVersionInfo()
{
    Release();
}

bool CFileVersionInfo::Load(const QString& strFile)
{
    // Dropped first, so a failed load leaves the object empty instead of holding the previous
    // file's data.
    Release();
#ifdef Q_OS_WIN
    const std::wstring strNative = QDir::toNativeSeparators(strFile).toStdWString();
    DWORD dwHandle = 0;
    const DWORD dwSize = GetFileVersionInfoSizeW(strNative.c_str(), &dwHandle);
    if (dwSize == 0)
        return false;
    QByteArray block(int(dwSize), '\0');
    if (!GetFileVersionInfoW(strNative.c_str(), 0, dwSize, block.data()))
        return false;
    struct LangCodePage
    {
        WORD wLanguage;
        WORD wCodePage;
    };
    LangCodePage* pTranslation = nullptr;
    UINT nLen = 0;
    if (!VerQueryValueW(block.constData(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<LPVOID*>(&pTranslation), &nLen) ||
        nLen < sizeof(LangCodePage))
        return false;
    // Stored only after every step has succeeded; pTranslation points into this data.
    m_block = block;
    // Language in the high half, code page in the low: 0x0409 and 0x04B0 give 0x040904B0.
    m_nTranslation = (uint(pTranslation->wLanguage) << 16) | pTranslation->wCodePage;
    return true;
#else
    Q_UNUSED(strFile)
    return false;
#endif
}

QString CFileVersionInfo::GetString(const QString& strName, uint nTranslation) const
{
    if (m_block.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    // 0 selects the translation found by Load.
    const uint nCode = nTranslation ? nTranslation : m_nTranslation;
    // The key needs eight hex digits, so the leading zero of 040904b0 has to be padded in.
    const QString strQuery = QString("\\StringFileInfo\\%1\\").arg(nCode, 8, 16, QChar('0')) + strName;
    LPVOID pValue = nullptr;
    UINT nLen = 0;
    if (!VerQueryValueW(m_block.constData(), strQuery.toStdWString().c_str(), &pValue, &nLen) || !pValue)
        return QString();
    return QString::fromWCharArray(static_cast<const wchar_t*>(pValue));
#else
    Q_UNUSED(strName)
    Q_UNUSED(nTranslation)
    return QString();
#endif
}

void CFileVersionInfo::Release()
{
    m_block.clear();
    m_nTranslation = 0;
}
