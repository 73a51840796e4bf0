#include "views/ColumnSettingsDialog.h"
#include "views/ToolIcons.h"
#include "app/ProgramInfo.h"
#include "app/ObjectNames.h"

#include "views/DataGrid.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "views/ColumnSettings.h"

#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
void reportDbError(const DbError &e) { Prompts::current().fail(u"列设置没有保存。"_s, e.message(), programTitle()); }
} // namespace

ColumnSettingsDialog::ColumnSettingsDialog(Db &db, const QString &table, ColumnSettings::Mode mode, QWidget *parent)
    : QDialog(parent), m_settings(new ColumnSettings(db, table, mode, this))
{
    setObjectName(ObjectNames::TFSetGrid);
    setWindowTitle(u"设置窗口"_s);

    auto *bar = new QToolBar(this);
    bar->setObjectName(ObjectNames::tbSetGrid);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_save = bar->addAction(u"保存"_s);
    m_save->setObjectName(ObjectNames::btnSave);
    m_selectAll = bar->addAction(u"全选"_s);
    m_selectAll->setObjectName(ObjectNames::btnSelectAll);
    m_clear = bar->addAction(u"清空"_s);
    m_clear->setObjectName(ObjectNames::btnClear);
    m_exit = bar->addAction(u"退出"_s);
    m_exit->setObjectName(ObjectNames::btnExit);
    setToolIcons(bar);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(ObjectNames::grdSet);
    m_grid->setModel(m_settings);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 100);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_grid);
    // Wide enough for every command of the tool bar in the skin in force
    // (its sheet gives the buttons their padding), so none hides behind
    // the overflow arrow.
    bar->ensurePolished();
    setFixedSize(qMax(226, bar->sizeHint().width()), 440);

    connect(m_grid, &DataGrid::currentRowChanged, this,
            [this](int row) { run([this, row] { m_settings->setCurrentRow(row); }); });
    connect(m_save, &QAction::triggered, this, [this] {
        try {
            m_settings->post();
        } catch (const DbError &e) {
            reportDbError(e);
            return;
        }
        accept();
    });
    connect(m_selectAll, &QAction::triggered, this, [this] { run([this] { warn(m_settings->selectAll()); }); });
    connect(m_clear, &QAction::triggered, this, [this] { run([this] { warn(m_settings->clearAll()); }); });
    connect(m_exit, &QAction::triggered, this, &ColumnSettingsDialog::reject);
}

void ColumnSettingsDialog::run(const std::function<void()> &step)
{
    try {
        step();
    } catch (const DbError &e) {
        reportDbError(e);
    }
}

void ColumnSettingsDialog::warn(const QString &text)
{
    if (!text.isEmpty())
        Prompts::current().message(text, u"提示"_s, PromptIcon::Information);
}

bool ColumnSettingsDialog::load()
{
    try {
        m_settings->reload();
    } catch (const DbError &e) {
        reportDbError(e);
        return false;
    }
    return true;
}

void ColumnSettingsDialog::showEvent(QShowEvent *event)
{
    setWindowTitle(m_settings->caption());
    QDialog::showEvent(event);
}

void ColumnSettingsDialog::reject()
{
    m_settings->cancel();
    QDialog::reject();
}

void showColumnSettings(Db &db, const QString &table, ColumnSettings::Mode mode, QWidget *parent)
{
    ColumnSettingsDialog dlg(db, table, mode, parent);
    if (!dlg.load())
        return;
    dlg.exec();
}
