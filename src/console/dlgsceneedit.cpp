#include "dlgsceneedit.h"

#include "hoidev/hoidevmgr.h"
#include "hoidev/hoiscene.h"
#include "hoiprod/hoiglobal.h"
#include "messagebox.h"
#include "ui_dlgsceneedit.h"

#include <QRegExpValidator>

CDlgSceneEdit::CDlgSceneEdit(CHOIScene* pScene, QWidget* pParent)
    : QDialog(pParent), m_pUi(new Ui::CDlgSceneEdit), m_pScene(pScene), m_bCreating(!pScene)
{
    m_pUi->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pUi->edtName->setValidator(new QRegExpValidator(GetNameRegExp(), this));
    if (m_bCreating) {
        setWindowTitle(tr("Add Scene"));
        SelectCount(m_pUi->cbRowCount, 1);
        SelectCount(m_pUi->cbColCount, 1);
        return;
    }
    setWindowTitle(tr("Modify Scene"));
    m_pUi->edtName->setText(pScene->GetName());
    SelectCount(m_pUi->cbRowCount, pScene->GetRowCount());
    SelectCount(m_pUi->cbColCount, pScene->GetColCount());
    // Nothing is left to edit once the scene is gone (an import, a restore after a search).
    connect(pScene, &QObject::destroyed, this, &QDialog::reject);
}

CDlgSceneEdit::~CDlgSceneEdit() = default;

void CDlgSceneEdit::accept()
{
    if (!m_bCreating && !m_pScene) {
        reject();
        return;
    }
    const QString strName = m_pUi->edtName->text();
    if (strName.isEmpty()) {
        ShowCritical(this, QString(), tr("Enter a scene name."));
        m_pUi->edtName->setFocus();
        return;
    }
    if (m_bCreating) {
        CHOIScene* pScene = g_pDevMgr->AddScene(strName);
        if (!pScene) {
            ShowNameExists(strName);
            return;
        }
        m_pScene = pScene;
    } else if (strName != m_pScene->GetName()) {
        if (g_pDevMgr->FindScene(strName)) {
            ShowNameExists(strName);
            // The box runs an event loop, in which the scene may have gone.
            if (m_pScene)
                m_pUi->edtName->setText(m_pScene->GetName());
            m_pUi->edtName->selectAll();
            return;
        }
        m_pScene->SetName(strName);
    }
    m_pScene->SetSize(CountOf(m_pUi->cbRowCount), CountOf(m_pUi->cbColCount));
    QDialog::accept();
}

void CDlgSceneEdit::ShowNameExists(const QString& strName)
{
    ShowCritical(this, QString(), tr("Name \"%1\" exists. Use another name.").arg(strName));
    m_pUi->edtName->setFocus();
    m_pUi->edtName->selectAll();
}

// A count the boxes do not offer (a scene from a file or from the devices) gets an entry of its own, in
// order, so that the box shows it and accepting keeps it.
void CDlgSceneEdit::SelectCount(QComboBox* pBox, int nCount)
{
    const QString strCount = QString::number(nCount);
    int nIndex = pBox->findText(strCount);
    if (nIndex < 0) {
        nIndex = 0;
        while (nIndex < pBox->count() && pBox->itemText(nIndex).toInt() < nCount)
            ++nIndex;
        pBox->insertItem(nIndex, strCount);
    }
    pBox->setCurrentIndex(nIndex);
}

int CDlgSceneEdit::CountOf(const QComboBox* pBox)
{
    return pBox->currentText().toInt();
}
