// The infrared link against the simulated devices in the sandbox: frames built from the shipped code
// database reach the device valid and in order; a closed port and an absent device give their results.
#include "hoiirctrl/ircodedb.h"
#include "hoiirctrl/ircomm.h"
#include "hoiirctrl/irframe.h"
#include "simfixture.h"
#include "testmain.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {
using HoiTest::CSandboxEnv;
using HoiTest::kMediumMs;

// The name under which the simulator's journal and its control commands know the device. It must
// denote the same device as kRxAddress, which is where the link connects.
const QString kRx = "ZRX200-0a0000000001";
const QString kRxAddress = "10.77.1.1";
constexpr quint16 kIrPort = 10000;
} // namespace

// One simulator process serves all the tests, so a fault set in one test stays in force until it
// is cleared.
class TestSandboxIr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void framesArriveValidInOrder();
    void closedPortFails();
    void absentDeviceTimesOut();

private:
    // Stays null when the tests are skipped outside the sandbox.
    std::unique_ptr<HoiTest::CSimProcess> m_pSim;
};

void TestSandboxIr::initTestCase()
{
    // A skip in initTestCase() makes Qt Test leave out the test functions, so they can use m_pSim
    // without checking it.
    if (!CSandboxEnv::IsInside())
        QSKIP("talks to simulated devices: runs only through scripts/sandbox (ctest does)");
    m_pSim = std::make_unique<HoiTest::CSimProcess>();
    QString strError;
    QVERIFY2(m_pSim->Start(CSandboxEnv::DevSim(), CSandboxEnv::Config(), {}, &strError),
             qPrintable(strError));
}

void TestSandboxIr::cleanupTestCase()
{
    // Qt Test calls this slot even after initTestCase() was skipped, when there is no process to
    // stop.
    if (m_pSim)
        QCOMPARE(m_pSim->Stop(), 0);
}

// Queues four frames before connecting, then compares the simulator's journal with them by index:
// entry i belongs to keys[i] and frames[i]. This needs a journal without earlier ir_frame entries
// for this device, so a test that sends frames to it must not run before this one.
void TestSandboxIr::framesArriveValidInOrder()
{
    const CIrCodeDb codeDb;
    const QList<QPair<QString, QString>> keys = {{"Velmora_TV_LX40", "Power"},
                                                 {"Velmora_TV_LX40", "Mute"},
                                                 {"Velmora_TV_LX40", "Number1"},
                                                 {"Tessaly_Sound_Bar_S3", "Output"}};
    CIrComm link(kRxAddress, kIrPort);
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QList<QByteArray> frames;
    for (const auto& key : keys) {
        QByteArray frame;
        QVERIFY(BuildIrFrame(codeDb, key.first, key.second, frame));
        frames << frame;
        QVERIFY(link.PushFrame(frame));
    }
    QVERIFY(link.Connect());
    QVERIFY(results.wait(kMediumMs));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_SUCCEED);

    auto& journal = m_pSim->Journal();
    // The link's success and the journal entries come from different processes, so the entries may
    // arrive later. The condition ignores the single entry it is given and counts all of them,
    // which holds only when the last frame is in.
    QVERIFY(journal.WaitFor(kRx, "ir_frame", kMediumMs, [&journal, &frames](const QJsonObject&) {
        return journal.Select(kRx, "ir_frame").size() == frames.size();
    }));
    const QList<QJsonObject> received = journal.Select(kRx, "ir_frame");
    QCOMPARE(received.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        quint32 nIdCode = 0;
        quint32 nOperateCode = 0;
        quint32 nFrequenceCode = 0;
        QByteArray code;
        // The expected fields are read from the database again and not cut out of the frame, so
        // the device's decoding is checked against the source of the values.
        QVERIFY(codeDb.GetIrCode(keys.at(i).first, keys.at(i).second, nIdCode, nOperateCode, nFrequenceCode,
                                 code));
        const QJsonObject& entry = received.at(i);
        // Checked before the fields, so that a rejected frame fails with the device's own error
        // text.
        QVERIFY2(entry.value("valid").toBool(), qPrintable(entry.value("error").toString()));
        QCOMPARE(entry.value("bytes").toInt(), frames.at(i).size());
        QCOMPARE(entry.value("hex").toString().toLatin1(), frames.at(i).toHex());
        // An id may exceed the range of int, as 3720772021 does, and toInt() would then give its
        // default of 0. A double holds every 32-bit value exactly.
        QCOMPARE(quint32(entry.value("id_code").toDouble()), nIdCode);
        QCOMPARE(quint32(entry.value("operate_code").toDouble()), nOperateCode);
        QCOMPARE(quint32(entry.value("frequency_code").toDouble()), nFrequenceCode);
        QCOMPARE(entry.value("code").toString().toLatin1(), code.toHex());
    }
}

// The device stays up and only its infrared port is closed, so the link must report E_CR_FAILED
// and not a timeout.
void TestSandboxIr::closedPortFails()
{
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", kRx}, {"set", QJsonObject{{"ir_closed", true}}}})
                .value("ok")
                .toBool());
    CIrComm link(kRxAddress, kIrPort);
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QVERIFY(link.PushFrame(BuildIrFrame(1, 2, 3, "x")));
    QVERIFY(link.Connect());
    QVERIFY(results.wait(kMediumMs));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_FAILED);
    // Opens the port again for whatever uses the shared simulator next.
    QVERIFY(m_pSim->Control({{"cmd", "faults"}, {"host", kRx}, {"clear", true}}).value("ok").toBool());
}

// Nobody answers at this address of the console's network: the link gives up after its 2000 ms.
void TestSandboxIr::absentDeviceTimesOut()
{
    CIrComm link("10.77.9.9", kIrPort);
    QSignalSpy results(&link, &CIrComm::OnSendQueueReturn);
    QElapsedTimer clock;
    clock.start();
    // No frame was pushed: the timeout has to be reported for an empty queue too.
    QVERIFY(link.Connect());
    QVERIFY(results.wait(kMediumMs));
    // The lower bound shows that the result is a real timeout and not an early error. It leaves
    // 100 ms of slack, the 5 percent by which a coarse Qt timer may fire early.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).value<E_CommResult>(), E_CR_CONNECT_TIMEOUT);
    // Close() must return true even though no connection ever came up.
    QVERIFY(link.Close());
}

HOI_TEST_GUILESS_MAIN(TestSandboxIr)
#include "tst_sandboxir.moc"
