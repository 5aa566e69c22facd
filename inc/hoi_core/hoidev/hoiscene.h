#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/applyfailures.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/hoivideowall.h"
#include "hoidev/route.h"
#include "hoidev/scenecell.h"
#include "hoidev/vwdevsetup.h"
#include "hoiprod/devcapabilities.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class CHOIDev;
class CHOIDevMgr;
class CSceneApply;

// What every display of the installation shows: a grid of cells, one RX per cell with the TX devices it
// shows, rectangles of cells combined into video walls, and the per-device adjustment inside walls.
// Created and owned by the manager. Applying a scene to its devices is the work of its CSceneApply; the
// scene's apply operations, status and progress signals pass it on.
//
// Kept by every operation: the cell list holds row count x column count cells, row-major; every cell of a
// wall's rectangle points to that wall and no other cell does; a wall lies inside the grid, covers at
// least one row and column and is listed exactly while cells point to it; a single-host wall's cells, and
// a multi-host wall's cells of one row, hold the same TX list; no TX list holds more than 16 devices.
class CHOIScene : public QObject
{
    Q_OBJECT

public:
    // Which fine adjustment ApplyVideoWallDevSetup sends.
    enum E_VwSetupItem
    {
        E_VWS_HSHIFT = 0,
        E_VWS_VSHIFT = 1,
        E_VWS_HSCALE = 2,
        E_VWS_VSCALE = 3,
        E_VWS_DELAY_KICK = 4,
        E_VWS_ALL = 5,
    };
    Q_ENUM(E_VwSetupItem)

    // The editing rules ask the catalogue what the devices can do together.
    CHOIScene(CHOIDevMgr* pDevMgr, const CProdCatalogue& catalogue, const QString& strName);
    ~CHOIScene() override;

    CHOIDevMgr* GetDevMgr() const { return m_pDevMgr; }
    const CDevCapabilities& Capabilities() const { return m_caps; }
    E_SceneStatus GetStatus() const;
    void SetStatus(E_SceneStatus eStatus);
    const QString& GetName() const { return m_strName; }
    // The caller keeps names unique within the manager.
    void SetName(const QString& strName) { m_strName = strName; }
    bool IsAutoApply() const { return m_bAutoApply; }
    void SetAutoApply(bool bAutoApply) { m_bAutoApply = bAutoApply; }

    // Grid. SetSize keeps what lies in the overlap of the old and the new grid, clips the walls to the new
    // grid and drops walls left with a single cell; sizes outside 0 to 255 are ignored.
    int GetRowCount() const { return m_nRowCount; }
    int GetColCount() const { return m_nColCount; }
    void SetSize(int nRows, int nCols);
    bool IsInGrid(int nRow, int nCol) const;
    // The position must lie inside the grid. Cells change only through the edits below.
    const T_SceneCell& GetCell(int nRow, int nCol) const { return m_vecCells.at(CellIndex(nRow, nCol)); }
    // Row-major.
    const QVector<T_SceneCell>& GetCells() const { return m_vecCells; }

    // Device search. A TX is found in TX lists, an RX as a cell's RX; FindDevPos searches row-major from
    // the given position on (inclusive), so the position after a hit finds the next one.
    bool FindDevPos(CHOIDev* pDev, int& nRow, int& nCol) const;
    bool ContainsDev(CHOIDev* pDev) const;
    // The first wall holding the device: a TX as the source of the wall (first column; for a single-host
    // wall only its first row), any other device as the RX of one of its cells.
    CHOIVideoWall* FindVideoWallOfDev(CHOIDev* pDev) const;

    // Device removal. RemoveDev counts the cells it changed (TX list and RX counted apart). Both also drop
    // the device's setup and its pending state.
    int RemoveDev(CHOIDev* pDev);
    bool RemoveDevFromCell(int nRow, int nCol, CHOIDev* pDev);
    // Deletes every wall and empties every cell; the grid size and the device setups stay.
    void RemoveAll();

    // Video walls.
    const QList<CHOIVideoWall*>& GetVideoWalls() const { return m_listVideoWalls; }
    // Takes ownership. Walls the rectangle touches are removed first; TX lists are not touched. A wall that
    // does not fit the grid is deleted and false returned.
    bool AddVideoWall(CHOIVideoWall* pWall);
    // Splits a wall of this scene: its cells keep their devices.
    void RemoveVideoWall(CHOIVideoWall* pWall);
    // Removes every wall a cell of the rectangle belongs to; false when the rectangle leaves the grid.
    bool RemoveVideoWallsIn(int nRow, int nCol, int nRows, int nCols);
    // The first wall other than pExclude whose name is exactly strName, or null.
    CHOIVideoWall* FindVideoWallByName(const QString& strName, const CHOIVideoWall* pExclude) const;
    // The devices in the wall's rectangle (which need not be a wall of the scene yet), each once, in the
    // order met: cells row by row, each cell's TX list and then its RX. Cells outside the grid are left
    // out.
    QList<CHOIDev*> GetWallDevs(const CHOIVideoWall& wall) const;
    // Whether every device of the wall can work in multi-host mode; a wall without devices asks whether
    // any product of the catalogue could.
    bool IsMultiHostEnable(const CHOIVideoWall& wall) const;
    // Whether a device of the wall takes the fine adjustments (shift, scale, tearing delay).
    bool HasVwAdvanceDev(const CHOIVideoWall& wall) const;

    // Device setups.
    T_VwDevSetup GetDevSetup(CHOIDev* pDev) const { return m_mapDevSetups.value(pDev); }
    const QMap<CHOIDev*, T_VwDevSetup>& GetDevSetups() const { return m_mapDevSetups; }
    void SetDevSetup(CHOIDev* pDev, const T_VwDevSetup& setup);

    // Checked edits. Each returns whether the scene changed as asked; a refusal changes nothing and leaves
    // the reason in strError (empty when there is nothing to tell the user).
    bool SetCellDev(int nRow, int nCol, CHOIDev* pDev, QString& strError);
    bool SwapCellRx(int nRow1, int nCol1, int nRow2, int nCol2, QString& strError);
    // Makes pTx the source of the wall, or of grid row nRow for a multi-host wall.
    bool SetVideoWallTx(CHOIVideoWall* pWall, int nRow, CHOIDev* pTx, QString& strError);
    bool CanCombine(int nRow, int nCol, int nRows, int nCols) const;
    // Makes a new wall as a copy of wallTemplate (position, size, mode, monitor sizes, OSD, name). Its cells
    // get the first TX found in the wall's first row (single host) or in their own row (multi host), or none.
    bool CombineCells(const CHOIVideoWall& wallTemplate);
    bool SetVideoWallMode(CHOIVideoWall* pWall, CHOIVideoWall::E_VideoWallMode eMode);
    // Puts a cell back as it was stored (a project file, the devices' own reports): its TX list, cut to
    // the first 16, and its RX. The capability checks of SetCellDev are not made: what a file or the
    // devices hold is taken as it is. False, with nothing changed, when the position leaves the grid.
    bool RestoreCell(int nRow, int nCol, const QList<CHOIDev*>& listTx, CHOIDev* pRx);

    // Applying: CSceneApply says what each operation does.
    bool IsBusy() const;
    E_ApplyMode GetApplyMode() const;
    // The devices that failed the running or last operation, with the reason of each.
    const QList<T_ApplyFailure>& GetApplyFailures() const;
    void AddPendingDev(CHOIDev* pDev);
    // The mode as its number (1 by hand, 2 by a schedule), or typed.
    bool Apply(int nMode);
    bool Apply(E_ApplyMode eMode);
    bool UpdateCellLink(const QList<QPair<int, int>>& listCells);
    bool UpdateCellLink(int nRow, int nCol);
    bool StopLink(const QList<CHOIDev*>& listDevs);
    bool StopDevLink(CHOIDev* pDev, bool bClearScene);
    bool ApplyVideoWallDevSetup(CHOIDev* pDev, E_VwSetupItem eItem);
    bool ApplyVideoWallTo1x1(const QList<CHOIDev*>& listDevs);
    void AbortApply();

public slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);

signals:
    void OnStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);
    // The grid, the walls or the device setups changed: once for each edit that changed any of them.
    void OnChanged(CHOIScene* pScene);
    // An operation of the scene tells what an RX shows now (CSceneApply::OnRouteResult).
    void OnRouteResult(CHOIDev* pRx, const T_Route& route);

private:
    int CellIndex(int nRow, int nCol) const { return nRow * m_nColCount + nCol; }
    void EmitChangedIf(bool bChanged);
    bool IsRectInGrid(int nRow, int nCol, int nRows, int nCols) const;
    // Cell indices of a rectangle that lies inside the grid, row by row.
    QVector<int> CellIndices(int nRow, int nCol, int nRows, int nCols) const;
    QVector<int> WallCells(const CHOIVideoWall& wall) const;
    bool WallHolds(const CHOIVideoWall& wall, CHOIDev* pDev) const;
    CHOIDev* FirstTxOfRow(int nRow, int nCol, int nCols) const;
    bool CanJoinWall(const T_SceneCell& cell) const;
    void KeepClippedWall(T_SceneCell& cell, int nRow, int nCol, int nRows, int nCols,
                         QList<CHOIVideoWall*>& listOldWalls);
    // The edits' own parts: each says whether it changed anything and leaves the signal to the edit.
    bool DeleteAllVideoWalls();
    bool DeleteVideoWall(CHOIVideoWall* pWall);
    // The rectangle must lie inside the grid.
    bool DeleteVideoWallsIn(int nRow, int nCol, int nRows, int nCols);
    bool ForgetDev(CHOIDev* pDev);
    bool SetCellRx(T_SceneCell& cell, CHOIDev* pRx, QString& strError);
    bool SetCellTx(T_SceneCell& cell, CHOIDev* pTx, QString& strError);
    bool CheckRxFor(const T_SceneCell& cell, CHOIDev* pRx, QString& strError) const;
    bool IsVideoWallDev(const CHOIDev* pDev) const;
    bool IsMultiHostDev(const CHOIDev* pDev) const;
    bool CanLink(const CHOIDev* pTx, const CHOIDev* pRx) const;
    bool CanMakeVideoWall(const CHOIDev* pTx, const CHOIDev* pRx) const;
    bool IsMultiChannel(const QList<CHOIDev*>& listTx, const CHOIDev* pRx) const;

    CHOIDevMgr* m_pDevMgr = nullptr;
    const CDevCapabilities m_caps;
    QString m_strName;
    bool m_bAutoApply = false;
    int m_nRowCount = 0;
    int m_nColCount = 0;
    QVector<T_SceneCell> m_vecCells;
    QList<CHOIVideoWall*> m_listVideoWalls;
    QMap<CHOIDev*, T_VwDevSetup> m_mapDevSetups;
    std::unique_ptr<CSceneApply> m_pApply;
};
