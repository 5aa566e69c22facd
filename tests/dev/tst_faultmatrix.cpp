// Every fault the simulated devices can show, against every operation on a device: each operation ends
// in exactly one completion with the result the fault calls for, and once the fault is gone the same
// operation succeeds on the same device objects.
#include "hoicomm/basecomm.h"
#include "hoidev/hoidev.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiirctrl/ircodedb.h"
#include "hoiprod/volparam.h"
#include "testinstallation.h"
#include "testmain.h"
#include "testsupport.h"

#include <QSet>
#include <QtTest>

#include <memory>

using namespace HoiTest;

namespace {
const QString kTxHost = "ZTX110-0d0000000001"; // prefix ast_, audio ports
const QString kRxHost = "ZRX200-0d00000000a1"; // infrared, serial, CEC and OSD
const QString kTxAddr = "10.77.4.1";
const QString kRxAddr = "10.77.4.11";

// Short enough for the whole matrix to run in seconds, long enough for a loaded machine to answer.
constexpr int kRetryMs = 500;
constexpr int kReplyTimeoutMs = 300;
// Still a retry after the first failed attempt, one attempt less to wait for.
constexpr int kConnectAttempts = 2;
// Delayed replies that still arrive well within the reply time-out.
constexpr int kHarmlessDelayMs = 40;

enum E_Op
{
    E_OP_READ_BACK,
    E_OP_IP_SETTINGS,
    E_OP_RESET_DEFAULT,
    E_OP_RESET_EDID,
    E_OP_OSD,
    E_OP_PARAM,
    E_OP_OPTION,
    E_OP_CONFIG,
    E_OP_EVENT,
    E_OP_VOLUME,
    E_OP_SERIAL,
    E_OP_CEC,
    E_OP_INFRARED,
    E_OP_REBOOT,
    E_OP_APPLY,
};

struct T_OpInfo
{
    E_Op eOp;
    const char* szName;
    // More than one command line waits for a prompt (a fault after the first command's prompt still hits
    // it; a reboot is done without one).
    bool bSeveralLines;
};

const T_OpInfo kOps[] = {
    {E_OP_READ_BACK, "read-back", true},
    {E_OP_IP_SETTINGS, "ip settings", true},
    {E_OP_RESET_DEFAULT, "reset", false},
    {E_OP_RESET_EDID, "edid reset", false},
    {E_OP_OSD, "osd", false},
    {E_OP_PARAM, "param write", false},
    {E_OP_OPTION, "option write", false},
    {E_OP_CONFIG, "config write", false},
    {E_OP_EVENT, "event", false},
    {E_OP_VOLUME, "volume", false},
    {E_OP_SERIAL, "serial", false},
    {E_OP_CEC, "cec", false},
    {E_OP_INFRARED, "infrared", false},
    {E_OP_REBOOT, "reboot", false},
    {E_OP_APPLY, "apply", true},
};

// What the operations end in under one fault. The telnet result is that of every operation through the
// command channel; the others are the exceptions.
struct T_Fault
{
    const char* szName;
    QJsonObject faults;
    E_CommResult eTelnet;
    E_CommResult eSeveralLines; // operations of more than one line
    E_CommResult eReboot;
    E_CommResult eInfrared;
};

const QList<T_Fault>& Faults()
{
    static const QList<T_Fault> faults{
        {"none", {}, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED},
        {"no_discovery", {{"no_discovery", true}}, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED},
        {"offline", {{"offline", true}}, E_CR_FAILED, E_CR_FAILED, E_CR_FAILED, E_CR_FAILED},
        {"refuse_tcp", {{"refuse_tcp", true}}, E_CR_FAILED, E_CR_FAILED, E_CR_FAILED, E_CR_SUCCEED},
        {"no_prompt", {{"no_prompt", true}}, E_CR_TIMEOUT, E_CR_TIMEOUT, E_CR_TIMEOUT, E_CR_SUCCEED},
        {"no_prompt_after 2",
         {{"no_prompt_after", 2}},
         E_CR_SUCCEED,
         E_CR_TIMEOUT,
         E_CR_SUCCEED,
         E_CR_SUCCEED},
        {"close_after 1", {{"close_after", 1}}, E_CR_FAILED, E_CR_FAILED, E_CR_SUCCEED, E_CR_SUCCEED},
        {"reply_delay_ms",
         {{"reply_delay_ms", kHarmlessDelayMs}},
         E_CR_SUCCEED,
         E_CR_SUCCEED,
         E_CR_SUCCEED,
         E_CR_SUCCEED},
        {"wrong_identity",
         {{"wrong_identity", true}},
         E_CR_SUCCEED,
         E_CR_SUCCEED,
         E_CR_SUCCEED,
         E_CR_SUCCEED},
        {"incorrect_password",
         {{"incorrect_password", true}},
         E_CR_FAILED,
         E_CR_FAILED,
         E_CR_FAILED,
         E_CR_SUCCEED},
        {"long_line", {{"long_line", 3000}}, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED},
        {"zero_bytes", {{"zero_bytes", true}}, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED},
        {"cut_replies", {{"cut_replies", 5}}, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED},
        {"ir_closed", {{"ir_closed", true}}, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_SUCCEED, E_CR_FAILED},
    };
    return faults;
}

QStringList Texts(const QList<E_CommResult>& results)
{
    QStringList texts;
    for (E_CommResult eResult : results) {
        switch (eResult) {
        case E_CR_SUCCEED:
            texts << "succeed";
            break;
        case E_CR_FAILED:
            texts << "failed";
            break;
        case E_CR_CONNECT_TIMEOUT:
            texts << "connect timeout";
            break;
        case E_CR_TIMEOUT:
            texts << "timeout";
            break;
        }
    }
    return texts;
}

E_CommResult Expected(const T_Fault& fault, const T_OpInfo& op)
{
    if (op.eOp == E_OP_INFRARED)
        return fault.eInfrared;
    if (op.eOp == E_OP_REBOOT)
        return fault.eReboot;
    const E_CommResult eResult = op.bSeveralLines ? fault.eSeveralLines : fault.eTelnet;
    // A scene tells only whether it was applied.
    return op.eOp == E_OP_APPLY && eResult != E_CR_SUCCEED ? E_CR_FAILED : eResult;
}
} // namespace

Q_DECLARE_METATYPE(E_Op)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void operationUnderFault_data();
    void operationUnderFault();

signals:
    void OnResult();

private:
    // Waits until nCount results are in.
    bool WaitForResults(int nCount);
    bool SetFaults(const QJsonObject& faults);
    bool WaitUntilBooted();
    // Starts the operation; its completion arrives in m_results.
    bool Start(E_Op eOp);
    CHOIDev* Subject(E_Op eOp) const { return eOp == E_OP_VOLUME ? m_pTx : m_pRx; }
    CHOIDev* MakeDev(const QString& strHostName, const QString& strIp);
    // Marks the journal; returns the index of the first entry after the mark, -1 on failure.
    int Mark();
    // The entries of one device and kind from index nFrom on.
    QList<QJsonObject> Since(int nFrom, const QString& strHost, const QString& strKind);

    CTestInstallation m_installation;
    CSimProcess m_sim;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    CIrCodeDb m_db;
    QObject m_devices;
    CHOIDev* m_pTx = nullptr;
    CHOIDev* m_pRx = nullptr;
    CHOIScene* m_pScene = nullptr;
    E_Op m_eOp = E_OP_READ_BACK;
    QList<E_CommResult> m_results;
};

void TestFaultMatrix::initTestCase()
{
    QVERIFY2(CSandboxEnv::IsInside(), "runs only inside scripts/sandbox");
    QVERIFY(m_installation.Load(HOI_FAULTMATRIX_TEST_CONFIG));
    QString strError;
    QVERIFY2(m_installation.Start(m_sim, {}, {}, &strError), qPrintable(strError));
    m_pMgr = std::make_unique<CHOIDevMgr>();
    m_pMgr->DevFactory().Options().nConnectRetryMs = kRetryMs;
    m_pMgr->DevFactory().Options().nReplyTimeoutMs = kReplyTimeoutMs;
    QVERIFY(m_pMgr->LoadProducts());
    m_pTx = MakeDev(kTxHost, kTxAddr);
    m_pRx = MakeDev(kRxHost, kRxAddr);
    m_pScene = m_pMgr->AddScene("Matrix");
    m_pScene->SetSize(1, 1);
    QVERIFY(m_pScene->RestoreCell(0, 0, {m_pTx}, m_pRx));
    connect(m_pScene, &CHOIScene::OnStatusChange, this, [this](CHOIScene*, E_SceneStatus eStatus) {
        m_results << (eStatus == E_SS_APPLIED ? E_CR_SUCCEED : E_CR_FAILED);
        emit OnResult();
    });
}

void TestFaultMatrix::cleanupTestCase()
{
    delete m_pTx;
    delete m_pRx;
    m_pMgr.reset();
    m_sim.Stop();
}

// Every case starts from closed channels and a device that is up.
void TestFaultMatrix::init()
{
    m_results.clear();
    m_pTx->CloseChannel();
    m_pRx->CloseChannel();
    QVERIFY(SetFaults({}));
    QVERIFY(WaitUntilBooted());
}

CHOIDev* TestFaultMatrix::MakeDev(const QString& strHostName, const QString& strIp)
{
    // Outside the registry: the manager would remove a device that fails its identity check.
    CHOIDev* pDev = m_pMgr->DevFactory().MakeDeviceByHostName(strHostName, &m_devices);
    pDev->SetIpAddr(strIp);
    pDev->SetMaxConnectCount(kConnectAttempts);
    connect(pDev, &CHOIDev::OnCmdCompleted, this,
            [this](CHOIDev* pFrom, E_ControlObject, E_CommResult eResult) {
                // An apply reports through the scene; the devices' own completions are the scene's business.
                if (m_eOp != E_OP_APPLY && pFrom) {
                    m_results << eResult;
                    emit OnResult();
                }
            });
    return pDev;
}

bool TestFaultMatrix::WaitForResults(int nCount)
{
    QSignalSpy spy(this, &TestFaultMatrix::OnResult);
    while (m_results.size() < nCount) {
        if (!spy.wait(kMediumMs))
            return false;
    }
    return true;
}

bool TestFaultMatrix::SetFaults(const QJsonObject& faults)
{
    return m_sim.Control({{"cmd", "faults"}, {"host", "*"}, {"clear", true}, {"set", faults}})
        .value("ok")
        .toBool();
}

bool TestFaultMatrix::WaitUntilBooted()
{
    return WaitUntil(
        [this] {
            const QJsonObject state = m_sim.Control({{"cmd", "state"}, {"host", kRxHost}});
            return state.value("ok").toBool() &&
                   !state.value("device").toObject().value("rebooting").toBool();
        },
        kMediumMs);
}

bool TestFaultMatrix::Start(E_Op eOp)
{
    m_eOp = eOp;
    switch (eOp) {
    case E_OP_READ_BACK:
        return m_pRx->UpdateFromDev();
    case E_OP_IP_SETTINGS:
        return m_pRx->ApplyToDev(CHOIDev::E_IM_STATIC, kRxAddr, "255.255.0.0");
    case E_OP_RESET_DEFAULT:
        return m_pRx->ResetDefault();
    case E_OP_RESET_EDID:
        return m_pRx->ResetEdid();
    case E_OP_OSD:
        return m_pRx->SetOsd(true);
    case E_OP_PARAM:
        return m_pRx->SetParam("scene", "Hall 1", true);
    case E_OP_OPTION:
        return m_pRx->SetOption("fvo", "auto", true);
    case E_OP_CONFIG:
        return m_pRx->SendConfig("--hdcp-enable=y", true);
    case E_OP_EVENT:
        return m_pRx->ConnectToDev() && m_pRx->SendEvent("e_reconnect");
    case E_OP_VOLUME: {
        T_VolParam volume;
        volume.nMask = T_VolParam::E_VM_GAIN;
        volume.nGain = 20;
        return m_pTx->SetVolParam(1, 1, volume, true);
    }
    case E_OP_SERIAL:
        return m_pRx->SendSerialMsg("PWR ON", true, CHOIDev::BAUD9600, 8, CHOIDev::PAR_NONE, 1);
    case E_OP_CEC:
        return m_pRx->SendCec(false);
    case E_OP_INFRARED:
        return m_pRx->SendIrKey(&m_db, "Velmora_TV_LX40", "Power");
    case E_OP_REBOOT:
        return m_pRx->Reboot();
    case E_OP_APPLY:
        return m_pScene->Apply(E_ApplyMode::E_AM_BY_HAND);
    }
    return false;
}

void TestFaultMatrix::operationUnderFault_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<E_Op>("op");
    QTest::addColumn<E_CommResult>("result");
    for (const T_Fault& fault : Faults()) {
        for (const T_OpInfo& op : kOps)
            QTest::addRow("%s, %s", fault.szName, op.szName) << fault.faults << op.eOp << Expected(fault, op);
    }
}

void TestFaultMatrix::operationUnderFault()
{
    QFETCH(QJsonObject, faults);
    QFETCH(E_Op, op);
    QFETCH(E_CommResult, result);
    // The channel warns of every over-long line, as many times as the output comes in pieces; here
    // that is the fault itself.
    const CWarningsOff expected(faults.contains("long_line") ? "hoi.comm.warning=false" : QString());
    QVERIFY(SetFaults(faults));
    QVERIFY(Start(op));
    QVERIFY(WaitForResults(1));
    QCOMPARE(Texts(m_results), Texts({result}));
    const bool bImpostor = faults.contains("wrong_identity") && op == E_OP_READ_BACK;
    if (bImpostor)
        QVERIFY(!m_pRx->IsVerified());

    // Usable again: the same operation on the same objects, the fault gone; the devices receive what it
    // sends and nothing left over from the failed one.
    QVERIFY(SetFaults({}));
    QVERIFY(WaitUntilBooted());
    const int nFrom = Mark();
    QVERIFY(nFrom >= 0);
    QVERIFY(Start(op));
    QVERIFY(WaitForResults(2));
    QCOMPARE(Texts(m_results), Texts({result, E_CR_SUCCEED}));
    if (bImpostor)
        QVERIFY(m_pRx->IsVerified());
    if (op == E_OP_INFRARED) {
        // The link closes after its last frame: once the device has seen it go, it has every frame.
        QVERIFY(
            WaitUntil([&] { return Fields(Since(nFrom, kRxHost, "disconnect"), "service").contains("ir"); },
                      kMediumMs));
        QCOMPARE(Since(nFrom, kRxHost, "ir_frame").size(), 1);
    }
    for (const QString& strHost : {kTxHost, kRxHost}) {
        const QStringList lines = Fields(Since(nFrom, strHost, "command"), "text");
        QCOMPARE(lines.size(), QSet<QString>(lines.begin(), lines.end()).size());
    }
}

int TestFaultMatrix::Mark()
{
    const QString strText = QTest::currentDataTag();
    if (!m_sim.Control({{"cmd", "mark"}, {"text", strText}}).value("ok").toBool())
        return -1;
    const auto isMark = [&strText](const QJsonObject& e) { return e.value("text").toString() == strText; };
    if (!m_sim.Journal().WaitFor(QString(), "mark", kMediumMs, isMark))
        return -1;
    const QList<QJsonObject>& entries = m_sim.Journal().Entries();
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).value("kind").toString() == "mark" && isMark(entries.at(i)))
            return i + 1;
    }
    return -1;
}

QList<QJsonObject> TestFaultMatrix::Since(int nFrom, const QString& strHost, const QString& strKind)
{
    m_sim.Journal().Refresh();
    QList<QJsonObject> selected;
    const QList<QJsonObject>& entries = m_sim.Journal().Entries();
    for (int i = nFrom; i < entries.size(); ++i) {
        if (entries.at(i).value("host").toString() == strHost &&
            entries.at(i).value("kind").toString() == strKind)
            selected << entries.at(i);
    }
    return selected;
}

HOI_TEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
