#pragma once

#include <QString>
#include <QTemporaryDir>

namespace HoiTest {

// Named time-outs for waiting on signals; tests never sleep.
constexpr int kShortMs = 2000;
constexpr int kMediumMs = 10000;
constexpr int kLongMs = 30000;

// A temporary folder that stands in for the user's home folder while it lives.
class CTempHome
{
public:
    CTempHome();
    ~CTempHome();
    CTempHome(const CTempHome&) = delete;
    CTempHome& operator=(const CTempHome&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    // Writes a file below the home folder (creating its folders) and returns its full path.
    QString WriteFile(const QString& strRelPath, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// Logging filter rules (QLoggingCategory::setFilterRules) for as long as it lives, for a test whose
// fault makes a category warn an unforeseeable number of times; empty rules change nothing.
class CWarningsOff
{
public:
    explicit CWarningsOff(const QString& strRules);
    ~CWarningsOff();
    CWarningsOff(const CWarningsOff&) = delete;
    CWarningsOff& operator=(const CWarningsOff&) = delete;

private:
    const bool m_bSet;
};

// Writes content to a new file in dir and returns its path.
QString WriteTempFile(const QTemporaryDir& dir, const QString& strName, const QByteArray& content);

} // namespace HoiTest
