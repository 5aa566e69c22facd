// The control API under load: 1000 GET /api/v1/scenes from 8 parallel clients over loopback, with a
// project of 256 RX and 64 TX in one 16 x 16 scene with four 4 x 4 video walls. The clients are threads
// of their own with plain blocking sockets and keep-alive, so that the event loop only does what the
// server asks of it; it is watched by a 5 ms timer for its worst stall meanwhile.
//   hoi-bench-api      inside scripts/sandbox (loopback only); prints one line of figures
//   hoi-bench-api --write-installation FILE
//                      writes the simulated installation the mixed run needs (no network)
//   hoi-bench-api --mixed [STREAMS]
//                      inside scripts/sandbox with that installation: the mixed run (mixedrun.h), with
//                      STREAMS (50) open event streams
#include "benchinstallation.h"
#include "benchmeter.h"
#include "eventdispatcherchoice.h"
#include "hoiapi/apiserver.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/hoiglobal.h"
#include "mixedrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kGrid = 16;
constexpr int kTxCount = 64;
constexpr int kWall = 4;
constexpr int kClients = 8;
constexpr int kRequests = 1000;

QString Address(int i)
{
    return QString("10.77.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

// 256 RX, then 64 TX, as a project file names them.
QByteArray Project()
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hoi ver=\"1.0\">\n<devices>\n";
    for (int i = 0; i < kGrid * kGrid + kTxCount; ++i) {
        const bool bTx = i >= kGrid * kGrid;
        text += QString("<item name=\"Screen %1\" comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_AUTOIP\" "
                        "hostname=\"%2-0e%3\" ipaddr=\"%4\" netmask=\"255.255.0.0\"/>\n")
                    .arg(i)
                    .arg(bTx ? "ZTX100" : "ZRX200")
                    .arg(i, 10, 16, QChar('0'))
                    .arg(Address(i))
                    .toUtf8();
    }
    return text + "</devices>\n</hoi>\n";
}

bool BuildScene(CHOIDevMgr& devMgr)
{
    CHOIScene* pScene = devMgr.AddScene("Bench");
    pScene->SetSize(kGrid, kGrid);
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            CHOIDev* pTx = devMgr.DevAt(kGrid * kGrid + (r * kGrid + c) % kTxCount);
            if (!pScene->RestoreCell(r, c, {pTx}, devMgr.DevAt(r * kGrid + c)))
                return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        auto* pWall = new CHOIVideoWall;
        pWall->m_nRow = (i / 2) * 8;
        pWall->m_nCol = (i % 2) * 8;
        pWall->m_nRowCount = kWall;
        pWall->m_nColCount = kWall;
        pWall->m_strName = QString("Wall %1").arg(i + 1);
        if (!pScene->AddVideoWall(pWall))
            return false;
    }
    return true;
}

// One keep-alive client: sends its share of requests one after the other and records each latency.
class CClient
{
public:
    bool Run(quint16 nPort, int nCount, std::vector<double>& vecLatencyMs)
    {
        for (int i = 0; i < nCount; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if ((m_nSocket < 0 && !Connect(nPort)) || !RoundTrip())
                return false;
            vecLatencyMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return true;
    }
    ~CClient()
    {
        if (m_nSocket >= 0)
            ::close(m_nSocket);
    }
    size_t BodyBytes() const { return m_nBodyBytes; }

private:
    bool Connect(quint16 nPort)
    {
        m_nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(nPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }

    // A closed keep-alive connection is opened again once.
    bool RoundTrip()
    {
        static const std::string kRequest = "GET /api/v1/scenes HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(m_nSocket, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) != ssize_t(kRequest.size()))
            return false;
        size_t nHeadEnd = std::string::npos;
        size_t nLength = 0;
        for (;;) {
            if (nHeadEnd == std::string::npos &&
                (nHeadEnd = m_buffer.find("\r\n\r\n")) != std::string::npos) {
                const size_t nField = m_buffer.find("Content-Length: ");
                nLength = nField < nHeadEnd ? std::stoul(m_buffer.substr(nField + 16)) : 0;
                nHeadEnd += 4;
            }
            if (nHeadEnd != std::string::npos && m_buffer.size() >= nHeadEnd + nLength)
                break;
            char buf[65536];
            const ssize_t n = ::recv(m_nSocket, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            m_buffer.append(buf, size_t(n));
        }
        const bool bOk = m_buffer.compare(0, 12, "HTTP/1.1 200") == 0;
        m_nBodyBytes = nLength;
        m_buffer.erase(0, nHeadEnd + nLength);
        return bOk;
    }

    int m_nSocket = -1;
    std::string m_buffer;
    size_t m_nBodyBytes = 0;
};

double Percentile(std::vector<double> vecValues, double dShare)
{
    std::sort(vecValues.begin(), vecValues.end());
    const size_t nIndex = std::min(vecValues.size() - 1, size_t(dShare * double(vecValues.size())));
    return vecValues.at(nIndex);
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
    if (args.size() == 3 && args.at(1) == "--write-installation")
        return BenchInstallation::WriteFile(args.at(2), BenchInstallation::InstallationJson(0)) ? 0 : 1;
    if (qgetenv("HOI_SANDBOX") != "1") {
        err << "hoi-bench-api: run it inside scripts/sandbox (bench/api/run)." << Qt::endl;
        return 2;
    }
    if (args.value(1) == "--mixed")
        return RunMixed(app, args.size() > 2 ? args.at(2).toInt() : 50);
    QTemporaryDir dir;
    const QString strProject = dir.filePath("bench.hoi");
    {
        QFile file(strProject);
        if (!file.open(QIODevice::WriteOnly) || file.write(Project()) < 0)
            return 1;
    }
    CHOIDevMgr devMgr;
    g_pDevMgr = &devMgr;
    QString strError;
    if (!devMgr.LoadProducts() || !devMgr.ImportDevInfoFile(strProject, &strError) || !BuildScene(devMgr)) {
        err << "hoi-bench-api: cannot build the project " << strError << Qt::endl;
        return 1;
    }
    CApiServer server(&devMgr);
    if (!server.Start("127.0.0.1:0", QString(), &strError)) {
        err << "hoi-bench-api: " << strError << Qt::endl;
        return 1;
    }

    CStallProbe probe;
    probe.Start();
    std::vector<std::vector<double>> vecLatencies(kClients);
    std::atomic<int> nRunning(kClients);
    std::atomic<bool> bFailed(false);
    size_t nBodyBytes = 0;
    std::vector<std::thread> threads;
    QElapsedTimer timer;
    const double dCpuStart = CpuSeconds();
    // Started from inside the event loop, so that the probe watches the whole run.
    QTimer::singleShot(0, &app, [&] {
        timer.start();
        for (int i = 0; i < kClients; ++i) {
            threads.emplace_back([&, i] {
                CClient client;
                if (!client.Run(server.Port(), kRequests / kClients, vecLatencies[i]))
                    bFailed = true;
                if (i == 0)
                    nBodyBytes = client.BodyBytes();
                if (--nRunning == 0)
                    QMetaObject::invokeMethod(
                        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            });
        }
    });
    QCoreApplication::exec();
    const double dWallS = timer.elapsed() / 1000.0;
    for (std::thread& thread : threads)
        thread.join();
    server.Stop();
    g_pDevMgr = nullptr;
    if (bFailed) {
        err << "hoi-bench-api: a request failed." << Qt::endl;
        return 1;
    }
    std::vector<double> vecAll;
    for (const std::vector<double>& vec : vecLatencies)
        vecAll.insert(vecAll.end(), vec.begin(), vec.end());
    out << QString("requests=%1 clients=%2 body_bytes=%3 wall_s=%4 rps=%5 p50_ms=%6 p99_ms=%7 max_ms=%8 "
                   "cpu_s=%9 worst_stall_ms=%10")
               .arg(vecAll.size())
               .arg(kClients)
               .arg(nBodyBytes)
               .arg(dWallS, 0, 'f', 3)
               .arg(double(vecAll.size()) / dWallS, 0, 'f', 0)
               .arg(Percentile(vecAll, 0.50), 0, 'f', 2)
               .arg(Percentile(vecAll, 0.99), 0, 'f', 2)
               .arg(Percentile(vecAll, 1.0), 0, 'f', 2)
               .arg(CpuSeconds() - dCpuStart, 0, 'f', 2)
               .arg(probe.WorstStallMs())
        << Qt::endl;
    return 0;
}
