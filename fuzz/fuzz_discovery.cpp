// Discovery answers as anything on the network may send them: parsed, gathered per sender address and
// merged with a registry in two discoveries in a row, the devices of the first joining the registry as
// a search adds them. The registry's look-ups must find every registered device afterwards, and the
// project saved afterwards loads again.
#include "fuzzenv.h"
#include "fuzzinput.h"

#include "hoicomm/devicesearcher.h"
#include "hoidev/discoveryround.h"
#include "hoidev/hoidevmgr.h"

#include <QMetaObject>

#include <cstdlib>

namespace {
constexpr int kMaxStatusBytes = 32;
constexpr int kMaxHostNameBytes = 256;

QString SenderAddress(quint8 nByte)
{
    return QString("10.0.0.%1").arg(nByte % 8);
}

// One discovery: the answers, then the searcher's stop, delivered as the searcher delivers them.
void Discover(CHOIDevMgr& mgr, CFuzzInput& input, int nAnswers)
{
    QObject owner;
    CDiscoveryRound round(mgr.DevFactory(), mgr.Registry(), mgr.Log(), *mgr.GetSearcher(),
                          CDiscoveryRound::E_DR_SEARCH, &owner);
    QObject::connect(&round, &CDiscoveryRound::OnNewDevice, &mgr, &CHOIDevMgr::ConnectDevSignals);
    for (int i = 0; i < nAnswers && !input.AtEnd(); ++i) {
        const QString strSender = SenderAddress(input.TakeByte());
        const T_SearchAnswer answer = ParseSearchAnswer(input.TakeField() + input.TakeField());
        if (answer.strStatus.size() > kMaxStatusBytes || answer.strHostName.size() > kMaxHostNameBytes)
            std::abort();
        QMetaObject::invokeMethod(&round, "slotOnFoundDevice", Qt::DirectConnection,
                                  Q_ARG(QString, QString()), Q_ARG(QByteArray, strSender.toLatin1()),
                                  Q_ARG(QByteArray, answer.strHostName), Q_ARG(QByteArray, answer.strStatus));
    }
    QList<CHOIDev*> listClaimed;
    QObject::connect(&round, &CDiscoveryRound::OnDiscovered,
                     [&listClaimed](QList<CHOIDev*> listFound) { listClaimed = listFound; });
    QMetaObject::invokeMethod(&round, "slotOnStop", Qt::DirectConnection);
    for (CHOIDev* pDev : listClaimed) {
        if (pDev->parent() == &owner) {
            pDev->setParent(nullptr);
            mgr.AddFoundDevice(pDev);
        }
    }
}

// Host names and addresses find their device; an empty host name names no device.
void CheckRegistry(const CHOIDevMgr& mgr)
{
    for (int i = 0; i < mgr.DevCount(); ++i) {
        CHOIDev* pDev = mgr.DevAt(i);
        const QString& strHost = pDev->GetHostName();
        const CHOIDev* pNamed = mgr.FindDevByHostName(strHost);
        if ((!strHost.isEmpty() && (!pNamed || pNamed->GetHostName() != strHost)) ||
            !mgr.Registry().FindDevsByIp(pDev->GetIpAddr()).contains(pDev))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HoiFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    CHOIDevMgr mgr;
    if (!mgr.LoadProducts(HoiFuzz::DataFile("config.xml")))
        std::abort();
    const quint8 nSetup = input.TakeByte();
    for (int i = 0; i < nSetup % 4; ++i) {
        const QString strHostName = QString::fromLatin1(input.TakeField());
        const QString strIpAddr = SenderAddress(input.TakeByte());
        // As a project file gives them: devices of the catalogue, one of each host name.
        if (!mgr.FindProductByHostName(strHostName) || mgr.FindDevByHostName(strHostName))
            continue;
        CHOIDev* pDev = mgr.DevFactory().MakeDeviceByHostName(strHostName);
        pDev->SetIpAddr(strIpAddr);
        mgr.AddImportedDevice(pDev);
    }
    Discover(mgr, input, nSetup >> 2);
    CheckRegistry(mgr);
    Discover(mgr, input, INT_MAX);
    CheckRegistry(mgr);
    HoiFuzz::CheckSaveLoads(mgr);
    mgr.ClearAll();
    HoiFuzz::RunDeferredDeletes();
    return 0;
}
