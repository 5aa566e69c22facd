// The infrared, serial and CEC dialogs against the simulator, inside the sandbox: what each checked device
// receives for a key or a message, and the wait for the devices, which ends for every one of them, on
// success, on failure, for a device whose shell never answers and for an address where no one is.
#include "consolefixture.h"
#include "devtreefixture.h"
#include "dialoghooks.h"
#include "dlgcecctrl.h"
#include "dlgirctrl.h"
#include "dlgserialmsg.h"
#include "hoiirctrl/ircodedb.h"
#include "hoiirctrl/irframe.h"
#include "modalwatcher.h"
#include "simfixture.h"
#include "testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kTx = "ZTX100-0d0000000c01";
const QString kRx = "ZRX200-0d0000000c11";
const QString kWall = "ZRX500-0d0000000c12";
// Takes connections but never prompts.
const QString kSilent = "ZRX200-0d0000000c13";
// No device answers at its address.
const QString kNobody = "ZRX200-0d0000000c99";
const QMap<QString, QString> kAddresses{{kTx, "10.77.5.1"},
                                        {kRx, "10.77.5.11"},
                                        {kWall, "10.77.5.12"},
                                        {kSilent, "10.77.5.13"},
                                        {kNobody, "10.77.5.99"}};

const QString kTv = "Velmora_TV_LX40";
const QString kProjector = "Velmora_Projector_P2";

constexpr int kRetryMs = 300;
constexpr int kReplyTimeoutMs = 1000;
} // namespace

class TestRemoteSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keyReachesEveryCheckedDevice();
    void waitEnds_data();
    void waitEnds();
    void removedDeviceIsNotWaitedFor();
    void serialMessages_data();
    void serialMessages();
    void cecOnAndOff();

private:
    CHOIDev* Dev(const QString& strHost) const { return m_mapDevs.value(strHost); }
    QDialog* Prepare(const QString& strKind);
    void Send(QDialog* pDlg, const QString& strKind);

    std::unique_ptr<CSimProcess> m_pSim;
    std::unique_ptr<CConsoleFixture> m_pFixture;
    QMap<QString, CHOIDev*> m_mapDevs;
};

void TestRemoteSandbox::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
}

void TestRemoteSandbox::init()
{
    m_pSim = std::make_unique<CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), HOI_REMOTE_CONFIG, {}, &strError), qPrintable(strError));
    m_pFixture = std::make_unique<CConsoleFixture>();
    m_pFixture->SetTimeoutsMs(kRetryMs, kReplyTimeoutMs);
    QVERIFY(m_pFixture->IsValid());
    m_mapDevs.clear();
    for (const QString& strHost : {kTx, kRx, kWall, kSilent, kNobody}) {
        CHOIDev* pDev = m_pFixture->AddDev(strHost, kAddresses.value(strHost));
        pDev->SetIrDev(kTv);
        m_mapDevs.insert(strHost, pDev);
    }
}

void TestRemoteSandbox::cleanup()
{
    DialogHooks::DestroySharedDialogs();
    m_pFixture.reset();
    if (m_pSim)
        m_pSim->Stop();
    m_pSim.reset();
}

QDialog* TestRemoteSandbox::Prepare(const QString& strKind)
{
    if (strKind == "ir")
        return CDlgIrCtrl::PrepareDlg(nullptr, nullptr);
    if (strKind == "serial") {
        CDlgSerialMsg* pDlg = CDlgSerialMsg::PrepareDlg(nullptr, nullptr);
        pDlg->findChild<QPlainTextEdit*>("edtMsg")->setPlainText("hello");
        return pDlg;
    }
    return CDlgCECCtrl::PrepareDlg(nullptr, nullptr);
}

void TestRemoteSandbox::Send(QDialog* pDlg, const QString& strKind)
{
    const char* szButton = strKind == "ir"       ? "btnKey_Power"
                           : strKind == "serial" ? "btnSendMsg"
                                                 : "btnOpenMsg";
    pDlg->findChild<QPushButton*>(szButton)->click();
}

void TestRemoteSandbox::keyReachesEveryCheckedDevice()
{
    Dev(kWall)->SetIrDev(kProjector);
    CIrCodeDb db;
    QDialog* pDlg = CDlgIrCtrl::PrepareDlg(nullptr, Dev(kRx));
    CheckDevices(pDlg, {Dev(kTx), Dev(kRx), Dev(kWall)});
    const QList<QPair<QString, QString>> listKeys{{"Power", "btnKey_Power"}, {"Menu", "btnKey_Menu"}};
    for (const auto& key : listKeys) {
        const QString& strKey = key.first;
        pDlg->findChild<QPushButton*>(key.second)->click();
        QVERIFY(!pDlg->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(pDlg->isEnabled(), kMediumMs);
        for (const QString& strHost : {kTx, kRx, kWall}) {
            QCOMPARE(DevColor(pDlg, Dev(strHost)), QColor(Qt::darkGreen));
            QByteArray frame;
            QVERIFY(BuildIrFrame(db, Dev(strHost)->GetIrDev(), strKey, frame));
            QVERIFY2(m_pSim->Journal().WaitFor(strHost, "ir_frame", kMediumMs,
                                               [&frame](const QJsonObject& entry) {
                                                   return entry.value("hex").toString() ==
                                                          QString::fromLatin1(frame.toHex());
                                               }),
                     qPrintable(strHost + " " + strKey));
        }
    }
    for (const QString& strHost : {kTx, kRx, kWall}) {
        const QList<QJsonObject> frames = m_pSim->Journal().Select(strHost, "ir_frame");
        QCOMPARE(frames.size(), 2);
        for (const QJsonObject& frame : frames)
            QVERIFY(frame.value("valid").toBool());
    }
    QCOMPARE(m_pSim->Journal().Select(kSilent, "ir_frame").size(), 0);
}

void TestRemoteSandbox::waitEnds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<bool>("succeeds");

    const QJsonObject none;
    QTest::newRow("ir") << "ir" << kRx << none << true;
    QTest::newRow("ir, port closed") << "ir" << kRx << QJsonObject{{"ir_closed", true}} << false;
    // The infrared port takes frames and answers nothing anyway: a silent shell makes no difference.
    QTest::newRow("ir, silent shell") << "ir" << kSilent << none << true;
    QTest::newRow("ir, no one there") << "ir" << kNobody << none << false;
    QTest::newRow("serial") << "serial" << kRx << none << true;
    QTest::newRow("serial, refused") << "serial" << kRx << QJsonObject{{"refuse_tcp", true}} << false;
    QTest::newRow("serial, silent") << "serial" << kSilent << none << false;
    QTest::newRow("serial, no one there") << "serial" << kNobody << none << false;
    QTest::newRow("cec") << "cec" << kRx << none << true;
    QTest::newRow("cec, refused") << "cec" << kRx << QJsonObject{{"refuse_tcp", true}} << false;
    QTest::newRow("cec, silent") << "cec" << kSilent << none << false;
}

void TestRemoteSandbox::waitEnds()
{
    QFETCH(QString, kind);
    QFETCH(QString, host);
    QFETCH(QJsonObject, faults);
    QFETCH(bool, succeeds);
    if (!faults.isEmpty())
        QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", host}, {"set", faults}}).value("ok").toBool());
    QDialog* pDlg = Prepare(kind);
    CheckDevices(pDlg, {Dev(host)});
    CModalWatcher watcher;
    Send(pDlg, kind);
    QVERIFY(!pDlg->isEnabled());
    QCOMPARE(DevColor(pDlg, Dev(host)), QColor(Qt::black));
    QTRY_VERIFY_WITH_TIMEOUT(pDlg->isEnabled(), kLongMs);
    QCOMPARE(DevColor(pDlg, Dev(host)), succeeds ? QColor(Qt::darkGreen) : QColor(Qt::red));
    QCOMPARE(watcher.Shown().size(), 0);
}

void TestRemoteSandbox::removedDeviceIsNotWaitedFor()
{
    QDialog* pDlg = Prepare("serial");
    QCOMPARE(ListedNames(pDlg).size(), 4); // all but the RX-500, which has no serial port
    CheckDevices(pDlg, {Dev(kSilent)});
    Send(pDlg, "serial");
    QVERIFY(!pDlg->isEnabled());
    QVERIFY(m_pFixture->Mgr().RemoveDevice(Dev(kSilent)));
    QVERIFY(pDlg->isEnabled());
    QCOMPARE(ListedNames(pDlg).size(), 3);
}

void TestRemoteSandbox::serialMessages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QStringList>("settings"); // baud rate, parity, data bits, stop bits as shown
    QTest::addColumn<QString>("received");     // the text between the quotes of the device's command line
    QTest::addColumn<QString>("receivedSettings");

    const QStringList defaults{"115200", "None", "8", "1"};
    QTest::newRow("a line break inside") << "A\nB" << false << defaults << "AB"
                                         << "115200-8n1";
    QTest::newRow("CR LF inside, CR LF added") << "A\r\nB\r" << true << defaults << "AB"
                                               << "115200-8n1";
    QTest::newRow("other settings") << "status?" << false << QStringList{"9600", "Even", "7", "2"}
                                    << "status?"
                                    << "9600-7e2";
    QTest::newRow("odd parity, 5 bits") << "x" << true << QStringList{"50", "Odd", "5", "1"} << "x"
                                        << "50-5o1";
    // A message never acts on the device's shell: what would end the quotes or expand is escaped.
    QTest::newRow("quotes and a command") << "\"; reboot; \"" << false << defaults << "\\\"; reboot; \\\""
                                          << "115200-8n1";
    QTest::newRow("expansions") << "$(reboot) `reboot` $HOME \\" << false << defaults
                                << "\\$(reboot) \\`reboot\\` \\$HOME \\\\"
                                << "115200-8n1";
}

void TestRemoteSandbox::serialMessages()
{
    QFETCH(QString, typed);
    QFETCH(bool, crlf);
    QFETCH(QStringList, settings);
    QFETCH(QString, received);
    QFETCH(QString, receivedSettings);
    QDialog* pDlg = CDlgSerialMsg::PrepareDlg(nullptr, Dev(kRx));
    pDlg->findChild<QPlainTextEdit*>("edtMsg")->setPlainText(typed);
    pDlg->findChild<QCheckBox*>("chkSendCrLf")->setChecked(crlf);
    pDlg->findChild<QComboBox*>("cmbBaudRate")->setCurrentText(settings.at(0));
    pDlg->findChild<QComboBox*>("cmbParity")->setCurrentText(settings.at(1));
    pDlg->findChild<QComboBox*>("cmbDataBits")->setCurrentText(settings.at(2));
    pDlg->findChild<QComboBox*>("cmbStopBits")->setCurrentText(settings.at(3));
    pDlg->findChild<QPushButton*>("btnSendMsg")->click();
    QTRY_VERIFY_WITH_TIMEOUT(pDlg->isEnabled(), kMediumMs);
    QCOMPARE(DevColor(pDlg, Dev(kRx)), QColor(Qt::darkGreen));
    QVERIFY(m_pSim->Journal().WaitFor(kRx, "serial", kMediumMs));
    const QList<QJsonObject> listSerial = m_pSim->Journal().Select(kRx, "serial");
    QCOMPARE(listSerial.size(), 1);
    QCOMPARE(listSerial.first().value("text").toString(), received);
    QCOMPARE(listSerial.first().value("crlf").toBool(), crlf);
    QCOMPARE(listSerial.first().value("settings").toString(), receivedSettings);
    QCOMPARE(listSerial.first().value("port").toString(), QString("/dev/ttyS0"));
    QVERIFY(listSerial.first().value("ok").toBool());
    // One command line, nothing else reached the shell.
    QCOMPARE(m_pSim->Journal().Select(kRx, "command").size(), 1);
    QCOMPARE(m_pSim->Journal().Select(kRx, "reboot").size(), 0);
}

void TestRemoteSandbox::cecOnAndOff()
{
    QDialog* pDlg = CDlgCECCtrl::PrepareDlg(nullptr, Dev(kRx));
    QCOMPARE(ListedNames(pDlg).size(), 4); // the decoders; the encoder has no CEC
    CheckDevices(pDlg, {Dev(kRx), Dev(kWall)});
    for (const char* szButton : {"btnOpenMsg", "btnCloseMsg"}) {
        pDlg->findChild<QPushButton*>(szButton)->click();
        QVERIFY(!pDlg->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(pDlg->isEnabled(), kMediumMs);
    }
    for (const QString& strHost : {kRx, kWall}) {
        QCOMPARE(DevColor(pDlg, Dev(strHost)), QColor(Qt::darkGreen));
        QVERIFY(m_pSim->Journal().WaitFor(
            strHost, "cec", kMediumMs, [](const QJsonObject& entry) { return !entry.value("on").toBool(); }));
        QCOMPARE(Fields(m_pSim->Journal().Select(strHost, "cec"), "on"), QStringList({"true", "false"}));
    }
}

HOI_TEST_MAIN(TestRemoteSandbox)
#include "tst_remotesandbox.moc"
