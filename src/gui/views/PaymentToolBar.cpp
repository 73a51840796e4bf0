#include "views/PaymentToolBar.h"

#include "app/ObjectNames.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
QAction *command(QObject *owner, const QString &name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(name);
    a->setToolTip(text);
    return a;
}
} // namespace

PaymentToolBar::PaymentToolBar(const QString &objectName, QWidget *parent) : QToolBar(parent)
{
    setObjectName(objectName);
    setWindowTitle(u"收付款记录"_s);
    setAccessibleName(u"收付款记录"_s);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_insert = command(this, ObjectNames::actTrdInset, u"增加"_s);
    m_edit = command(this, ObjectNames::actTrdEdit, u"编辑"_s);
    m_delete = command(this, ObjectNames::actTrdDelete, u"删除"_s);
    m_refresh = command(this, ObjectNames::actTrdRefresh, u"刷新"_s);
    m_advancedSearch = command(this, ObjectNames::actTrdAdvSeach, u"高级查询"_s);
    addActions({m_insert, m_edit, m_delete, m_refresh, m_advancedSearch});
    addSeparator();
    m_settings = new QMenu(u"设置"_s, this);
    m_settings->setObjectName(ObjectNames::mnuTrdSet);
    m_setSearch = command(this, ObjectNames::actTrdSetSeach, u"设置查询"_s);
    m_setGrid = command(this, ObjectNames::actTrdSetGrid, u"设置表格"_s);
    m_settings->addActions({m_setSearch, m_setGrid});
    addMenuButton(m_settings->menuAction());
}

void PaymentToolBar::addMenuButton(QAction *holder)
{
    addAction(holder);
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(holder)))
        button->setPopupMode(QToolButton::InstantPopup);
}
