// A device's output as the network delivers it, from the first byte of the connection: telnet
// negotiation, the login dialogue and the shell's replies to the reads in flight, cut into arbitrary
// chunks. The channel must neither crash nor keep more than the unterminated tail of the output, and
// what it shows of the output never holds the login password.
#include "fakecomm.h"
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoicomm/devcommands.h"

#include <QStringList>

#include <cstdlib>

using HoiTest::CFakeComm;

namespace {
const QByteArray kPassword("s3cr3t!");

// The app.ini of a login with a password, written once.
const QString& PasswordIni()
{
    static const QString s_strPath = HoiFuzz::WriteFile("app.ini", "telnet_password=" + kPassword + "\n");
    return s_strPath;
}

// What the channel may keep of the output between two chunks: less than the longest tail it keeps.
constexpr int kMaxKeptBytes = 1024;

// One bit of the input each: the commands in the queue when the device starts to talk.
void QueueCommands(CFakeComm& comm, quint8 nWhich)
{
    if (nWhich & 0x01)
        comm.ReadParam("scene", CBaseComm::kReadValue);
    if (nWhich & 0x02)
        comm.GetOption("vi");
    if (nWhich & 0x04)
        comm.ReadConfig("ip");
    if (nWhich & 0x08)
        comm.VerifyDevId(true);
    if (nWhich & 0x10)
        comm.ReadMonitorInfo();
    if (nWhich & 0x20)
        comm.ReadParam("ch_select", CBaseComm::kReadRaw);
    if (nWhich & 0x40)
        comm.PushSendData(CDevCommands::kRebootLine, true);
    if (nWhich & 0x80)
        comm.WriteParam("scene", "Lobby");
}

// Listeners that reset the channel or queue more while the receive path runs, as devices and scenes do.
void ConnectListeners(CFakeComm& comm, quint8 nWhich)
{
    if (nWhich & 0x01)
        QObject::connect(&comm, &CBaseComm::OnSendQueueReturn, &comm, [&comm](E_CommResult eResult) {
            if (eResult != E_CR_SUCCEED)
                comm.Reset();
        });
    if (nWhich & 0x02)
        QObject::connect(&comm, &CBaseComm::OnReadParam, &comm, [&comm] { comm.GetOption("vi"); });
    if (nWhich & 0x04)
        QObject::connect(&comm, &CBaseComm::OnLoginRefused, &comm, [&comm] { comm.Reset(); });
    if (nWhich & 0x08)
        QObject::connect(&comm, &CBaseComm::OnCommandUnknown, &comm, [&comm] { comm.ClearSendQueue(); });
    if (nWhich & 0x10)
        QObject::connect(&comm, &CBaseComm::OnVertifyDevId, &comm, [&comm] { comm.Reset(); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    PasswordIni();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const quint8 nSetup = input.TakeByte();
    const bool bPassword = nSetup & 0x80;
    CFakeComm comm(nSetup & 0x01 ? "ast_" : "", "1", nullptr,
                   bPassword ? PasswordIni() : QString("/nonexistent/app.ini"));
    QByteArray shown;
    QObject::connect(&comm, &CBaseComm::OnRecvData, [&shown](const QByteArray& data) { shown += data; });
    comm.SetChallengeSeed(nSetup);
    ConnectListeners(comm, nSetup >> 1);
    QueueCommands(comm, input.TakeByte());
    comm.Open();
    for (const QByteArray& chunk : input.TakeChunks()) {
        comm.Feed(chunk);
        if (comm.RecvBufferSize() >= kMaxKeptBytes)
            std::abort();
    }
    if (bPassword && shown.contains(kPassword))
        std::abort();
    return 0;
}
