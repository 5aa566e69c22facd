#include "mixedrun.h"

#include "benchinstallation.h"
#include "benchmeter.h"
#include "hoiapi/apiserver.h"
#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace BenchInstallation;

constexpr int kClients = 8;
// Every socket wait ends by itself: a stream that stays silent this long has failed.
constexpr int kSocketTimeoutS = 20;
// No client goes on longer than this, whatever happens to the apply.
constexpr auto kDeadline = std::chrono::seconds(60);
const std::string kScene = "Bench";

int Connect(quint16 nPort)
{
    const int nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout = {};
    timeout.tv_sec = kSocketTimeoutS;
    ::setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(nSocket);
        return -1;
    }
    return nSocket;
}

bool SendAll(int nSocket, const std::string& strData)
{
    return ::send(nSocket, strData.data(), strData.size(), MSG_NOSIGNAL) == ssize_t(strData.size());
}

// One keep-alive request and its whole answer (Content-Length); the status code, or -1.
int RoundTrip(int nSocket, const std::string& strRequest, std::string& buffer)
{
    if (!SendAll(nSocket, strRequest))
        return -1;
    size_t nHeadEnd = std::string::npos;
    size_t nLength = 0;
    for (;;) {
        if (nHeadEnd == std::string::npos && (nHeadEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
            const size_t nField = buffer.find("Content-Length: ");
            nLength = nField < nHeadEnd ? std::stoul(buffer.substr(nField + 16)) : 0;
            nHeadEnd += 4;
        }
        if (nHeadEnd != std::string::npos && buffer.size() >= nHeadEnd + nLength)
            break;
        char buf[65536];
        const ssize_t n = ::recv(nSocket, buf, sizeof buf, 0);
        if (n <= 0)
            return -1;
        buffer.append(buf, size_t(n));
    }
    const int nStatus = buffer.size() > 12 ? std::atoi(buffer.c_str() + 9) : -1;
    buffer.erase(0, nHeadEnd + nLength);
    return nStatus;
}

std::string Get(const std::string& strPath)
{
    return "GET " + strPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A panel that reads the routes and the state, one after the other, until told to stop.
bool PollRoutesAndState(quint16 nPort, const std::atomic<bool>& bStop, std::vector<double>& vecLatencyMs)
{
    const int nSocket = Connect(nPort);
    if (nSocket < 0)
        return false;
    std::string buffer;
    bool bOk = true;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (int i = 0; bOk && !bStop && std::chrono::steady_clock::now() < deadline; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bOk = RoundTrip(nSocket, Get(i % 2 == 0 ? "/api/v1/routes" : "/api/v1/state"), buffer) == 200;
        vecLatencyMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ::close(nSocket);
    return bOk;
}

// One event stream, read until the apply's operation has ended: every id it saw follows the one before.
struct T_StreamFigures
{
    bool bOk = false;
    long long nFirstId = -1;
    long long nEndId = -1;
    long long nEvents = 0;
    long long nGaps = 0;
    bool bDropped = false;
};

class CStreamClient
{
public:
    // fnAllOpen is called (on this client's thread) by the last stream to be open or to fail.
    CStreamClient(quint16 nPort, int nStreams, std::atomic<int>& nReady, std::function<void()> fnAllOpen)
        : m_nPort(nPort), m_nStreams(nStreams), m_nReady(nReady), m_fnAllOpen(std::move(fnAllOpen))
    {
    }

    T_StreamFigures Run()
    {
        const int nSocket = Connect(m_nPort);
        if (nSocket < 0 || !SendAll(nSocket, Get("/api/v1/events"))) {
            Open();
            return m_figures;
        }
        bool bHello = false;
        bool bEnded = false;
        std::string raw;
        std::string text;
        size_t nHeadEnd = std::string::npos;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!bEnded && std::chrono::steady_clock::now() < deadline) {
            char buf[65536];
            const ssize_t n = ::recv(nSocket, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            raw.append(buf, size_t(n));
            if (nHeadEnd == std::string::npos) {
                nHeadEnd = raw.find("\r\n\r\n");
                if (nHeadEnd == std::string::npos)
                    continue;
                if (raw.compare(0, 12, "HTTP/1.1 200") != 0)
                    break;
                raw.erase(0, nHeadEnd + 4);
            }
            Unchunk(raw, text);
            if (!bHello && text.find(": events of the console") != std::string::npos) {
                bHello = true;
                Open();
            }
            bEnded = Events(text);
        }
        if (!bHello)
            Open();
        ::close(nSocket);
        m_figures.bOk = bEnded && !m_figures.bDropped && m_figures.nGaps == 0;
        return m_figures;
    }

private:
    void Open()
    {
        if (++m_nReady == m_nStreams)
            m_fnAllOpen();
    }

    // Moves the payload of every complete chunk from raw to text.
    static void Unchunk(std::string& raw, std::string& text)
    {
        for (;;) {
            const size_t nLineEnd = raw.find("\r\n");
            if (nLineEnd == std::string::npos)
                return;
            const size_t nSize = std::stoul(raw.substr(0, nLineEnd), nullptr, 16);
            if (raw.size() < nLineEnd + 2 + nSize + 2)
                return;
            text.append(raw, nLineEnd + 2, nSize);
            raw.erase(0, nLineEnd + 2 + nSize + 2);
        }
    }

    // Takes the complete events from text; true once the apply's operation ended.
    bool Events(std::string& text)
    {
        size_t nEnd = 0;
        bool bEnded = false;
        while (!bEnded && (nEnd = text.find("\n\n")) != std::string::npos) {
            const std::string strBlock = text.substr(0, nEnd);
            text.erase(0, nEnd + 2);
            const size_t nEvent = strBlock.find("event: ");
            const size_t nId = strBlock.find("\nid: ");
            if (nEvent != 0 || nId == std::string::npos)
                continue;
            const std::string strType = strBlock.substr(7, nId - 7);
            const long long nIdValue = std::stoll(strBlock.substr(nId + 5));
            if (m_figures.nEndId >= 0 && nIdValue != m_figures.nEndId + 1)
                ++m_figures.nGaps;
            if (m_figures.nFirstId < 0)
                m_figures.nFirstId = nIdValue;
            m_figures.nEndId = nIdValue;
            ++m_figures.nEvents;
            if (strType == "dropped" || strType == "reset")
                m_figures.bDropped = true;
            bEnded = strType == "operation" && strBlock.find("\"state\":\"ended\"") != std::string::npos &&
                     strBlock.find("\"kind\":\"apply\"") != std::string::npos;
        }
        return bEnded;
    }

    quint16 m_nPort = 0;
    int m_nStreams = 0;
    std::atomic<int>& m_nReady;
    std::function<void()> m_fnAllOpen;
    T_StreamFigures m_figures;
};

double Percentile(std::vector<double> vecValues, double dShare)
{
    if (vecValues.empty())
        return -1;
    std::sort(vecValues.begin(), vecValues.end());
    const size_t nIndex = std::min(vecValues.size() - 1, size_t(dShare * double(vecValues.size())));
    return vecValues.at(nIndex);
}
} // namespace

int RunMixed(QCoreApplication& app, int nStreams)
{
    const int kStreams = nStreams;
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir dir;
    const QString strProject = dir.filePath("mixed.hoi");
    CHOIDevMgr devMgr;
    g_pDevMgr = &devMgr;
    QString strError;
    if (!WriteFile(strProject, ProjectOf(Devices(kRxCount, kTxCount))) || !LoadInto(devMgr, strProject)) {
        err << "hoi-bench-api: cannot import the installation's project" << Qt::endl;
        return 1;
    }
    CHOIScene* pScene = CSceneBuilder(devMgr, kRxCount).Build(QString::fromStdString(kScene), 0, strError);
    if (!pScene) {
        err << "hoi-bench-api: the scene cannot be built: " << strError << Qt::endl;
        return 1;
    }
    CApiServer server(&devMgr);
    // More streams than the server serves by default: one per panel of a large site.
    server.SetMaxEventStreams(kStreams);
    if (!server.Start("127.0.0.1:0", QString(), &strError)) {
        err << "hoi-bench-api: " << strError << Qt::endl;
        return 1;
    }
    const quint16 nPort = server.Port();

    CStallProbe probe;
    QElapsedTimer timer;
    double dApplyS = -1;
    bool bApplied = false;
    std::atomic<bool> bStop(false);
    std::atomic<bool> bApplyAccepted(false);
    std::atomic<int> nReady(0);
    std::atomic<int> nRunning(kClients + kStreams);
    std::atomic<bool> bFailed(false);
    std::vector<std::vector<double>> vecLatencies(kClients);
    std::vector<T_StreamFigures> vecStreams(kStreams);
    std::vector<std::thread> threads;
    const auto fnFinished = [&] {
        if (--nRunning == 0)
            QMetaObject::invokeMethod(
                &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    };
    // Once every stream is open: the panels start polling, and one of them asks for the apply.
    const auto fnStartLoad = [&] {
        probe.Start();
        timer.start();
        for (int i = 0; i < kClients; ++i) {
            threads.emplace_back([&, i] {
                if (!PollRoutesAndState(nPort, bStop, vecLatencies[i]))
                    bFailed = true;
                fnFinished();
            });
        }
        threads.emplace_back([&] {
            const int nSocket = Connect(nPort);
            std::string buffer;
            bApplyAccepted =
                nSocket >= 0 &&
                RoundTrip(nSocket,
                          "POST /api/v1/scenes/" + kScene +
                              "/apply HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                              "Content-Length: 0\r\n\r\n",
                          buffer) == 202;
            if (nSocket >= 0)
                ::close(nSocket);
            if (!bApplyAccepted) {
                bFailed = true;
                bStop = true;
            }
        });
    };
    QObject::connect(pScene, &CHOIScene::OnStatusChange, &app, [&](CHOIScene*, E_SceneStatus eStatus) {
        if (eStatus != E_SS_APPLIED && eStatus != E_SS_FAILED)
            return;
        dApplyS = double(timer.nsecsElapsed()) / 1e9;
        bApplied = eStatus == E_SS_APPLIED;
        bStop = true;
    });
    QTimer::singleShot(0, &app, [&] {
        if (kStreams == 0)
            fnStartLoad();
        for (int i = 0; i < kStreams; ++i) {
            threads.emplace_back([&, i] {
                CStreamClient client(nPort, kStreams, nReady, [&] {
                    QMetaObject::invokeMethod(&app, fnStartLoad, Qt::QueuedConnection);
                });
                vecStreams[i] = client.Run();
                if (!vecStreams[i].bOk)
                    bStop = true;
                fnFinished();
            });
        }
    });
    QCoreApplication::exec();
    const double dWallS = double(timer.nsecsElapsed()) / 1e9;
    for (std::thread& thread : threads)
        thread.join();
    server.Stop();
    g_pDevMgr = nullptr;

    std::vector<double> vecAll;
    for (const std::vector<double>& vec : vecLatencies)
        vecAll.insert(vecAll.end(), vec.begin(), vec.end());
    long long nLost = 0;
    long long nEvents = -1;
    bool bStreamsOk = true;
    for (const T_StreamFigures& stream : vecStreams) {
        nLost += stream.nGaps;
        // Every stream ends at the same event; one that ended elsewhere or dropped some lost events.
        bStreamsOk = bStreamsOk && stream.bOk && stream.nEndId == vecStreams.front().nEndId;
        nEvents = nEvents < 0 ? stream.nEvents : std::min(nEvents, stream.nEvents);
    }
    out << QString("mixed_requests=%1 mixed_clients=%2 mixed_streams=%3 mixed_applied=%4 mixed_apply_s=%5 "
                   "mixed_wall_s=%6 mixed_p50_ms=%7 mixed_p99_ms=%8 mixed_max_ms=%9 mixed_worst_stall_ms=%10 "
                   "mixed_events_per_stream=%11 mixed_events_lost=%12 mixed_streams_ok=%13")
               .arg(vecAll.size())
               .arg(kClients)
               .arg(kStreams)
               .arg(bApplied ? "yes" : "no")
               .arg(dApplyS, 0, 'f', 3)
               .arg(dWallS, 0, 'f', 3)
               .arg(Percentile(vecAll, 0.50), 0, 'f', 2)
               .arg(Percentile(vecAll, 0.99), 0, 'f', 2)
               .arg(Percentile(vecAll, 1.0), 0, 'f', 2)
               .arg(probe.WorstStallMs())
               .arg(nEvents)
               .arg(nLost)
               .arg(bStreamsOk ? "yes" : "no")
        << Qt::endl;
    return !bFailed && bApplied && bStreamsOk ? 0 : 1;
}
