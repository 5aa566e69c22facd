#include "benchinstallation.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace BenchInstallation {
namespace {
QString Address(int i)
{
    return QString("10.77.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

} // namespace

QVector<T_Dev> Devices(int nRx, int nTx)
{
    QVector<T_Dev> vecDevs;
    for (int i = 0; i < nRx + nTx; ++i) {
        const bool bTx = i >= nRx;
        const bool bQuad = bTx && i < nRx + kMultiTxCount;
        const QString strModel = bQuad ? "ZTX400" : bTx ? "ZTX100" : "ZRX200";
        vecDevs.append({QString("%1-0d%2").arg(strModel).arg(i, 10, 16, QChar('0')), Address(i), bTx, bQuad});
    }
    return vecDevs;
}

// The delay applies to the shell's commands only (any "match" leaves the login out), so that the
// apply's floor is the longest queue's delays.
QByteArray InstallationJson(int nReplyDelayMs)
{
    QJsonArray devices;
    for (const T_Dev& dev : Devices(kRxCount, kTxCount)) {
        QJsonObject obj{
            {"host_name", dev.strHost}, {"type", dev.bTx ? "tx" : "rx"}, {"address", dev.strAddress}};
        if (nReplyDelayMs > 0)
            obj.insert("faults", QJsonObject{{"reply_delay_ms", nReplyDelayMs}, {"match", "."}});
        if (dev.bQuad) {
            obj.insert("prefix", "ast_");
            obj.insert("interfaces", 4);
        }
        devices.append(obj);
    }
    return QJsonDocument(QJsonObject{{"devices", devices}}).toJson();
}

QByteArray ProjectOf(const QVector<T_Dev>& vecDevs)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hoi ver=\"1.0\">\n<devices>\n";
    for (const T_Dev& dev : vecDevs) {
        text += QString("<item name=\"\" comm_type=\"E_CT_TELNET\" ip_mode=\"E_IM_AUTOIP\" hostname=\"%1\" "
                        "ipaddr=\"%2\" netmask=\"255.255.0.0\"/>\n")
                    .arg(dev.strHost, dev.strAddress)
                    .toUtf8();
    }
    return text + "</devices>\n</hoi>\n";
}

bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

T_JournalFigures ReadJournal()
{
    T_JournalFigures figures;
    QFile file(qEnvironmentVariable("HOI_DEVSIM_JOURNAL"));
    if (!file.open(QIODevice::ReadOnly))
        return figures;
    QHash<QString, int> hashPerHost;
    figures.nCommands = 0;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        if (entry.value("kind").toString() != "command")
            continue;
        ++figures.nCommands;
        figures.nLongestQueue =
            std::max(figures.nLongestQueue, ++hashPerHost[entry.value("host").toString()]);
    }
    return figures;
}

bool LoadInto(CHOIDevMgr& devMgr, const QString& strProject)
{
    return devMgr.LoadProducts() && devMgr.ImportDevInfoFile(strProject);
}

bool LoadInstallationProject(CHOIDevMgr& devMgr, const QString& strProject)
{
    return WriteFile(strProject, ProjectOf(Devices(kRxCount, kTxCount))) && LoadInto(devMgr, strProject);
}

CSceneBuilder::CSceneBuilder(CHOIDevMgr& devMgr, int nRxCount) : m_devMgr(devMgr)
{
    for (int i = 0; i < devMgr.DevCount(); ++i)
        (i < nRxCount ? m_listRx : i < nRxCount + kMultiTxCount ? m_listQuad : m_listTx) << devMgr.DevAt(i);
}

CHOIScene* CSceneBuilder::Build(const QString& strName, int nOffset, QString& strError)
{
    CHOIScene* pScene = m_devMgr.AddScene(strName);
    pScene->SetSize(kGrid, kGrid);
    int nPlain = 0;
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            CHOIDev* pRx = m_listRx.at((nOffset + r * kGrid + c) % m_listRx.size());
            if (!pScene->SetCellDev(r, c, SourceOf(r, c, nOffset, nPlain), strError) ||
                !pScene->SetCellDev(r, c, pRx, strError))
                return nullptr;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (!pScene->CombineCells(WallTemplate(i)))
            return strError = QString("wall %1 refused").arg(i), nullptr;
    }
    return pScene;
}

int CSceneBuilder::WallOf(int r, int c)
{
    if (r % 8 >= kWall || c % 8 >= kWall)
        return -1;
    return (r / 8) * 2 + c / 8;
}

CHOIDev* CSceneBuilder::SourceOf(int r, int c, int nOffset, int& nPlain) const
{
    const int nWall = WallOf(r, c);
    if (nWall < 0)
        return m_listTx.at(2 + (nOffset + nPlain++) % (m_listTx.size() - 2));
    if (nWall < 2)
        return m_listTx.at(nWall);
    return m_listQuad.at((nWall - 2) * kWall + r % 8);
}

CHOIVideoWall CSceneBuilder::WallTemplate(int i)
{
    CHOIVideoWall wall;
    wall.m_nMode = i < 2 ? CHOIVideoWall::E_VWM_SINGLE_HOST : CHOIVideoWall::E_VWM_MULTI_HOST;
    wall.m_nRow = (i / 2) * 8;
    wall.m_nCol = (i % 2) * 8;
    wall.m_nRowCount = wall.m_nColCount = kWall;
    wall.m_nOw = 100;
    wall.m_nOh = 60;
    wall.m_nVw = 90;
    wall.m_nVh = 50;
    wall.m_strName = QString("Wall %1").arg(i + 1);
    return wall;
}
} // namespace BenchInstallation
