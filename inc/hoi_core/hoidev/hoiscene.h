#pragma once

#include "hoicomm/commdefs.h"
#include "hoidev/hoidevdefs.h"
#include "hoidev/hoivideowall.h"
#include "hoidev/scenecell.h"
#include "hoidev/vwdevsetup.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

class CHOIDev;
class CHOIDevMgr;

// What every display of the installation shows: a grid of cells, one RX per cell with the TX devices it
// shows, rectangles of cells combined into video walls, and the per-device adjustment inside walls.
// Created and owned by the manager.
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

    CHOIScene(CHOIDevMgr* pDevMgr, const QString& strName);
    ~CHOIScene() override;

    CHOIDevMgr* GetDevMgr() const { return m_pDevMgr; }
    E_SceneStatus GetStatus() const { return m_eStatus; }
    void SetStatus(E_SceneStatus eStatus) { m_eStatus = eStatus; }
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
    // The position must lie inside the grid.
    T_SceneCell& GetCell(int nRow, int nCol) { return m_vecCells[CellIndex(nRow, nCol)]; }
    const T_SceneCell& GetCell(int nRow, int nCol) const { return m_vecCells.at(CellIndex(nRow, nCol)); }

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

    // Device setups.
    T_VwDevSetup GetDevSetup(CHOIDev* pDev) const { return m_mapDevSetups.value(pDev); }
    const QMap<CHOIDev*, T_VwDevSetup>& GetDevSetups() const { return m_mapDevSetups; }
    void SetDevSetup(CHOIDev* pDev, const T_VwDevSetup& setup) { m_mapDevSetups.insert(pDev, setup); }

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

    // Applying. A scene is busy while an operation waits for devices to finish their command queues. Every
    // operation only queues commands; the devices' reports end it with a log line and a status. Starting
    // an operation discards the pending set of one still running.
    bool IsBusy() const { return !m_setPendingDevs.isEmpty(); }
    // 0 none, 1 started by hand, 2 started by a schedule; only the full apply sets it.
    int GetApplyMode() const { return m_nApplyMode; }
    // Registers a device whose command queue the running operation waits for.
    void AddPendingDev(CHOIDev* pDev);
    // Full apply, started by hand (nMode 1) or by a schedule (2); true when commands were queued for at
    // least one device.
    bool Apply(int nMode);
    // Re-applies the links of the listed cells (row, column).
    bool UpdateCellLink(const QList<QPair<int, int>>& listCells);
    bool UpdateCellLink(int nRow, int nCol);
    // Stops the links of the devices and clears their scene; false when none could be reached.
    bool StopLink(const QList<CHOIDev*>& listDevs);
    // Queues the stop-link commands of one device and registers it, without starting an operation.
    bool StopDevLink(CHOIDev* pDev, bool bClearScene);
    // Sends (without saving) the video wall fine adjustment of one device.
    bool ApplyVideoWallDevSetup(CHOIDev* pDev, E_VwSetupItem eItem);
    // Takes the devices out of video wall mode; false when none could be reached.
    bool ApplyVideoWallTo1x1(const QList<CHOIDev*>& listDevs);
    // Gives up the running operation; the stored status stays.
    void AbortApply();

public slots:
    void slotOnDevCmdCompleted(CHOIDev* pDev, E_ControlObject emCtrlObj, E_CommResult eResult);

signals:
    void OnStatusChange(CHOIScene* pScene, E_SceneStatus eStatus);
    void OnProgressNotify(E_ProgressNotify eNotify, int nProgress);
    void OnProgressLog(QString strLog);

private:
    int CellIndex(int nRow, int nCol) const { return nRow * m_nColCount + nCol; }
    bool IsInGrid(int nRow, int nCol) const;
    bool IsRectInGrid(int nRow, int nCol, int nRows, int nCols) const;
    // Cell indices of a rectangle that lies inside the grid, row by row.
    QVector<int> CellIndices(int nRow, int nCol, int nRows, int nCols) const;
    QVector<int> WallCells(const CHOIVideoWall& wall) const;
    bool WallHolds(const CHOIVideoWall& wall, CHOIDev* pDev) const;
    CHOIDev* FirstTxOfRow(int nRow, int nCol, int nCols) const;
    bool CanJoinWall(const T_SceneCell& cell) const;
    void KeepClippedWall(T_SceneCell& cell, int nRow, int nCol, int nRows, int nCols,
                         QList<CHOIVideoWall*>& listOldWalls);
    void DeleteAllVideoWalls();
    void ForgetDev(CHOIDev* pDev);
    bool SetCellRx(T_SceneCell& cell, CHOIDev* pRx, QString& strError);
    bool SetCellTx(T_SceneCell& cell, CHOIDev* pTx, QString& strError);
    bool CheckRxFor(const T_SceneCell& cell, CHOIDev* pRx, QString& strError) const;

    void StartOperation();
    bool FailOperation();
    bool EndQueuing();
    void FinishOperation();
    void Log(const QString& strText) { emit OnProgressLog(strText); }
    bool ConnectOrLog(CHOIDev* pDev);
    bool CheckLinkIds(const QList<CHOIDev*>& listTx);
    void WriteSceneInfo(CHOIDev* pDev, bool bSave);
    void LeaveVideoWallMode(CHOIDev* pDev);
    void QueueAdjustment(CHOIDev* pDev, E_VwSetupItem eItem);
    QString ViOfCell(const T_SceneCell& cell) const;
    bool ApplyTx(CHOIDev* pTx);
    bool ApplyRx(const T_SceneCell& cell, CHOIDev* pRx);
    bool ApplyCellLink(const T_SceneCell& cell);
    bool ApplyVideoWall(const CHOIVideoWall& wall);
    bool ApplyVideoWallRow(const CHOIVideoWall& wall, int r, int& nCount);
    bool ApplyVideoWallTx(const CHOIVideoWall& wall, CHOIDev* pTx, int r);
    bool ApplyVideoWallRx(const CHOIVideoWall& wall, CHOIDev* pTx, CHOIDev* pRx, int r, int c);
    void StopHalfFilledCell(const T_SceneCell& cell);

    CHOIDevMgr* m_pDevMgr = nullptr;
    E_SceneStatus m_eStatus = E_SS_EDIT;
    QString m_strName;
    bool m_bAutoApply = false;
    int m_nRowCount = 0;
    int m_nColCount = 0;
    QVector<T_SceneCell> m_vecCells;
    QList<CHOIVideoWall*> m_listVideoWalls;
    QSet<CHOIDev*> m_setPendingDevs;
    int m_nTotal = 0;
    int m_nErrors = 0;
    int m_nApplyMode = 0;
    QMap<CHOIDev*, T_VwDevSetup> m_mapDevSetups;
};
