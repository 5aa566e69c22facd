#include "testrunner.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {
// Options that choose loggers or only list what there is; with them the run is left as asked.
const QStringList kOwnOutputOptions = {"-o",   "-txt",      "-xml", "-lightxml",  "-junitxml", "-xunitxml",
                                       "-csv", "-teamcity", "-tap", "-functions", "-datatags", "-help"};
// Notes of the offscreen platform on window features it does not have, which every widget test meets.
const char* const kPlatformNote = "This plugin does not support ";

// The warning and critical lines of a text log that no test announced.
QStringList UnexpectedWarnings(const QString& strLog)
{
    QFile file(strLog);
    QStringList listLines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QString("the test log %1 could not be read").arg(strLog)};
    while (!file.atEnd()) {
        const QString strLine = QString::fromUtf8(file.readLine()).trimmed();
        if ((strLine.startsWith("QWARN") || strLine.startsWith("QCRITICAL")) &&
            !strLine.contains(kPlatformNote))
            listLines << strLine;
    }
    return listLines;
}
} // namespace

namespace HoiTest {

int RunTests(QObject* pTest, int argc, char* argv[])
{
    QStringList listArgs;
    for (int i = 0; i < argc; ++i)
        listArgs << QString::fromLocal8Bit(argv[i]);
    if (std::any_of(listArgs.cbegin() + 1, listArgs.cend(),
                    [](const QString& strArg) { return kOwnOutputOptions.contains(strArg); }))
        return QTest::qExec(pTest, listArgs);
    QTemporaryDir dir;
    const QString strLog = dir.filePath("test.log");
    listArgs << "-o"
             << "-,txt"
             << "-o" << strLog + ",txt";
    const int nResult = QTest::qExec(pTest, listArgs);
    const QStringList listUnexpected = UnexpectedWarnings(strLog);
    for (const QString& strLine : listUnexpected)
        std::fprintf(stderr, "FAIL!  : unexpected message, announce it with QTest::ignoreMessage: %s\n",
                     qPrintable(strLine));
    return nResult != 0 || listUnexpected.isEmpty() ? nResult : 1;
}

} // namespace HoiTest
