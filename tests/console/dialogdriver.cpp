#include "dialogdriver.h"

#include "keystrokes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTreeWidget>
#include <QtTest>

void CDialogDriver::Click(const char* szName) const
{
    auto* pButton = Get<QAbstractButton>(szName);
    QVERIFY2(pButton, szName);
    QTest::mouseClick(pButton, Qt::LeftButton);
}

void CDialogDriver::Type(const char* szName, const QString& strText) const
{
    auto* pWidget = Get<QWidget>(szName);
    QVERIFY2(pWidget, szName);
    ReplaceText(pWidget, strText);
}

bool CDialogDriver::ClickItem(const char* szTree, const QString& strText) const
{
    auto* pTree = Get<QTreeWidget>(szTree);
    const QList<QTreeWidgetItem*> listItems =
        pTree ? pTree->findItems(strText, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem*>();
    if (listItems.isEmpty())
        return false;
    const QRect rect = pTree->visualItemRect(listItems.first());
    QTest::mouseClick(pTree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return pTree->currentItem() == listItems.first();
}

bool CDialogDriver::Choose(const char* szCombo, const QString& strText) const
{
    auto* pBox = Get<QComboBox>(szCombo);
    const int nTarget = pBox ? pBox->findText(strText) : -1;
    if (nTarget < 0)
        return false;
    pBox->setFocus();
    for (int i = 0; i <= pBox->count() && pBox->currentIndex() != nTarget; ++i)
        QTest::keyClick(pBox, pBox->currentIndex() < nTarget ? Qt::Key_Down : Qt::Key_Up);
    return pBox->currentIndex() == nTarget;
}

QStringList CDialogDriver::TreeTexts(const QTreeWidget* pTree)
{
    QStringList listTexts;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* pTop = pTree->topLevelItem(i);
        listTexts << pTop->text(0);
        for (int j = 0; j < pTop->childCount(); ++j)
            listTexts << pTop->text(0) + "/" + pTop->child(j)->text(0);
    }
    return listTexts;
}

QStringList CDialogDriver::ComboTexts(const QWidget* pCombo)
{
    QStringList listTexts;
    const auto* pBox = qobject_cast<const QComboBox*>(pCombo);
    for (int i = 0; pBox && i < pBox->count(); ++i)
        listTexts << pBox->itemText(i);
    return listTexts;
}
