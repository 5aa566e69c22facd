#pragma once

#include "hoidev/hoidevmgr.h"

#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CGpCellItem;
class CHOIScene;
class CTableGraphicsScene;
class CTableGraphicsView;
class QMenu;
class QMimeData;

// Catches the message boxes and context menus the widgets open, which run event loops of their own.
// A box is recorded and answered; a menu is recorded as text, then the action at the given path is
// triggered (none: the menu just closes).
class CPopupCatcher : public QObject
{
    Q_OBJECT

public:
    struct T_Box
    {
        QMessageBox::Icon eIcon = QMessageBox::NoIcon;
        QString strText;
        bool bHasParent = false;
    };

    CPopupCatcher();
    ~CPopupCatcher() override;

    QList<T_Box> m_listBoxes;
    QMessageBox::StandardButton m_eAnswer = QMessageBox::Ok;
    // The menus shown, each as one line: entries separated by " | ", a disabled entry marked "!", a
    // submenu's entries in brackets, separators as "-".
    QStringList m_listMenus;
    // "Change TX/TA-1": the action a menu triggers.
    QString m_strMenuPath;

    QStringList BoxTexts() const;
    static QString MenuText(const QMenu* pMenu);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void Answer(QMessageBox* pBox);
    void Handle(QMenu* pMenu);
};

// A manager with a small catalogue (published as g_pDevMgr), devices registered on first use, and the
// grid editor's view on its graphics scene, shown on screen.
//
// Catalogue (names equal ids, so a device's display name is its host name):
//   TA  TX  video wall with RA, RB; multi host
//   TB  TX  video wall with RA
//   TN  TX  no video wall
//   RA  RX  links TA, TB, TN; video wall with TA, TB; multichannel; multi host; infrared and CEC
//   RB  RX  links TA, TB; video wall with TA; no OSD; CEC
//   RN  RX  links TA; no video wall; serial
//   XX  no entry: devices of unknown type
//
// Grid text: rows separated by " / ", cells by spaces; a cell is "." or its TX list joined by "+", then
// ">" and its RX: "TA-1+TB-1>RA-1", ">RA-1", "TA-1". Wall text: "s0,0,2x2 m1,0,1x3" (mode, top-left
// position, size).
class CGridFixture
{
public:
    // strCatalogue: the catalogue's XML; empty for the one above.
    explicit CGridFixture(const QByteArray& strCatalogue = QByteArray());
    ~CGridFixture();
    CGridFixture(const CGridFixture&) = delete;
    CGridFixture& operator=(const CGridFixture&) = delete;

    bool IsValid() const { return m_bValid; }
    CHOIDevMgr& Mgr() { return *m_pMgr; }
    CTableGraphicsView& View() { return *m_pView; }
    CTableGraphicsScene& GraphicsScene() { return *m_pGraphicsScene; }
    CPopupCatcher& Popups() { return *m_pCatcher; }

    // The registered device of the host name, made on first use.
    CHOIDev* Dev(const QString& strHostName, const QString& strIp = QString());
    // A new scene filled from the texts without the editing rules, shown in the view.
    CHOIScene* ShowScene(const QString& strGrid, const QString& strWalls = QString());
    QString Grid(const CHOIScene* pScene) const;
    static QString Walls(const CHOIScene* pScene);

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
    bool Fill(CHOIScene* pScene, const QString& strGrid);
    static bool AddWalls(CHOIScene* pScene, const QString& strWalls);

    QTemporaryDir m_dir;
    std::unique_ptr<CHOIDevMgr> m_pMgr;
    std::unique_ptr<CPopupCatcher> m_pCatcher;
    std::unique_ptr<CTableGraphicsView> m_pView;
    CTableGraphicsScene* m_pGraphicsScene = nullptr;
    QMap<QString, CHOIDev*> m_mapDevs;
    int m_nScenes = 0;
    bool m_bValid = false;
};
