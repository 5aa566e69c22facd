// File locations, the settings file and the small shared helpers every part of the program relies on.
#include "hoiapp/hoistartup.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/appsettings.h"
#include "hoiprod/hoiglobal.h"
#include "testmain.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void parseBool_data();
    void parseBool();
    void nameRegExp_data();
    void nameRegExp();
    void textOfBytes_data();
    void textOfBytes();
    void dataFolder();
    void descriptorTableReserved();
    void oldProjectCopiedOnce();
    void appendVersion_data();
    void appendVersion();
    void telnetLoginSettings();
    void readableSecretWarned_data();
    void readableSecretWarned();
    void settingsLinkToNothingIsNoFault();
    void startProjectsPerProduct();
    void existingProjectIsLoaded();
    void unreadableProjectIsSetAside();
    void projectThatCannotBeSetAsideIsNeverOverwritten();
};

void TestStartup::parseBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "true" << false << true;
    QTest::newRow("TRUE") << "TRUE" << false << true;
    QTest::newRow("Yes") << "Yes" << false << true;
    QTest::newRow("Y") << "Y" << false << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("No") << "No" << true << false;
    QTest::newRow("n") << "n" << true << false;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("leading space keeps default") << " true" << false << false;
    QTest::newRow("01 keeps default") << "01" << false << false;
    QTest::newRow("on keeps default") << "on" << true << true;
    QTest::newRow("empty keeps default") << "" << true << true;
}

void TestStartup::parseBool()
{
    QFETCH(QString, text);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(ParseBool(text, defaultValue), expected);
}

void TestStartup::textOfBytes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("/ # ") << "/ # ";
    QTest::newRow("utf-8 kept") << QByteArray("B\xc3\xbchne \xe2\x82\xac") << QString("Bühne \u20ac");
    QTest::newRow("telnet negotiation")
        << QByteArray("\xff\xfb\x01\xff\xfd\x18login: ") << QString("\\xff\\xfb\x01\\xff\\xfd\x18login: ");
    QTest::newRow("cut sequence") << QByteArray("ab\xe2\x82") << "ab\\xe2\\x82";
    QTest::newRow("overlong form") << QByteArray("\xc0\xafx") << "\\xc0\\xafx";
    QTest::newRow("replacement character itself")
        << QByteArray("\xef\xbf\xbd\xff") << QString(QChar::ReplacementCharacter) + "\\xff";
}

// Control characters are left to EscapeControlChars, which every log line passes.
void TestStartup::textOfBytes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QCOMPARE(TextOfBytes(data), expected);
}

void TestStartup::nameRegExp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("one char") << "a" << false;
    QTest::newRow("two chars") << "ab" << true;
    QTest::newRow("80 chars") << QString(80, 'x') << true;
    QTest::newRow("81 chars") << QString(81, 'x') << false;
    QTest::newRow("letters digits spaces hyphens") << "Hall 2 - left-wall" << true;
    QTest::newRow("parenthesis") << "Hall (2)" << false;
    QTest::newRow("slash") << "Hall/2" << false;
    QTest::newRow("backslash") << "Hall\\2" << false;
    QTest::newRow("colon") << "Hall:2" << false;
    QTest::newRow("star") << "Hall*" << false;
    QTest::newRow("question") << "Hall?" << false;
    QTest::newRow("quote") << "Hall\"2" << false;
    QTest::newRow("angle") << "<Hall>" << false;
    QTest::newRow("bar") << "Hall|2" << false;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Saal Süd") << true;
}

void TestStartup::nameRegExp()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(GetNameRegExp().exactMatch(name), valid);
}

void TestStartup::dataFolder()
{
    HoiTest::CTempHome home;
    QString strPath;
    QVERIFY(GetDataFolder(strPath, false));
    QCOMPARE(strPath, home.Path() + "/DUDUdidaVU/");
    QVERIFY(!QDir(strPath).exists());
    QVERIFY(GetDataFolder(strPath, true));
    QVERIFY(QDir(strPath).exists());
    QCOMPARE(GetOldProjectFilePath(), home.Path() + "/RIROzezoDA/project.hoi");
}

// The table is grown at start-up, so that the sockets of a connect burst never wait for it to grow; a
// descriptor the program inherited at the top of the range stays open and unchanged.
void TestStartup::descriptorTableReserved()
{
    const auto fnTableSize = [] {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpressionMatch match =
            QRegularExpression("^FDSize:\\s*(\\d+)$", QRegularExpression::MultilineOption)
                .match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const int nTop = qMin(OpenFileLimit(), kReservedDescriptors) - 1;
    QVERIFY(fnTableSize() <= nTop);
    const int nFilesBefore = QDir("/proc/self/fd").count();
    PrepareOpenFiles();
    QVERIFY(fnTableSize() > nTop);
    QCOMPARE(QDir("/proc/self/fd").count(), nFilesBefore);

    QTemporaryFile inherited;
    QVERIFY(inherited.open());
    const int nInherited = ::fcntl(inherited.handle(), F_DUPFD_CLOEXEC, nTop);
    QCOMPARE(nInherited, nTop);
    PrepareOpenFiles();
    struct stat original = {};
    struct stat kept = {};
    QCOMPARE(::fstat(inherited.handle(), &original), 0);
    QCOMPARE(::fstat(nInherited, &kept), 0);
    QCOMPARE(kept.st_ino, original.st_ino);
    ::close(nInherited);
}

void TestStartup::oldProjectCopiedOnce()
{
    HoiTest::CTempHome home;
    const QByteArray oldContent = "<hoi ver=\"1.0\"/>\n";
    const QString strOld = home.WriteFile("RIROzezoDA/project.hoi", oldContent);
    QVERIFY(!strOld.isEmpty());

    const QString strNew = GetProjectFilePath();
    QCOMPARE(strNew, home.Path() + "/DUDUdidaVU/project.hoi");
    QFile newFile(strNew);
    QVERIFY(newFile.open(QIODevice::ReadOnly));
    QCOMPARE(newFile.readAll(), oldContent);
    newFile.close();

    // Once the new file exists the older one is never read again, and it is left untouched.
    home.WriteFile("DUDUdidaVU/project.hoi", "changed");
    home.WriteFile("RIROzezoDA/project.hoi", "older changed");
    QCOMPARE(GetProjectFilePath(), strNew);
    QVERIFY(newFile.open(QIODevice::ReadOnly));
    QCOMPARE(newFile.readAll(), QByteArray("changed"));
    QFile oldFile(strOld);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    QCOMPARE(oldFile.readAll(), QByteArray("older changed"));
}

void TestStartup::appendVersion_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("expected");
    QTest::newRow("missing key") << QByteArray("other=1\n") << true;
    QTest::newRow("false") << QByteArray("appendver=false\n") << false;
    QTest::newRow("FALSE") << QByteArray("appendver=FALSE\n") << false;
    QTest::newRow("0") << QByteArray("appendver=0\n") << false;
    QTest::newRow("empty") << QByteArray("appendver=\n") << false;
    // The framework's rule, not ParseBool: "no" is not false here.
    QTest::newRow("no") << QByteArray("appendver=no\n") << true;
    QTest::newRow("true") << QByteArray("appendver=true\n") << true;
}

void TestStartup::appendVersion()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    QCOMPARE(CAppSettings(HoiTest::WriteTempFile(dir, "app.ini", ini)).AppendVersion(), expected);
}

void TestStartup::telnetLoginSettings()
{
    QTemporaryDir dir;
    const CAppSettings defaults(dir.filePath("missing.ini"));
    QVERIFY(defaults.AppendVersion());
    QCOMPARE(defaults.TelnetUser(), QString("root"));
    QCOMPARE(defaults.TelnetPassword(), QString());

    const CAppSettings custom(HoiTest::WriteTempFile(
        dir, "app.ini", QString("telnet_user=admin\ntelnet_password=s3crét\n").toUtf8()));
    QCOMPARE(custom.TelnetUser(), QString("admin"));
    QCOMPARE(custom.TelnetPassword(), QString("s3crét"));
}

void TestStartup::readableSecretWarned_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("mode");
    // Read through a symbolic link, as the installed programs read /etc/hoi-console/app.ini.
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<int>("warnings");
    const QByteArray password = "telnet_user=admin\ntelnet_password=s3cret\n";
    QTest::newRow("password, 0644") << password << 0644 << false << 1;
    QTest::newRow("password, 0600") << password << 0600 << false << 0;
    QTest::newRow("password, 0640") << password << 0640 << false << 0;
    QTest::newRow("password, 0604") << password << 0604 << false << 1;
    QTest::newRow("token, 0644") << QByteArray("api_token=T0ken\n") << 0644 << false << 1;
    QTest::newRow("empty secrets, 0644")
        << QByteArray("telnet_password=\napi_token=\n") << 0644 << false << 0;
    QTest::newRow("password, link to 0644") << password << 0644 << true << 1;
    QTest::newRow("password, link to 0600") << password << 0600 << true << 0;
}

// The start-up warns once, in the operation log, when every local user can read a password or token.
void TestStartup::readableSecretWarned()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, mode);
    QFETCH(bool, throughLink);
    QFETCH(int, warnings);
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    QString strFile = HoiTest::WriteTempFile(dir, "app.ini", ini);
    QCOMPARE(::chmod(QFile::encodeName(strFile).constData(), mode_t(mode)), 0);
    if (throughLink) {
        QVERIFY(QFile::link(strFile, dir.filePath("link.ini")));
        strFile = dir.filePath("link.ini");
    }
    QCOMPARE(QFileInfo(strFile).permissions().testFlag(QFileDevice::ReadOther), bool(mode & 04));

    CHOIDevMgr mgr;
    QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
    CHoiStartup startup(mgr, CAppSettings(strFile));
    startup.RunReadOnly(QString());
    // Told from the event loop, once the program's log has its listeners.
    QCoreApplication::sendPostedEvents(&mgr, QEvent::MetaCall);
    int nWarnings = 0;
    for (const QList<QVariant>& line : qAsConst(log)) {
        const QString strLine = line.first().toString();
        nWarnings +=
            strLine.contains("Warning: " + strFile + " holds the telnet password or the API token") &&
                    strLine.contains("chmod 640")
                ? 1
                : 0;
        QVERIFY2(!strLine.contains("s3cret") && !strLine.contains("T0ken"), qPrintable(strLine));
    }
    QCOMPARE(nWarnings, warnings);
}

// An installed program's settings are a link into /etc; a tree without the file there (dpkg -x) has all
// defaults and nothing to warn of.
void TestStartup::settingsLinkToNothingIsNoFault()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    const QString strFile = dir.filePath("app.ini");
    QVERIFY(QFile::link(dir.filePath("etc/app.ini"), strFile));
    const CAppSettings settings(strFile);
    QVERIFY(!settings.IsUnreadable());
    QCOMPARE(settings.TelnetUser(), QString("root"));

    CHOIDevMgr mgr;
    QSignalSpy log(&mgr, &CHOIDevMgr::OnProgressLog);
    CHoiStartup startup(mgr, settings);
    startup.RunReadOnly(QString());
    QCoreApplication::sendPostedEvents(&mgr, QEvent::MetaCall);
    for (const QList<QVariant>& line : qAsConst(log))
        QVERIFY2(!line.first().toString().contains("Warning"), qPrintable(line.first().toString()));
}

namespace {
const QByteArray kTwoProducts = "<hoiprod>"
                                "<product id=\"AAA\" type=\"tx\"/>"
                                "<product id=\"BBB\" type=\"rx\"/>"
                                "<product id=\"CCC\" type=\"rx\"/>"
                                "</hoiprod>";
// One stray "&" after a device that could be read.
const QByteArray kBrokenProject =
    "<hoi ver=\"1.0\"><devices><item comm_type=\"E_CT_TELNET\" hostname=\"AAA-1\"/>"
    "<item comm_type=\"E_CT_TELNET\" hostname=\"BBB-1\" name=\"A & B\"/></devices></hoi>";
const char* const kBrokenAt = "(line 1, column 129: ";

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList SetAsideFiles(const QString& strFolder)
{
    return QDir(strFolder).entryList({"project.hoi.unreadable-*"}, QDir::Files, QDir::Name);
}
} // namespace

void TestStartup::startProjectsPerProduct()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts(HoiTest::WriteTempFile(dir, "config.xml", kTwoProducts)));
    // No project file: the start projects of the products are imported in catalogue order, missing ones
    // skipped.
    home.WriteFile("DUDUdidaVU/AAA.hoi", "<hoi ver=\"1.0\"/>");
    const QString strB = home.WriteFile("DUDUdidaVU/BBB.hoi", "<hoi ver=\"1.0\"/>");
    QVERIFY(mgr.LoadProject());
    QCOMPARE(mgr.GetLastImportPath(), strB);
    QVERIFY(!QFile::exists(home.Path() + "/DUDUdidaVU/project.hoi"));
}

void TestStartup::existingProjectIsLoaded()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts(HoiTest::WriteTempFile(dir, "config.xml", kTwoProducts)));
    home.WriteFile("DUDUdidaVU/AAA.hoi", "<hoi ver=\"1.0\"/>");
    const QString strProject = home.WriteFile("DUDUdidaVU/project.hoi", "<hoi ver=\"1.0\"/>");
    QVERIFY(mgr.LoadProject());
    QCOMPARE(mgr.GetLastImportPath(), strProject);

    // A project file that is not a project makes the load fail.
    home.WriteFile("DUDUdidaVU/project.hoi", "<config/>");
    CHOIDevMgr other;
    QVERIFY(!other.LoadProject());
    QVERIFY(other.GetLastImportPath().isEmpty());
}

// Nothing of the file is loaded; it is kept byte for byte under a name that sorts by date, and the
// save at exit writes a new project file beside it.
void TestStartup::unreadableProjectIsSetAside()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    const QString strCatalogue = HoiTest::WriteTempFile(dir, "config.xml", kTwoProducts);
    const QString strFolder = home.Path() + "/DUDUdidaVU";
    const QString strProject = home.WriteFile("DUDUdidaVU/project.hoi", kBrokenProject);
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts(strCatalogue));
    QString strError;
    QVERIFY(!mgr.LoadProject(&strError));
    QCOMPARE(mgr.DevCount(), 0);
    QVERIFY(!QFile::exists(strProject));
    const QStringList listAside = SetAsideFiles(strFolder);
    QCOMPARE(listAside.size(), 1);
    QVERIFY2(
        QRegularExpression("^project\\.hoi\\.unreadable-\\d{8}-\\d{6}$").match(listAside.first()).hasMatch(),
        qPrintable(listAside.first()));
    const QString strAside = strFolder + "/" + listAside.first();
    QCOMPARE(ReadAll(strAside), kBrokenProject);
    QVERIFY2(strError.contains(strProject + " cannot be loaded " + kBrokenAt) &&
                 strError.contains("moved to " + strAside + " unchanged"),
             qPrintable(strError));

    QVERIFY(mgr.SaveProject());
    QVERIFY(ReadAll(strProject).contains("<hoi ver=\"1.0\""));
    QCOMPARE(ReadAll(strAside), kBrokenProject);

    // A second unreadable project, within the same second or not, never replaces the first.
    home.WriteFile("DUDUdidaVU/project.hoi", kBrokenProject + "\n");
    CHOIDevMgr other;
    QVERIFY(other.LoadProducts(strCatalogue));
    QVERIFY(!other.LoadProject());
    QStringList listBoth = SetAsideFiles(strFolder);
    QCOMPARE(listBoth.size(), 2);
    QCOMPARE(ReadAll(strAside), kBrokenProject);
    listBoth.removeOne(listAside.first());
    QCOMPARE(ReadAll(strFolder + "/" + listBoth.first()), kBrokenProject + "\n");
}

// A file that cannot be renamed (here: its new name would pass the longest path the system takes)
// stays where it is, and no save of this run may replace it.
void TestStartup::projectThatCannotBeSetAsideIsNeverOverwritten()
{
    HoiTest::CTempHome home;
    QTemporaryDir dir;
    // Paths are at most 4095 bytes long: with a home folder of 4060, "/DUDUdidaVU/project.hoi" fits and
    // the same with ".unreadable-yyyyMMdd-hhmmss" appended does not.
    const int nHomeLength = 4060;
    QString strDeepHome = home.Path();
    while (strDeepHome.size() < nHomeLength)
        strDeepHome += "/" + QString(qBound(1, nHomeLength - strDeepHome.size() - 1, 200), 'd');
    qputenv("HOME", strDeepHome.toLocal8Bit());
    const QString strProject =
        home.WriteFile(strDeepHome.mid(home.Path().size() + 1) + "/DUDUdidaVU/project.hoi", kBrokenProject);
    QVERIFY(!strProject.isEmpty());
    CHOIDevMgr mgr;
    QVERIFY(mgr.LoadProducts(HoiTest::WriteTempFile(dir, "config.xml", kTwoProducts)));
    QString strError;
    QVERIFY(!mgr.LoadProject(&strError));
    QVERIFY2(strError.contains(kBrokenAt) && strError.contains("could not be moved aside"),
             qPrintable(strError));
    QVERIFY(SetAsideFiles(strDeepHome + "/DUDUdidaVU").isEmpty());
    QVERIFY(!mgr.SaveProject());
    QCOMPARE(ReadAll(strProject), kBrokenProject);
}

HOI_TEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
