// The project file: export and import of the registry, scenes and schedules, the items an import skips,
// hostile and broken files, and writes that fail without harming the file they would replace.
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoidev/projectbackups.h"
#include "hoidev/projectfile.h"
#include "hoiprod/hoiglobal.h"
#include "hoiprod/prodidinfo.h"
#include "hoiprod/volparam.h"
#include "testmain.h"
#include "testsupport.h"

#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {
// Keeps the schedule check from ever running: an imported schedule must not start an apply.
const int kNeverMs = std::numeric_limits<int>::max();

// Product names differ from their ids for TA, so display names and host names differ for its devices.
const char* const kCatalogue = "<hoiprod>"
                               "<product id=\"TA\" name=\"EncA\" type=\"tx\" video_wall=\"RA\"/>"
                               "<product id=\"TB\" name=\"TB\" type=\"tx\" video_wall=\"RA\"/>"
                               "<product id=\"RA\" name=\"RA\" type=\"rx\" tx=\"TA|TB\" video_wall=\"TA|TB\""
                               " rx_monitor=\"true\"/>"
                               "</hoiprod>";

QByteArray DevItem(const QByteArray& strHost, const QByteArray& strExtra = QByteArray())
{
    return "<item comm_type=\"E_CT_TELNET\" hostname=\"" + strHost + "\" " + strExtra + "/>";
}

// A project with the devices TA-1, TA-2, TB-1, RA-1, RA-2 and the given scenes and schedules.
QByteArray Project(const QByteArray& strScenes, const QByteArray& strSchedules = QByteArray())
{
    return "<?xml version=\"1.0\"?><hoi ver=\"1.0\"><devices>" + DevItem("TA-1") + DevItem("TA-2") +
           DevItem("TB-1") + DevItem("RA-1") + DevItem("RA-2") + "</devices><scenes>" + strScenes +
           "</scenes><schedules>" + strSchedules + "</schedules></hoi>";
}

QString HostOf(const CHOIDev* pDev)
{
    return pDev ? pDev->GetHostName() : QString();
}

QString DumpDevices(const CHOIDevMgr& mgr)
{
    QStringList listOut;
    for (int i = 0; i < mgr.DevCount(); ++i) {
        CHOIDev* p = mgr.DevAt(i);
        QStringList listParams;
        for (auto it = p->GetParams().cbegin(); it != p->GetParams().cend(); ++it) {
            listParams << QString("%1=%2(%3)")
                              .arg(it.key(), T_ProdIdInfo::OptionValue2Text(it.value()),
                                   it.value().typeName());
        }
        listOut << QStringList{p->GetName(),
                               p->GetIrDev(),
                               QString::number(p->GetCommType()),
                               QString::number(p->GetIpMode()),
                               p->GetEthAddr(),
                               p->GetHostNameId(),
                               p->GetHostName(),
                               QString::number(p->GetType()),
                               p->GetIpAddr(),
                               p->GetNetmask(),
                               p->GetSerial(),
                               p->GetMulticastIp(),
                               p->GetChSelect(),
                               p->GetScene(),
                               p->GetSinkInfo(),
                               p->GetVi(),
                               p->GetAi(),
                               p->GetVo(),
                               p->GetFvo(),
                               listParams.join(',')}
                       .join(';');
    }
    return listOut.join('\n');
}

// Grid as "r,c:TX+TX>RX" for every cell that holds something, walls, setups by host name.
QString DumpScene(const CHOIScene& scene)
{
    QStringList listOut;
    listOut << QString("%1 auto=%2 %3x%4 status=%5")
                   .arg(scene.GetName())
                   .arg(scene.IsAutoApply())
                   .arg(scene.GetRowCount())
                   .arg(scene.GetColCount())
                   .arg(scene.GetStatus());
    QStringList listCells;
    for (int r = 0; r < scene.GetRowCount(); ++r) {
        for (int c = 0; c < scene.GetColCount(); ++c) {
            const T_SceneCell& cell = scene.GetCell(r, c);
            if (cell.listTx.isEmpty() && !cell.pRx)
                continue;
            QStringList listTx;
            for (const CHOIDev* pTx : cell.listTx)
                listTx << HostOf(pTx);
            listCells << QString("%1,%2:%3>%4").arg(r).arg(c).arg(listTx.join('+'), HostOf(cell.pRx));
        }
    }
    listOut << "cells " + listCells.join(' ');
    QStringList listWalls;
    for (const CHOIVideoWall* w : scene.GetVideoWalls()) {
        listWalls << QString("%1:m%2 osd%3 %4,%5 %6x%7 %8,%9,%10,%11")
                         .arg(w->m_strName)
                         .arg(w->m_nMode)
                         .arg(w->m_bShowOsd)
                         .arg(w->m_nRow)
                         .arg(w->m_nCol)
                         .arg(w->m_nRowCount)
                         .arg(w->m_nColCount)
                         .arg(w->m_nOw)
                         .arg(w->m_nOh)
                         .arg(w->m_nVw)
                         .arg(w->m_nVh);
    }
    listOut << "walls " + listWalls.join(' ');
    QStringList listSetups;
    for (auto it = scene.GetDevSetups().cbegin(); it != scene.GetDevSetups().cend(); ++it) {
        const T_VwDevSetup& s = it.value();
        listSetups << QString("%1:%2,%3,%4,%5,%6")
                          .arg(HostOf(it.key()))
                          .arg(s.hshift)
                          .arg(s.vshift)
                          .arg(s.hscale)
                          .arg(s.vscale)
                          .arg(s.delay_kick);
    }
    listSetups.sort();
    listOut << "setups " + listSetups.join(' ');
    return listOut.join(" | ");
}

QString DumpScenes(const CHOIDevMgr& mgr)
{
    QStringList listOut;
    for (int i = 0; i < mgr.SceneCount(); ++i)
        listOut << DumpScene(*mgr.SceneAt(i));
    return listOut.join('\n');
}

QString DumpSchedules(const CHOIDevMgr& mgr)
{
    QStringList listOut;
    for (const T_Schedule* s : mgr.Schedules().GetSchedules()) {
        listOut << QString("t%1 a%2 l%3 w%4 %5-%6-%7 %8-%9-%10 %11:%12:%13 %14")
                       .arg(s->nType)
                       .arg(s->activited)
                       .arg(s->limit_date)
                       .arg(s->nWeekdays)
                       .arg(s->startDate.nYear)
                       .arg(s->startDate.nMonth)
                       .arg(s->startDate.nDay)
                       .arg(s->endDate.nYear)
                       .arg(s->endDate.nMonth)
                       .arg(s->endDate.nDay)
                       .arg(s->execTime.nHour)
                       .arg(s->execTime.nMinute)
                       .arg(s->execTime.nSecond)
                       .arg(s->pScene ? s->pScene->GetName() : QString("-"));
    }
    return listOut.join('\n');
}

QString Dump(const CHOIDevMgr& mgr)
{
    return DumpDevices(mgr) + "\n--\n" + DumpScenes(mgr) + "\n--\n" + DumpSchedules(mgr);
}

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Lowers the largest file this process may write, so that writes beyond it fail as on a full disk.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        m_bOk = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsOk() const { return m_bOk; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_bOk = false;
};
} // namespace

// A manager with the test catalogue whose schedules never run.
class CProjectFixture
{
public:
    CProjectFixture()
    {
        m_mgr.Schedules().SetInterval(kNeverMs);
        m_bValid =
            m_dir.isValid() && m_mgr.LoadProducts(HoiTest::WriteTempFile(m_dir, "config.xml", kCatalogue));
    }

    bool IsValid() const { return m_bValid; }
    CHOIDevMgr& Mgr() { return m_mgr; }
    QString Write(const QString& strName, const QByteArray& content) const
    {
        return HoiTest::WriteTempFile(m_dir, strName, content);
    }
    QString FilePath(const QString& strName) const { return m_dir.filePath(strName); }
    bool Import(const QByteArray& content) { return m_mgr.ImportDevInfoFile(Write("in.hoi", content)); }
    CHOIDev* Dev(const QString& strHost) const { return m_mgr.FindDevByHostName(strHost); }

private:
    QTemporaryDir m_dir;
    CHOIDevMgr m_mgr;
    bool m_bValid = false;
};

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTripReproducesConfiguration();
    void exportWritesTheFormat();
    void setupsSaveInHostNameOrder();
    void importReadsDeviceFields();
    void importSkipsWhatCannotBeResolved_data();
    void importSkipsWhatCannotBeResolved();
    void importOfExistingSceneNameSkipsItsContent();
    void wallPastTheGridIsDiscardedWithMessage();
    void rejectedFilesChangeNothing_data();
    void rejectedFilesChangeNothing();
    void oddButWellFormedFilesKeepWhatResolves_data();
    void oddButWellFormedFilesKeepWhatResolves();
    void failedExportLeavesOldFile();
    void failedExportToMissingFolderOrDirectory();
    void saveAndLoadThroughDataFolder();
    void changedSavesKeepWhatTheyReplace();
    void backupsKeepTheNewest();
    void backupBeforeImportHoldsTheConfiguration();
    void loadProjectReadsProductStartProjects();
    void clearAllEmptiesEverything();

private:
    HoiTest::CTempHome* m_pHome = nullptr;
};

void TestProjectFile::init()
{
    m_pHome = new HoiTest::CTempHome;
    QVERIFY(m_pHome->IsValid());
}

void TestProjectFile::cleanup()
{
    delete m_pHome;
    m_pHome = nullptr;
}

// Two TX in one cell, a wall, setups with negative values, parameters of every kind, a schedule with
// and one without a scene, and an empty scene: all of it comes back.
void TestProjectFile::roundTripReproducesConfiguration()
{
    CProjectFixture fxA;
    QVERIFY(fxA.IsValid());
    const QByteArray devices =
        "<?xml version=\"1.0\"?><hoi><devices>"
        "<item name=\"Front desk\" ir_dev=\"tv1\" comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_STATIC\""
        " ethaddr=\"00:11:22:33:44:55\" hostname=\"TA-1\" ipaddr=\"10.77.0.10\" netmask=\"255.255.0.0\""
        " serial=\"9600 8n1\" multicast_ip=\"225.0.100.1\" ch_select=\"3\" scene=\"Lobby\" sinkinfo=\"edid\""
        " vi=\"hdmi1\" ai=\"a\" vo=\"b\" fvo=\"c\">"
        "<param name=\"--hdcp-enable\" value=\"true\"/><param name=\"--enc-rc-mode\" value=\" cbr \"/>"
        "<param name=\"--enc-gop\" value=\"30\"/><param name=\"--line-in=1\" value=\"12 y - n\"/>"
        "<param name=\"misc\" value=\" text \"/></item>" +
        DevItem("TA-2") + DevItem("TB-1") + DevItem("RA-1", "ip_mode=\"E_IM_DHCP\"") + DevItem("RA-2") +
        "</devices></hoi>";
    QVERIFY(fxA.Import(devices));
    CHOIDevMgr& mgr = fxA.Mgr();
    QCOMPARE(mgr.DevCount(), 5);

    CHOIScene* pLobby = mgr.AddScene("Lobby");
    pLobby->SetAutoApply(true);
    pLobby->SetSize(2, 2);
    QVERIFY(pLobby->RestoreCell(0, 0, {fxA.Dev("TA-1"), fxA.Dev("TB-1")}, fxA.Dev("RA-1")));
    QVERIFY(pLobby->RestoreCell(1, 1, {}, fxA.Dev("RA-2")));
    QVERIFY(pLobby->RestoreCell(0, 1, {fxA.Dev("TA-2")}, nullptr));
    auto* pWall = new CHOIVideoWall;
    pWall->m_strName = "W";
    pWall->m_nMode = CHOIVideoWall::E_VWM_MULTI_HOST;
    pWall->m_bShowOsd = true;
    pWall->m_nCol = 1;
    pWall->m_nRowCount = 2;
    pWall->m_nColCount = 1;
    pWall->m_nOw = 1210;
    pWall->m_nOh = 690;
    pWall->m_nVw = 1200;
    pWall->m_nVh = 680;
    QVERIFY(pLobby->AddVideoWall(pWall));
    pLobby->SetDevSetup(fxA.Dev("RA-2"), T_VwDevSetup{-5, 7, -1, 2, 40});
    pLobby->SetDevSetup(fxA.Dev("RA-1"), T_VwDevSetup{1, -2, 3, -4, 0});
    QVERIFY(mgr.AddScene("Empty"));

    T_Schedule weekly;
    weekly.nType = E_SCHT_WEEKLY;
    weekly.activited = false;
    weekly.limit_date = true;
    weekly.nWeekdays = 0x15;
    weekly.startDate = {2015, 3, 7};
    weekly.endDate = {2016, 12, 31};
    weekly.execTime = {8, 5, 0};
    weekly.pScene = pLobby;
    QCOMPARE(mgr.AddSchedule(weekly), 0);
    // A schedule without a scene: only an import can make one.
    QVERIFY(fxA.Import("<hoi><schedules><item type=\"4\" start_date=\"2020-1-2\" exec_time=\"23:59:59\"/>"
                       "</schedules></hoi>"));

    const QString strFile = fxA.FilePath("out.hoi");
    QVERIFY(mgr.ExportDevInfoFile(strFile));

    CProjectFixture fxB;
    QVERIFY(fxB.IsValid());
    QVERIFY(fxB.Mgr().ImportDevInfoFile(strFile));
    QCOMPARE(fxB.Mgr().GetLastImportPath(), strFile);
    QCOMPARE(Dump(fxB.Mgr()), Dump(mgr));
    QCOMPARE(fxB.Mgr().SceneAt(0)->GetStatus(), E_SS_EDIT);
    QCOMPARE(fxB.Mgr().Schedules().GetSchedules().at(1)->pScene, nullptr);
    // Typed parameter values survive as their types, not as text.
    const QMap<QString, QVariant>& params = fxB.Dev("TA-1")->GetParams();
    QCOMPARE(params.value("--enc-rc-mode").value<E_FPSMode>(), E_FPSM_CBR);
    QCOMPARE(params.value("--enc-gop").toInt(), 30);
    QCOMPARE(params.value("--hdcp-enable").toBool(), true);
    QCOMPARE(params.value("--line-in=1").value<T_VolParam>().ToText(), QString("12 y - n"));
    QCOMPARE(params.value("misc").toByteArray(), QByteArray("text"));
    // An import never contacts the devices it registers.
    for (int i = 0; i < fxB.Mgr().DevCount(); ++i)
        QCOMPARE(fxB.Mgr().DevAt(i)->GetComm(), nullptr);

    // A second round gives the same file again.
    const QString strAgain = fxB.FilePath("again.hoi");
    QVERIFY(fxB.Mgr().ExportDevInfoFile(strAgain));
    QCOMPARE(ReadAll(strAgain), ReadAll(strFile));
    CProjectFixture fxC;
    QVERIFY(fxC.Mgr().ImportDevInfoFile(strAgain));
    QCOMPARE(Dump(fxC.Mgr()), Dump(mgr));
}

void TestProjectFile::exportWritesTheFormat()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Import(Project(QByteArray())));
    CHOIScene* pScene = fx.Mgr().AddScene("S");
    pScene->SetSize(2, 3);
    QVERIFY(pScene->RestoreCell(0, 1, {fx.Dev("TA-1"), fx.Dev("TB-1")}, nullptr));
    QVERIFY(pScene->RestoreCell(1, 2, {}, fx.Dev("RA-1")));
    auto* pWall = new CHOIVideoWall;
    pWall->m_strName = "Wall <1>";
    pWall->m_nRow = 0;
    pWall->m_nCol = 2;
    pWall->m_nRowCount = 2;
    pWall->m_nColCount = 1;
    pWall->m_nOw = 10;
    pWall->m_nOh = 20;
    pWall->m_nVw = 9;
    pWall->m_nVh = 19;
    QVERIFY(pScene->AddVideoWall(pWall));
    pScene->SetDevSetup(fx.Dev("RA-1"), T_VwDevSetup{-1, 2, 0, -3, 5});
    fx.Mgr().AddScene("Empty");
    QVERIFY(fx.Import("<hoi><schedules><item type=\"3\" start_date=\"2015-3-7\" end_date=\"2015-12-31\""
                      " exec_time=\"8:5:0\"/></schedules></hoi>"));
    const QString strFile = fx.FilePath("out.hoi");
    QVERIFY(fx.Mgr().ExportDevInfoFile(strFile));
    const QString strText = QString::fromUtf8(ReadAll(strFile));

    QVERIFY2(strText.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hoi ver=\"1.0\" "
                                "custom_multicast_ip=\"0\">\n    <devices>\n        <item name=\"EncA-1\" "),
             qPrintable(strText.left(200)));
    QVERIFY(strText.contains(
        "<item name=\"EncA-1\" ir_dev=\"\" comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_AUTOIP\" ethaddr=\"\""
        " hostname_id=\"1\" hostname=\"TA-1\" ipaddr=\"\" netmask=\"\" serial=\"\" multicast_ip=\"\""
        " ch_select=\"\" scene=\"\" sinkinfo=\"\" vi=\"\" ai=\"\" vo=\"\" fvo=\"\"/>\n"));
    QVERIFY(!strText.contains("sourceinfo"));
    // Only the two cells that hold something, the TX list ending in the separator.
    QVERIFY(strText.contains("            <devices>\n"
                             "                <item pos_row=\"0\" pos_col=\"1\" tx=\"TA-1|TB-1|\"/>\n"
                             "                <item pos_row=\"1\" pos_col=\"2\" rx=\"RA-1\"/>\n"
                             "            </devices>\n"));
    QVERIFY(strText.contains(
        "<video_walls>\n                <item name=\"Wall &lt;1&gt;\" mode=\"0\" show_osd=\"0\""
        " pos_row=\"0\" pos_col=\"2\" row_count=\"2\" col_count=\"1\" ow=\"10\" oh=\"20\""
        " vw=\"9\" vh=\"19\"/>\n            </video_walls>\n"));
    QVERIFY(
        strText.contains("<dev_setup>\n                <item dev_hostname=\"RA-1\" hshift=\"-1\" vshift=\"2\""
                         " hscale=\"0\" vscale=\"-3\" delay_kick=\"5\"/>\n            </dev_setup>\n"));
    QVERIFY(strText.contains("<item name=\"Empty\" auto_apply=\"0\" row_count=\"0\" col_count=\"0\">\n"
                             "            <devices/>\n            <video_walls/>\n            <dev_setup/>\n"
                             "        </item>\n"));
    // Without a scene, no scene attribute.
    QVERIFY(strText.contains("<item type=\"3\" activited=\"1\" limit_date=\"0\" weekdays=\"255\""
                             " start_date=\"2015-3-7\" end_date=\"2015-12-31\" exec_time=\"8:5:0\"/>\n"));
    QVERIFY(strText.endsWith("    </schedules>\n</hoi>\n"));
}

// The scene keeps its setups by device address: the device at the higher address gets the lower host
// name, and still comes first in the file, so that one configuration always saves as one file.
void TestProjectFile::setupsSaveInHostNameOrder()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    auto* pFirst = fx.Mgr().DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    auto* pSecond = fx.Mgr().DevFactory().MakeDevice(CHOIDev::E_DT_RX, QString(), false);
    if (pFirst < pSecond)
        std::swap(pFirst, pSecond);
    pFirst->SetHostName("RA-1", true);
    pSecond->SetHostName("RA-2", true);
    fx.Mgr().AddImportedDevice(pSecond);
    fx.Mgr().AddImportedDevice(pFirst);
    CHOIScene* pScene = fx.Mgr().AddScene("S");
    pScene->SetDevSetup(pSecond, T_VwDevSetup{2, 0, 0, 0, 0});
    pScene->SetDevSetup(pFirst, T_VwDevSetup{1, 0, 0, 0, 0});
    const QString strFile = fx.FilePath("out.hoi");
    QVERIFY(fx.Mgr().ExportDevInfoFile(strFile));
    const QByteArray text = ReadAll(strFile);
    const int nFirst = text.indexOf("dev_hostname=\"RA-1\" hshift=\"1\"");
    const int nSecond = text.indexOf("dev_hostname=\"RA-2\" hshift=\"2\"");
    QVERIFY2(nFirst >= 0 && nSecond > nFirst, text.constData());
}

void TestProjectFile::importReadsDeviceFields()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QSignalSpy spyName(&fx.Mgr(), &CHOIDevMgr::OnDevNameChanged);
    QVERIFY(fx.Import("<hoi><devices>"
                      "<item name=\"Desk &amp; &quot;more&quot;; $(reboot)\" comm_type=\"E_CT_TELNET\""
                      " ip_mode=\"E_IM_BOGUS\" hostname=\"RA-00aabbccddeeff99\" hostname_id=\"ignored\""
                      " ipaddr=\"10.0.0.1; reboot\" netmask=\"255.255.255.0\" sourceinfo=\"src\"/>"
                      "</devices></hoi>"));
    QCOMPARE(fx.Mgr().DevCount(), 1);
    CHOIDev* pDev = fx.Mgr().DevAt(0);
    QCOMPARE(pDev->GetType(), CHOIDev::E_DT_RX);
    QCOMPARE(pDev->GetAlias(), QString("Desk & \"more\"; $(reboot)"));
    QCOMPARE(pDev->GetIpMode(), CHOIDev::E_IM_AUTOIP);        // unknown key: left as it was
    QCOMPARE(pDev->GetHostNameId(), QString("00aabbccddee")); // from the host name, not the attribute
    QCOMPARE(pDev->GetIpAddr(), QString());                   // no address: not taken
    QCOMPARE(pDev->GetNetmask(), QString("255.255.255.0"));
    QCOMPARE(pDev->GetSourceInfo(), QString("src"));
    QCOMPARE(pDev->GetComm(), nullptr);
    // The name is set before the device is connected to the manager: nobody hears of it yet.
    QCOMPARE(spyName.size(), 0);
}

void TestProjectFile::importSkipsWhatCannotBeResolved_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pos_col equal to col_count")
        << Project("<item name=\"S\" row_count=\"1\" col_count=\"2\"><devices>"
                   "<item pos_row=\"0\" pos_col=\"2\" tx=\"TA-1|\" rx=\"RA-1\"/>"
                   "<item pos_row=\"0\" pos_col=\"1\" tx=\"TA-2|\" rx=\"RA-2\"/>"
                   "<item pos_row=\"-1\" pos_col=\"0\" tx=\"TA-1|\"/>"
                   "<item pos_row=\"1\" pos_col=\"0\" tx=\"TA-1|\"/></devices></item>")
        << "S auto=0 1x2 status=0 | cells 0,1:TA-2>RA-2 | walls  | setups ";
    QTest::newRow("unknown and empty TX names, unknown RX")
        << Project("<item name=\"S\" auto_apply=\"1\" row_count=\"1\" col_count=\"1\"><devices>"
                   "<item pos_row=\"0\" pos_col=\"0\" tx=\"|TA-1||XX-9|TB-1\" rx=\"RA-9\"/></devices></item>")
        << "S auto=1 1x1 status=0 | cells 0,0:TA-1+TB-1> | walls  | setups ";
    QTest::newRow("more TX than a cell can show")
        << Project(
               "<item name=\"S\" row_count=\"1\" col_count=\"1\"><devices><item pos_row=\"0\" pos_col=\"0\""
               " tx=\"" +
               QByteArray("TA-1|").repeated(20) + "\"/></devices></item>")
        << "S auto=0 1x1 status=0 | cells 0,0:" + QString("TA-1+").repeated(15) + "TA-1> | walls  | setups ";
    QTest::newRow("setups of unknown devices")
        << Project("<item name=\"S\" row_count=\"1\" col_count=\"1\"><dev_setup>"
                   "<item dev_hostname=\"XX-1\" hshift=\"1\"/><item dev_hostname=\"RA-1\" hshift=\"-3\""
                   " vshift=\"99999999999\" delay_kick=\"x\"/></dev_setup></item>")
        << "S auto=0 1x1 status=0 | cells  | walls  | setups RA-1:-3,0,0,0,0";
    QTest::newRow("negative, huge and oversized grid sizes")
        << Project("<item name=\"A\" row_count=\"-2\" col_count=\"3\"/>"
                   "<item name=\"B\" row_count=\"99999999999\" col_count=\"2\"/>"
                   "<item name=\"C\" row_count=\"256\" col_count=\"1\"/>"
                   "<item name=\"D\" row_count=\"255\" col_count=\"1\"/>")
        << "A auto=0 0x0 status=0 | cells  | walls  | setups \n"
           "B auto=0 0x0 status=0 | cells  | walls  | setups \n"
           "C auto=0 0x0 status=0 | cells  | walls  | setups \n"
           "D auto=0 255x1 status=0 | cells  | walls  | setups ";
    QTest::newRow("duplicate and empty scene names")
        << Project(
               "<item name=\"S\" row_count=\"1\" col_count=\"1\"/><item name=\"S\" row_count=\"2\""
               " col_count=\"2\"><devices><item pos_row=\"0\" pos_col=\"0\" rx=\"RA-1\"/></devices></item>"
               "<item row_count=\"1\" col_count=\"1\"><devices><item pos_row=\"0\" pos_col=\"0\""
               " rx=\"RA-1\"/></devices></item>")
        << "S auto=0 1x1 status=0 | cells  | walls  | setups ";
    QTest::newRow("a later wall replaces the one it touches")
        << Project("<item name=\"S\" row_count=\"2\" col_count=\"2\"><video_walls>"
                   "<item name=\"A\" pos_row=\"0\" pos_col=\"0\" row_count=\"2\" col_count=\"1\"/>"
                   "<item name=\"B\" mode=\"7\" show_osd=\"2\" pos_row=\"1\" pos_col=\"0\" row_count=\"1\""
                   " col_count=\"2\" ow=\"-1\"/></video_walls></item>")
        << "S auto=0 2x2 status=0 | cells  | walls B:m7 osd0 1,0 1x2 -1,0,0,0 | setups ";
}

void TestProjectFile::importSkipsWhatCannotBeResolved()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Import(content));
    QCOMPARE(fx.Mgr().DevCount(), 5);
    QCOMPARE(DumpScenes(fx.Mgr()), expected);
}

void TestProjectFile::importOfExistingSceneNameSkipsItsContent()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Import(Project("<item name=\"Lobby\" row_count=\"1\" col_count=\"2\"/>")));
    const QString strBefore = DumpScenes(fx.Mgr());
    QVERIFY(fx.Import("<hoi><scenes><item name=\"Lobby\" auto_apply=\"1\" row_count=\"2\" col_count=\"2\">"
                      "<devices><item pos_row=\"0\" pos_col=\"0\" tx=\"TA-1|\" rx=\"RA-1\"/></devices>"
                      "<video_walls><item pos_row=\"0\" pos_col=\"0\" row_count=\"1\" col_count=\"2\"/>"
                      "</video_walls><dev_setup><item dev_hostname=\"RA-1\" hshift=\"4\"/></dev_setup></item>"
                      "<item name=\"Hall\" row_count=\"1\" col_count=\"1\"><devices>"
                      "<item pos_row=\"0\" pos_col=\"0\" rx=\"RA-2\"/></devices></item></scenes>"
                      "<schedules><item type=\"3\" scene=\"Lobby\"/></schedules></hoi>"));
    QCOMPARE(fx.Mgr().SceneCount(), 2);
    QCOMPARE(DumpScene(*fx.Mgr().SceneAt(0)), strBefore);
    QCOMPARE(DumpScene(*fx.Mgr().SceneAt(1)),
             QString("Hall auto=0 1x1 status=0 | cells 0,0:>RA-2 | walls  | setups "));
    // A schedule naming the scene refers to the one that was kept.
    QCOMPARE(fx.Mgr().Schedules().GetSchedules().size(), 1);
    QCOMPARE(fx.Mgr().Schedules().GetSchedules().at(0)->pScene, fx.Mgr().SceneAt(0));
}

void TestProjectFile::wallPastTheGridIsDiscardedWithMessage()
{
    const char* const walls[] = {
        "pos_row=\"0\" pos_col=\"1\" row_count=\"1\" col_count=\"2\"",
        "pos_row=\"1\" pos_col=\"0\" row_count=\"2\" col_count=\"1\"",
        "pos_row=\"-1\" pos_col=\"0\" row_count=\"1\" col_count=\"1\"",
        "pos_row=\"0\" pos_col=\"0\" row_count=\"0\" col_count=\"1\"",
        "pos_row=\"0\" pos_col=\"0\" row_count=\"1\" col_count=\"-4\"",
        "pos_row=\"1\" pos_col=\"1\" row_count=\"2147483647\" col_count=\"2147483647\"",
        "pos_row=\"2\" pos_col=\"0\" row_count=\"1\" col_count=\"1\"",
    };
    for (const char* szWall : walls) {
        CProjectFixture fx;
        QVERIFY(fx.IsValid());
        QTest::ignoreMessage(QtDebugMsg, "video_wall info error.");
        QVERIFY(fx.Import(
            Project("<item name=\"S\" row_count=\"2\" col_count=\"2\"><video_walls><item name=\"X\" " +
                    QByteArray(szWall) +
                    "/><item name=\"OK\" pos_row=\"0\" pos_col=\"0\" row_count=\"1\""
                    " col_count=\"1\"/></video_walls></item>")));
        QCOMPARE(DumpScenes(fx.Mgr()), QString("S auto=0 2x2 status=0 | cells  | walls OK:m0 osd0 0,0 1x1 "
                                               "0,0,0,0 | setups "));
    }
}

// Every file here is refused as a whole, with the place of the fault: nothing of it is taken, even
// when the fault comes after items that could be read.
void TestProjectFile::rejectedFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const QByteArray head = "<?xml version=\"1.0\"?><hoi><devices>" + DevItem("TA-1") + DevItem("RA-1");
    QTest::newRow("root config") << QByteArray("<?xml version=\"1.0\"?><config><devices>" + DevItem("TA-9") +
                                               "</devices></config>")
                                 << "line 1, column 29: the root element is 'config', not 'hoi'";
    QTest::newRow("empty file") << QByteArray() << "line 1, column 0: Premature end of document.";
    QTest::newRow("not XML") << QByteArray("hoi devices item\n") << "line 1, column 1: Start tag expected.";
    QTest::newRow("broken before the root")
        << QByteArray("<?xml version=\"1.0\"?><<hoi>")
        << "line 1, column 23: Expected '?', '!', or '[a-zA-Z]', but got '<'.";
    QTest::newRow("unescaped ampersand in a later name")
        << head + DevItem("TB-1", "name=\"Lobby & left\"") + "</devices></hoi>"
        << "line 1, column 191: Expected '#' or '[a-zA-Z]', but got ' '.";
    QTest::newRow("ESC byte in a later name")
        << head + DevItem("TB-1", "name=\"Lobby \x1b[2J left\"") + "</devices></hoi>"
        << "line 1, column 190: Unexpected ''.";
    QTest::newRow("character reference to ESC")
        << head + DevItem("TB-1", "name=\"&#27;\"") + "</devices></hoi>"
        << "line 1, column 188: Invalid character reference.";
    QTest::newRow("entity expansion")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE hoi [\n"
                      "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                      "]>\n<hoi><devices>") +
               QByteArray("<item comm_type=\"E_CT_TELNET\" hostname=\"TA-1\" name=\"&c;\"/>").repeated(1000) +
               "</devices></hoi>"
        << "line 6, column 2: a document type declaration is not accepted";
    QTest::newRow("document type without entities")
        << "<!DOCTYPE hoi>" + head + "</devices></hoi>"
        << "line 1, column 14: a document type declaration is not accepted";
    QTest::newRow("entity within the expansion limit")
        << QByteArray("<!DOCTYPE hoi [<!ENTITY h \"TB-1\">]>") + head + DevItem("&h;") + "</devices></hoi>"
        << "line 1, column 35: a document type declaration is not accepted";
    QTest::newRow("truncated inside a scene")
        << head + "</devices><scenes><item name=\"S\" row_count=\"1\" col_count=\"1\"><devices><item "
                  "pos_row=\"0\" pos_col=\"0\" rx=\"RA-1\"/><item pos_row=\"0\" pos_c"
        << "line 1, column 265: Premature end of document.";
    QTest::newRow("truncated after the root")
        << QByteArray("<hoi>") << "line 1, column 5: Premature end of document.";
    QTest::newRow("mismatched end tag") << head + "</scenes>" + DevItem("TB-1") + "</devices></hoi>"
                                        << "line 1, column 140: Opening and ending tag mismatch.";
    QTest::newRow("undeclared entity in a later device")
        << head + "<item comm_type=\"E_CT_TELNET\" hostname=\"TB-1&bogus;\"/></devices></hoi>"
        << "line 1, column 182: Entity 'bogus' not declared.";
    QTest::newRow("deep nesting left open") << head + "</devices>" + QByteArray("<scenes>").repeated(100000)
                                            << "line 1, column 800141: Premature end of document.";
    QTest::newRow("content after the root") << head + "</devices></hoi>" + DevItem("TB-1")
                                            << "line 1, column 195: Extra content at end of document.";
}

void TestProjectFile::rejectedFilesChangeNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    const QString strGood =
        fx.Write("good.hoi", Project("<item name=\"S\" row_count=\"1\" col_count=\"1\"/>"));
    QVERIFY(fx.Mgr().ImportDevInfoFile(strGood));
    const QString strBefore = Dump(fx.Mgr());
    const QString strBad = fx.Write("bad.hoi", content);
    QString strCheckError;
    QVERIFY(!fx.Mgr().CanImportProject(strBad, &strCheckError));
    QCOMPARE(strCheckError, error);
    QString strImportError;
    QVERIFY(!fx.Mgr().ImportDevInfoFile(strBad, &strImportError));
    QCOMPARE(strImportError, error);
    QCOMPARE(Dump(fx.Mgr()), strBefore);
    QCOMPARE(fx.Mgr().GetLastImportPath(), strGood);
    QVERIFY(fx.Mgr().CanImportProject(strGood));
    QVERIFY(!fx.Mgr().CanImportProject(fx.FilePath("missing.hoi")));
    QVERIFY(!fx.Mgr().ImportDevInfoFile(fx.FilePath("missing.hoi")));
    QVERIFY(!fx.Mgr().ImportDevInfoFile(fx.FilePath(""))); // a folder
}

void TestProjectFile::oddButWellFormedFilesKeepWhatResolves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("scenes");
    QTest::addColumn<QString>("schedules");

    const QByteArray head = "<?xml version=\"1.0\"?><hoi><devices>" + DevItem("TA-1") + DevItem("RA-1");
    QTest::newRow("unknown comm types, hosts and duplicates")
        << QByteArray(
               "<hoi><devices><item comm_type=\"E_CT_SERIAL\" hostname=\"TA-5\"/><item hostname=\"TA-6\"/>"
               "<item comm_type=\"0\" hostname=\"TA-7\"/><item comm_type=\"E_CT_TELNET\" hostname=\"XX-1\">"
               "<param name=\"--enc-gop\" value=\"5\"/></item><item comm_type=\"E_CT_TELNET\"/>"
               "<item comm_type=\"E_CT_TELNET\" hostname=\"TA-1\" name=\"first\"/>"
               "<item comm_type=\"E_CT_TELNET\" hostname=\"TA-1\" name=\"second\"><param name=\"--enc-gop\""
               " value=\"5\"/></item></devices></hoi>")
        << "TA-1"
        << ""
        << "";
    QTest::newRow("huge attribute and many unknown elements")
        << head + "</devices><scenes><item name=\"" + QByteArray(1 << 20, 'n') +
               "\" row_count=\"1\""
               " col_count=\"1\"/>" +
               QByteArray("<x a=\"1\"/>").repeated(10000) + "</scenes></hoi>"
        << "TA-1 RA-1" << QString(1 << 20, 'n') + " auto=0 1x1 status=0 | cells  | walls  | setups "
        << "";
    QTest::newRow("schedule types, dates and numbers")
        << QByteArray("<hoi><schedules><item type=\"5\"/><item type=\"-1\" weekdays=\"3\"/>"
                      "<item type=\"99999999999999\"/>"
                      "<item type=\"2\" activited=\"0\" limit_date=\"7\" start_date=\"99999-70000-3\""
                      " end_date=\"2015\" exec_time=\"300:5\" scene=\"nowhere\"/>"
                      "<item type=\"1\" activited=\"x\" start_date=\"a-b-c\" end_date=\"1:2:3:4\""
                      " exec_time=\"-1-2\"/></schedules></hoi>")
        << ""
        << ""
        << "t2 a0 l1 w255 65535-65535-3 2015-0-0 255:5:0 -\n"
           "t1 a0 l0 w255 0-0-0 1-2-3 0:1:2 -";
}

void TestProjectFile::oddButWellFormedFilesKeepWhatResolves()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, devices);
    QFETCH(QString, scenes);
    QFETCH(QString, schedules);
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    const QString strPath = fx.Write("broken.hoi", content);
    QVERIFY(fx.Mgr().CanImportProject(strPath));
    QVERIFY(fx.Mgr().ImportDevInfoFile(strPath));
    QCOMPARE(fx.Mgr().GetLastImportPath(), strPath);
    QStringList listHosts;
    for (int i = 0; i < fx.Mgr().DevCount(); ++i)
        listHosts << fx.Mgr().DevAt(i)->GetHostName();
    QCOMPARE(listHosts.join(' '), devices);
    QCOMPARE(DumpScenes(fx.Mgr()), scenes);
    QCOMPARE(DumpSchedules(fx.Mgr()), schedules);
    if (CHOIDev* pDev = fx.Dev("TA-1"))
        QVERIFY(pDev->GetParams().isEmpty()); // parameters of skipped items go nowhere
}

// A write that breaks off half way, as on a full disk, keeps the old file as it was.
void TestProjectFile::failedExportLeavesOldFile()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Import(Project("<item name=\"S\" row_count=\"3\" col_count=\"3\"/>")));
    const QByteArray old = "<hoi ver=\"1.0\"><devices/></hoi>\n";
    const QString strFile = fx.Write("keep.hoi", old);
    bool bLimited = false;
    bool bExported = true;
    {
        // Nothing is checked inside: a failure message could not be written to a log file either.
        CFileSizeLimit limit(256);
        bLimited = limit.IsOk();
        bExported = fx.Mgr().ExportDevInfoFile(strFile);
    }
    QVERIFY(bLimited);
    QVERIFY(!bExported);
    QCOMPARE(ReadAll(strFile), old);
    // No half-written file is left beside it.
    QCOMPARE(QDir(QFileInfo(strFile).path()).entryList({"keep*"}, QDir::Files), QStringList{"keep.hoi"});
    // Without the limit the same export replaces the file.
    QVERIFY(fx.Mgr().ExportDevInfoFile(strFile));
    QVERIFY(ReadAll(strFile).size() > 256);
}

void TestProjectFile::failedExportToMissingFolderOrDirectory()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Import(Project(QByteArray())));
    QVERIFY(!fx.Mgr().ExportDevInfoFile(fx.FilePath("no/such/folder/out.hoi")));
    QVERIFY(!QFileInfo::exists(fx.FilePath("no")));
    QVERIFY(QDir().mkpath(fx.FilePath("adir/inner")));
    QVERIFY(!fx.Mgr().ExportDevInfoFile(fx.FilePath("adir")));
    QVERIFY(QFileInfo(fx.FilePath("adir/inner")).isDir());
    QVERIFY(!fx.Mgr().ExportDevInfoFile(QString()));
}

void TestProjectFile::saveAndLoadThroughDataFolder()
{
    const QString strProject = GetProjectFilePath();
    QVERIFY(strProject.startsWith(m_pHome->Path() + "/"));
    QString strDump;
    {
        CProjectFixture fx;
        QVERIFY(fx.IsValid());
        QVERIFY(fx.Import(
            Project("<item name=\"S\" auto_apply=\"1\" row_count=\"2\" col_count=\"2\"><devices>"
                    "<item pos_row=\"1\" pos_col=\"1\" tx=\"TA-1|TA-2|\" rx=\"RA-1\"/></devices>"
                    "<dev_setup><item dev_hostname=\"RA-1\" hshift=\"-1\" vshift=\"-2\"/></dev_setup>"
                    "</item>",
                    "<item type=\"3\" exec_time=\"7:0:0\" scene=\"S\"/>")));
        strDump = Dump(fx.Mgr());
        QVERIFY(fx.Mgr().SaveProject());
        const QByteArray saved = ReadAll(strProject);
        // Saving again over the existing file gives the same bytes.
        QVERIFY(fx.Mgr().SaveProject());
        QCOMPARE(ReadAll(strProject), saved);
    }
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Mgr().LoadProject());
    QCOMPARE(fx.Mgr().GetLastImportPath(), strProject);
    QCOMPARE(Dump(fx.Mgr()), strDump);
}

namespace {
QStringList BackupContents()
{
    QStringList listContents;
    for (const CProjectBackups::T_Backup& backup : CProjectBackups(CProjectBackups::DefaultPath()).List())
        listContents << QString::fromUtf8(ReadAll(backup.strPath));
    return listContents;
}
} // namespace

// The first save replaces nothing; a save that changes nothing keeps nothing. Several within one second
// still keep each.
void TestProjectFile::changedSavesKeepWhatTheyReplace()
{
    const QString strProject = GetProjectFilePath();
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Mgr().SaveProject());
    const QString strFirst = QString::fromUtf8(ReadAll(strProject));
    QVERIFY(BackupContents().isEmpty());
    QVERIFY(fx.Mgr().AddScene("One"));
    QVERIFY(fx.Mgr().SaveProject());
    const QString strSecond = QString::fromUtf8(ReadAll(strProject));
    QVERIFY(fx.Mgr().SaveProject());
    QCOMPARE(BackupContents(), QStringList{strFirst});
    QVERIFY(fx.Mgr().AddScene("Two"));
    QVERIFY(fx.Mgr().SaveProject());
    QCOMPARE(BackupContents(), QStringList({strFirst, strSecond}));
    QVERIFY(ReadAll(strProject).contains("name=\"Two\""));
}

void TestProjectFile::backupsKeepTheNewest()
{
    const QString strFolder = CProjectBackups::DefaultPath();
    for (int i = 0; i < CProjectBackups::kMaxKept; ++i)
        QVERIFY(!m_pHome
                     ->WriteFile(
                         QString("DUDUdidaVU/backup/project-20260101-0000%1.hoi").arg(i, 2, 10, QChar('0')),
                         "<hoi/>")
                     .isEmpty());
    QVERIFY(!m_pHome->WriteFile("DUDUdidaVU/backup/notes.txt", "mine").isEmpty());
    QVERIFY(!m_pHome->WriteFile("DUDUdidaVU/project.hoi", "<hoi>replaced</hoi>").isEmpty());
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Mgr().SaveProject());
    const QVector<CProjectBackups::T_Backup> vecBackups = CProjectBackups(strFolder).List();
    QCOMPARE(vecBackups.size(), CProjectBackups::kMaxKept);
    QCOMPARE(QFileInfo(vecBackups.first().strPath).fileName(), QString("project-20260101-000001.hoi"));
    QCOMPARE(ReadAll(vecBackups.last().strPath), QByteArray("<hoi>replaced</hoi>"));
    QVERIFY(QFileInfo::exists(strFolder + "notes.txt"));
}

// What an import replaces is kept before it goes, whether or not anything is saved after; an empty
// configuration, or one the newest backup holds already, is not kept again.
void TestProjectFile::backupBeforeImportHoldsTheConfiguration()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Mgr().KeepProjectBackup());
    QVERIFY(BackupContents().isEmpty());
    QVERIFY(fx.Import(Project("<item name=\"Old\" row_count=\"1\" col_count=\"1\"/>")));
    const QString strOld = QString::fromUtf8(CProjectWriter(fx.Mgr()).Document());
    QVERIFY(fx.Mgr().KeepProjectBackup());
    QVERIFY(fx.Mgr().KeepProjectBackup());
    fx.Mgr().ClearAll();
    QVERIFY(fx.Import(Project("<item name=\"New\" row_count=\"1\" col_count=\"1\"/>")));
    QCOMPARE(BackupContents(), QStringList{strOld});
    QVERIFY(strOld.contains("name=\"Old\""));
}

void TestProjectFile::loadProjectReadsProductStartProjects()
{
    QString strFolder;
    QVERIFY(GetDataFolder(strFolder, true));
    QVERIFY(!m_pHome
                 ->WriteFile(strFolder.mid(m_pHome->Path().size() + 1) + "TA.hoi",
                             "<hoi><devices>" + DevItem("TA-1") + "</devices></hoi>")
                 .isEmpty());
    QVERIFY(!m_pHome
                 ->WriteFile(strFolder.mid(m_pHome->Path().size() + 1) + "RA.hoi",
                             "<config><devices>" + DevItem("RA-1") + "</devices></config>")
                 .isEmpty());
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    QVERIFY(fx.Mgr().LoadProject());
    QCOMPARE(fx.Mgr().DevCount(), 1);
    QCOMPARE(fx.Mgr().DevAt(0)->GetHostName(), QString("TA-1"));
}

void TestProjectFile::clearAllEmptiesEverything()
{
    CProjectFixture fx;
    QVERIFY(fx.IsValid());
    const QByteArray content =
        Project("<item name=\"S\" row_count=\"1\" col_count=\"1\"><devices><item pos_row=\"0\""
                " pos_col=\"0\" tx=\"TA-1|\" rx=\"RA-1\"/></devices></item>",
                "<item type=\"3\" scene=\"S\"/><item type=\"4\"/>");
    QVERIFY(fx.Import(content));
    const QString strDump = Dump(fx.Mgr());
    fx.Mgr().ClearAll();
    QCOMPARE(fx.Mgr().DevCount(), 0);
    QCOMPARE(fx.Mgr().SceneCount(), 0);
    QCOMPARE(fx.Mgr().Schedules().GetSchedules().size(), 0);
    // The same file fills the emptied configuration as before.
    QVERIFY(fx.Import(content));
    QCOMPARE(Dump(fx.Mgr()), strDump);
}

HOI_TEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
