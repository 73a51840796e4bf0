#include "views/QuickSearchBar.h"
#include "app/ObjectNames.h"

#include "app/AppState.h"
#include "app/Prompts.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "views/QuickSearch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

QuickSearchBar::QuickSearchBar(QLineEdit *box, QAbstractButton *button, QObject *parent)
    : QObject(parent), m_box(box), m_button(button)
{
    // Only the button searches: Enter in the box does nothing.
    if (m_button)
        connect(m_button, &QAbstractButton::clicked, this, &QuickSearchBar::search);
}

QuickSearchBar *QuickSearchBar::addTo(QToolBar *toolBar)
{
    auto *box = new QLineEdit(toolBar);
    box->setObjectName(ObjectNames::btnEdtCont);
    box->setMaxLength(32767);
    box->setMinimumWidth(160);
    // the decorative button at the left of the box: no action behind it
    box->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    auto *button = new QToolButton(toolBar);
    button->setObjectName(ObjectNames::TBXButton2);
    button->setText(u"查询"_s);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addWidget(box);
    toolBar->addWidget(button);
    return new QuickSearchBar(box, button, toolBar);
}

QLineEdit *QuickSearchBar::box() const { return m_box; }
QAbstractButton *QuickSearchBar::button() const { return m_button; }

Db &QuickSearchBar::db() const { return m_db ? *m_db : DataModule::instance().bookDb(); }

void QuickSearchBar::search()
{
    if (!m_box)
        return;
    ListQuery next;
    try {
        next = quickSearchStatement(db(), m_box->text(), appState().currentLevel, m_current);
    } catch (const DbError &e) {
        Prompts::current().error(u"查询失败。\n"_s + e.message());
        return;
    }
    if (next.isEmpty())
        return; // nothing in force yet: the list stays as it is
    m_current = next;
    emit listRequested(next);
}

void QuickSearchBar::updatePlaceholder()
{
    if (!m_box)
        return;
    bool none = false;
    try {
        none = db().isOpen() && searchFields(db(), u"Contract"_s).isEmpty();
    } catch (const DbError &) {
        none = false;
    }
    m_box->setPlaceholderText(none ? u"请先在“设置查询”中选择查询字段"_s : QString());
}
