// One user search against a simulated installation, measured: wall time from StartSearch to
// OnSearchStop, CPU time, peak resident memory and the worst lateness of a 5 ms timer (how long the
// event loop was blocked). Then the floor of the search: the read-back of single devices, one at a time
// with nothing else running, from a new connection; for every model of the installation the device with
// the longest login. The longest of them, with its round trips (the lines the console wrote, each of
// which waits for the device's answer), is printed too. Prints one line of figures; bench/search/run
// makes the table.
//   hoi-bench-search                                  inside scripts/sandbox (HOI_DEVSIM_CONFIG is read)
//   hoi-bench-search --reply-delay MS IN OUT          writes IN with every device's replies held back MS
//                                                     ms (no network)
#include "benchmeter.h"
#include "eventdispatcherchoice.h"
#include "hoidev/hoidevmgr.h"
#include "hoiprod/hoiglobal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>
#include <QTimer>

namespace {
QJsonObject ReadJson(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

int WriteReplyDelayVariant(int nDelayMs, const QString& strIn, const QString& strOut)
{
    QJsonObject installation = ReadJson(strIn);
    QJsonArray devices = installation.value("devices").toArray();
    for (int i = 0; i < devices.size(); ++i) {
        QJsonObject device = devices.at(i).toObject();
        QJsonObject faults = device.value("faults").toObject();
        faults.insert("reply_delay_ms", nDelayMs);
        device.insert("faults", faults);
        devices.replace(i, device);
    }
    installation.insert("devices", devices);
    QFile file(strOut);
    const QByteArray data = QJsonDocument(installation).toJson();
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() ? 0 : 1;
}

// The login takes longest through the ubuntu shell (sudo and its password) and with more offers to answer.
int LoginWeight(const QJsonObject& device)
{
    return (device.value("shell").toString() == "ubuntu" ? 100 : 0) +
           (device.value("password").toString().isEmpty() ? 0 : 10) +
           device.value("negotiation").toArray().size();
}

// For every model of the installation, the registered device with the longest login.
QList<CHOIDev*> SampleDevices(const CHOIDevMgr& devMgr, const QJsonObject& installation)
{
    QMap<QString, QPair<int, CHOIDev*>> mapByModel;
    for (const QJsonValue& value : installation.value("devices").toArray()) {
        const QJsonObject device = value.toObject();
        const QString strHost = device.value("host_name").toString();
        CHOIDev* pDev = devMgr.FindDevByHostName(strHost);
        if (!pDev)
            pDev = devMgr.FindDevByHostName(strHost + ":1");
        const QString strModel = strHost.section('-', 0, 0);
        const int nWeight = LoginWeight(device);
        if (pDev && (!mapByModel.contains(strModel) || mapByModel.value(strModel).first < nWeight))
            mapByModel.insert(strModel, {nWeight, pDev});
    }
    QList<CHOIDev*> listDevs;
    for (const auto& entry : qAsConst(mapByModel))
        listDevs << entry.second;
    return listDevs;
}

// The registry's devices the installation makes: one per interface of a multi-input encoder.
int ExpectedDevices(const CHOIDevMgr& devMgr, const QJsonObject& installation)
{
    int nCount = 0;
    for (const QJsonValue& value : installation.value("devices").toArray()) {
        CHOIDev::DevType eType = CHOIDev::E_DT_UNKNOWN;
        const T_ProdIdInfo* pInfo =
            devMgr.FindProductByHostName(value.toObject().value("host_name").toString(), &eType);
        if (pInfo)
            nCount += eType == CHOIDev::E_DT_TX && pInfo->tx_if_count >= 2 ? pInfo->tx_if_count : 1;
    }
    return nCount;
}

struct T_ReadBack
{
    double fMs = -1;
    int nRoundTrips = 0;
};

// The device's read-back alone, from a new connection.
T_ReadBack ReadBackAlone(CHOIDev* pDev)
{
    T_ReadBack readBack;
    pDev->CloseChannel();
    QEventLoop loop;
    const auto sent = QObject::connect(pDev, &CHOIDev::OnSendData, [&readBack] { ++readBack.nRoundTrips; });
    const auto done =
        QObject::connect(pDev, &CHOIDev::OnCmdCompleted, [&loop](CHOIDev*, E_ControlObject eObj) {
            if (eObj == E_CO_COMMAND)
                loop.quit();
        });
    QElapsedTimer wall;
    wall.start();
    if (pDev->UpdateFromDev()) {
        loop.exec();
        readBack.fMs = double(wall.nsecsElapsed()) / 1e6;
    }
    QObject::disconnect(sent);
    QObject::disconnect(done);
    return readBack;
}

T_ReadBack LongestReadBack(const QList<CHOIDev*>& listDevs)
{
    T_ReadBack longest;
    for (CHOIDev* pDev : listDevs) {
        const T_ReadBack readBack = ReadBackAlone(pDev);
        if (readBack.fMs > longest.fMs)
            longest = readBack;
    }
    return longest;
}
} // namespace

int main(int argc, char* argv[])
{
    PrepareOpenFiles();
    InstallEventDispatcher();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == "--reply-delay")
        return WriteReplyDelayVariant(args.at(2).toInt(), args.at(3), args.at(4));

    CHOIDevMgr devMgr;
    if (!devMgr.LoadProducts()) {
        err << "bench-search: cannot read " << GetConfigFilePath() << Qt::endl;
        return 1;
    }

    const long nRssBeforeKb = PeakRssKb();
    const double fCpuBefore = CpuSeconds();
    QElapsedTimer wall;
    CStallProbe probe;

    int nFound = 0;
    QObject::connect(&devMgr, &CHOIDevMgr::OnSearchStop, [&](int nDevFound, bool) {
        nFound = nDevFound;
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        wall.start();
        probe.Start();
        devMgr.StartSearch(false);
    });
    QCoreApplication::exec();

    const double fWallS = double(wall.elapsed()) / 1000.0;
    const double fCpuS = CpuSeconds() - fCpuBefore;
    const long nPeakKb = PeakRssKb();
    const qint64 nWorstStallMs = probe.WorstStallMs();
    const int nPerDev = qMax(1, nFound);
    const QJsonObject installation = ReadJson(qEnvironmentVariable("HOI_DEVSIM_CONFIG"));
    const T_ReadBack longest = LongestReadBack(SampleDevices(devMgr, installation));
    out << QString(
               "expected=%11 found=%1 wall_s=%2 cpu_s=%3 peak_rss_kb=%4 rss_growth_kb=%5 cpu_ms_per_dev=%6 "
               "kb_per_dev=%7 worst_stall_ms=%8 readback_ms=%9 readback_round_trips=%10")
               .arg(nFound)
               .arg(fWallS, 0, 'f', 3)
               .arg(fCpuS, 0, 'f', 3)
               .arg(nPeakKb)
               .arg(nPeakKb - nRssBeforeKb)
               .arg(fCpuS * 1000.0 / nPerDev, 0, 'f', 2)
               .arg(double(nPeakKb - nRssBeforeKb) / nPerDev, 0, 'f', 1)
               .arg(nWorstStallMs)
               .arg(longest.fMs, 0, 'f', 1)
               .arg(longest.nRoundTrips)
               .arg(ExpectedDevices(devMgr, installation))
        << Qt::endl;
    return 0;
}
