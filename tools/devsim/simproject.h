#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct T_SimModel;
class CSimCatalogue;

// One registered device of a project file (one interface of a multi-input encoder is a device of its
// own there, named "<host name>:<n>").
struct T_SimProjectDevice
{
    QString strHostName;
    const T_SimModel* pModel = nullptr;
    QString strAlias;
    QString strIrDev; // the controlled-device type of the equipment behind it
    QString strIpMode;
    QString strEthAddr;
    QString strIpAddr;
    QString strNetmask;
    QString strMulticastIp;
};

struct T_SimProjectWall
{
    QString strName;
    int nMode = 0; // 0 single host, 1 one source per row
    int nRow = 0;
    int nCol = 0;
    int nRows = 0;
    int nCols = 0;
    int nOw = 0;
    int nOh = 0;
    int nVw = 0;
    int nVh = 0;

    bool Contains(int nR, int nC) const
    {
        return nR >= nRow && nR < nRow + nRows && nC >= nCol && nC < nCol + nCols;
    }
    bool Touches(const T_SimProjectWall& other) const
    {
        return nRow < other.nRow + other.nRows && other.nRow < nRow + nRows &&
               nCol < other.nCol + other.nCols && other.nCol < nCol + nCols;
    }
};

struct T_SimProjectSetup
{
    int nHShift = 0;
    int nVShift = 0;
    int nHScale = 0;
    int nVScale = 0;
    int nDelayKick = 0;
};

struct T_SimProjectCell
{
    QString strRx;      // host name; empty: none
    QStringList listTx; // host names, in order
};

struct T_SimProjectScene
{
    QString strName;
    int nRows = 0;
    int nCols = 0;
    QVector<T_SimProjectCell> cells; // row-major
    QList<T_SimProjectWall> walls;
    QHash<QString, T_SimProjectSetup> setups; // by host name

    const T_SimProjectCell& Cell(int nRow, int nCol) const { return cells.at(nRow * nCols + nCol); }
};

struct T_SimProject
{
    QList<T_SimProjectDevice> devices; // in registry order
    QHash<QString, int> hashDevices;   // index into devices by host name
    QList<T_SimProjectScene> scenes;

    const T_SimProjectDevice* FindDevice(const QString& strHostName) const;
    const T_SimProjectScene* FindScene(const QString& strName) const;
};

// Reads the registry and the scenes of a console's project file with the console's own rules: a file
// with an XML error anywhere is refused as a whole (line and column in the error); items that cannot be
// resolved (an unknown communication type, a host name of no catalogue model or one already registered,
// a scene name that is empty or taken, cells outside the grid, unknown host names) are left out one by
// one; a wall replaces the walls its rectangle touches.
class CSimProjectReader
{
public:
    explicit CSimProjectReader(const CSimCatalogue& catalogue) : m_catalogue(catalogue) {}

    bool Read(const QString& strPath, T_SimProject* pProject, QString* pError);

private:
    void ReadElement(const QString& strPath, const class QXmlStreamAttributes& attrs);
    void ReadDevice(const QXmlStreamAttributes& attrs);
    void ReadScene(const QXmlStreamAttributes& attrs);
    void ReadCell(const QXmlStreamAttributes& attrs);
    void ReadWall(const QXmlStreamAttributes& attrs);
    void ReadSetup(const QXmlStreamAttributes& attrs);

    const CSimCatalogue& m_catalogue;
    T_SimProject* m_pProject = nullptr;
    T_SimProjectScene* m_pScene = nullptr; // the scene being read; none when its item was left out
};
