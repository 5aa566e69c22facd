#pragma once

// The installation the apply and check benchmarks run against: a 16 x 16 scene with four 4 x 4 video
// walls (two single host, two multi host) and plain cells elsewhere, over 256 RX and 64 TX.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class CHOIDev;
class CHOIDevMgr;
class CHOIScene;
class CHOIVideoWall;

namespace BenchInstallation {
constexpr int kGrid = 16;
constexpr int kWall = 4;
constexpr int kRxCount = kGrid * kGrid;
// Sources: one per single-host wall, one per row of each multi-host wall, the rest shared by plain cells.
constexpr int kMultiTxCount = 2 * kWall;
constexpr int kTxCount = 64;

struct T_Dev
{
    QString strHost;
    QString strAddress;
    bool bTx = false;
    bool bQuad = false;
};

// RX devices first, then the multi-host sources (four-input encoders that support multi host), then
// plain encoders. Models are those of data/config.xml whose entries allow these walls.
QVector<T_Dev> Devices(int nRx, int nTx);
// The simulator's installation of the 256 RX and 64 TX; with a delay, every device holds back each
// command's reply that long.
QByteArray InstallationJson(int nReplyDelayMs);
// A project file that names the devices, the way the console imports an installation it knows.
QByteArray ProjectOf(const QVector<T_Dev>& vecDevs);
bool WriteFile(const QString& strPath, const QByteArray& data);

struct T_JournalFigures
{
    int nCommands = -1;
    // The most command lines one device received.
    int nLongestQueue = -1;
};

// The command lines of the simulator's journal (HOI_DEVSIM_JOURNAL) so far.
T_JournalFigures ReadJournal();
bool LoadInto(CHOIDevMgr& devMgr, const QString& strProject);
// Writes the project of the 256 RX and 64 TX to the path and imports it, with the catalogue.
bool LoadInstallationProject(CHOIDevMgr& devMgr, const QString& strProject);

class CSceneBuilder
{
public:
    // The registry holds the devices in the order of Devices().
    CSceneBuilder(CHOIDevMgr& devMgr, int nRxCount);

    // Walls at the four corners of the middle: single host on the top half, multi host on the bottom.
    CHOIScene* Build(const QString& strName, int nOffset, QString& strError);

private:
    static int WallOf(int r, int c);
    // Walls 0 and 1 have one source each, walls 2 and 3 one per row.
    CHOIDev* SourceOf(int r, int c, int nOffset, int& nPlain) const;
    static CHOIVideoWall WallTemplate(int i);

    CHOIDevMgr& m_devMgr;
    QList<CHOIDev*> m_listRx;
    QList<CHOIDev*> m_listQuad;
    QList<CHOIDev*> m_listTx;
};
} // namespace BenchInstallation
