#pragma once

#include "mgrfixture.h"
#include "popupcatcher.h"
#include "scenetext.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CGpCellItem;
class CHOIScene;
class CTableGraphicsScene;
class CTableGraphicsView;
class QMimeData;

// The test catalogue's manager (mgrfixture.h), devices registered on first use, and the grid editor's
// view on its graphics scene, shown on screen. Grid and wall texts as in scenetext.h; the walls are named
// "W".
class CGridFixture : public CMgrFixture
{
public:
    explicit CGridFixture(const QByteArray& strCatalogue = kTestCatalogue);
    ~CGridFixture();
    CGridFixture(const CGridFixture&) = delete;
    CGridFixture& operator=(const CGridFixture&) = delete;

    bool IsValid() const { return CMgrFixture::IsValid() && m_bShown; }
    CTableGraphicsView& View() { return *m_pView; }
    CTableGraphicsScene& GraphicsScene() { return *m_pGraphicsScene; }
    CPopupCatcher& Popups() { return *m_pCatcher; }

    // The registered device of the host name, made on first use.
    CHOIDev* Dev(const QString& strHostName, const QString& strIp = QString());
    // A new scene filled from the texts without the editing rules, shown in the view.
    CHOIScene* ShowScene(const QString& strGrid, const QString& strWalls = QString());
    QString Grid(const CHOIScene* pScene) const { return HoiTest::SceneGridText(*pScene); }
    static QString Walls(const CHOIScene* pScene) { return HoiTest::SceneWallsText(*pScene); }

    CGpCellItem* Tile(int nRow, int nCol) const;
    QPoint TileCentre(int nRow, int nCol) const;
    // The tiles highlighted, as "row,col" in grid order.
    QStringList Highlighted() const;
    // The tiles selected, likewise.
    QStringList Selected() const;
    void Select(const QStringList& listCells);

    // Drag data as the device list and the view make it.
    static std::unique_ptr<QMimeData> DevData(CHOIDev* pDev);
    static std::unique_ptr<QMimeData> CellData(const CGpCellItem* pTile);
    // Real drag events at a tile's centre: enter (when bEnter) and move; returns whether the move was
    // accepted.
    bool DragOver(const QMimeData* pData, int nRow, int nCol, bool bEnter = true);
    void DragLeave();
    // Enter, move and drop on a tile; returns whether the drop was accepted.
    bool Drop(const QMimeData* pData, int nRow, int nCol);
    // Right press and release on a tile: the context menu.
    void RightClick(int nRow, int nCol);

private:
    // The tiles for which pred holds, as "row,col" in grid order.
    QStringList TilesWhere(const std::function<bool(const CGpCellItem*)>& pred) const;

    std::unique_ptr<CPopupCatcher> m_pCatcher;
    std::unique_ptr<CTableGraphicsView> m_pView;
    CTableGraphicsScene* m_pGraphicsScene = nullptr;
    QMap<QString, CHOIDev*> m_mapDevs;
    int m_nScenes = 0;
    bool m_bShown = false;
};
