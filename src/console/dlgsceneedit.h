#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class CHOIScene;
class QComboBox;

namespace Ui {
class CDlgSceneEdit;
}

// Creates a scene, or renames and resizes one. The name must be free among the manager's scenes; the
// grid size is picked from 1 to 16 rows and columns, and a scene that has a size outside that range keeps
// it unless another one is picked. A scene removed while the dialog is open closes it.
class CDlgSceneEdit : public QDialog
{
    Q_OBJECT

public:
    // A null scene creates one.
    explicit CDlgSceneEdit(CHOIScene* pScene, QWidget* pParent = nullptr);
    ~CDlgSceneEdit() override;

    // After acceptance: the scene edited or created.
    CHOIScene* GetScene() const { return m_pScene; }

public slots:
    void accept() override;

private:
    void ShowNameExists(const QString& strName);
    static void SelectCount(QComboBox* pBox, int nCount);
    static int CountOf(const QComboBox* pBox);

    std::unique_ptr<Ui::CDlgSceneEdit> m_pUi;
    QPointer<CHOIScene> m_pScene;
    const bool m_bCreating;
};
