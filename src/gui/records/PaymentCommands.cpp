#include "records/PaymentCommands.h"
#include "data/RecordLists.h"

#include "app/Prompts.h"
#include "data/Db.h"
#include "records/PaymentForm.h"
#include "records/PaymentStore.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

using namespace Qt::StringLiterals;

namespace {
void reportError(const QString &what, const DbError &e)
{
    Prompts::current().fail(what, e.message(), u"提示"_s);
}
} // namespace

PaymentCommands::PaymentCommands(Db &db, DataGrid *grid, QWidget *dialogParent)
    : QObject(nullptr), m_db(db), m_grid(grid), m_parent(dialogParent)
{
}


void PaymentCommands::load(const QString &contractId)
{
    try {
        m_grid->gridModel()->open(m_db, RecordLists::paymentsOf(contractId));
    } catch (const DbError &e) {
        reportError(u"读取收付款记录失败。"_s, e);
    }
    emit listChanged();
}

void PaymentCommands::refresh()
{
    GridModel *m = m_grid->gridModel();
    if (!m->isOpen())
        return;
    const int row = m_grid->currentRow();
    const QString key = m->keyOf(row);
    try {
        m->reopen();
    } catch (const DbError &e) {
        reportError(u"读取收付款记录失败。"_s, e);
    }
    int target = key.isEmpty() ? -1 : m->viewRowOfKey(key);
    if (target < 0 && m->rowCount() > 0)
        target = row < 0 ? 0 : std::min(row, m->rowCount() - 1);
    m_grid->setCurrentRow(target);
    emit listChanged();
}

void PaymentCommands::insertPayment(const QString &contractId)
{
    if (contractId.isEmpty() || m_db.isReadOnly())
        return;
    PaymentForm form(m_db, m_parent);
    form.openNew(contractId);
    form.exec();
    refresh();
}

void PaymentCommands::editPayment()
{
    GridModel *m = m_grid->gridModel();
    const int row = m_grid->currentRow();
    if (!m->isOpen() || row < 0 || row >= m->rowCount())
        return;
    const QString key = m->keyOf(row);
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    if (!ok)
        return;
    PaymentForm form(m_db, m_parent);
    form.openEdit(id);
    if (form.exec() == QDialog::Accepted) {
        // The row shows what was saved.
        try {
            m->rereadRow(key, RecordLists::payment(id));
        } catch (const DbError &e) {
            reportError(u"读取收付款记录失败。"_s, e);
        }
        // What follows the payments (the plan, the sums) reads them anew.
        emit listChanged();
    }
}

void PaymentCommands::deletePayments()
{
    GridModel *m = m_grid->gridModel();
    if (!m->isOpen() || m->rowCount() == 0 || m_db.isReadOnly())
        return;
    QList<int> rows = m_grid->selectedRows();
    if (rows.isEmpty() && m_grid->currentRow() >= 0)
        rows << m_grid->currentRow();
    if (rows.isEmpty())
        return;
    if (!Prompts::current().askYesNo(u"此操作不可恢复,是否要继续?"_s, QString(), PromptIcon::Question, false))
        return;
    QList<qint64> ids;
    for (int r : rows)
        ids << m->keyOf(r).toLongLong();
    try {
        PaymentStore(m_db).remove(ids);
    } catch (const DbError &e) {
        reportError(u"删除收付款记录失败，没有删除任何记录。"_s, e);
        return;
    }
    refresh();
}
