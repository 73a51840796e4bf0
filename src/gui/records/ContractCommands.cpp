/*
 * Creates the main window's contract actions, wires them to the contract list and to a
 * PaymentCommands for the payment tab, and runs the contract form, the dictionary dialog and the
 * import dialog. After each command the list is updated in place (takeInContract, rereadContract,
 * dropContracts) or refreshed. The signals contractsChanged, recordsChanged and contractsImported
 * then tell the rest of the window. Writing actions are enabled from the book's read-only flag in
 * applyBookAccess, and each writing slot checks that flag again before it acts.
 */
#include "records/ContractCommands.h"

#include "app/Prompts.h"
#include "data/Db.h"
#include "records/ContractStore.h"
#include "data/DataHelpers.h"
#include "records/DictionaryDialog.h"
#include "records/ImportDialog.h"
#include "records/PaymentCommands.h"
#include "app/ObjectNames.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"
#include "views/ListKeys.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {
const QString kAskDelete = u"确定要进行删除操作吗，当前操作不能撤销。\n并删除相关收付款记录"_s;
const QString kConfirmOne = u"你确信要删除记录吗？此操作不可恢复!"_s;
const QString kConfirmMany = u"你确信要删除所有选中记录吗？此操作不可恢复!"_s;
} // namespace

ContractCommands::ContractCommands(Db &db, ContractLists &lists, PresetProvider preset, QWidget *window)
    : QObject(window), m_db(db), m_lists(lists), m_preset(std::move(preset)), m_window(window)
{
    setObjectName(u"ContractCommands"_s);
    // Each action is parented to this object, so it lives as long as the commands do. Its tooltip
    // repeats its text unless it is set again later, as for import.
    auto make = [this](const QString &name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(text);
        return a;
    };
    m_insert = make(ObjectNames::actContInsert, u"增加"_s);
    m_edit = make(ObjectNames::actContEdit, u"编辑"_s);
    m_delete = make(ObjectNames::actContDelete, u"删除"_s);
    m_menuRefresh = make(ObjectNames::actEditRefresh, u"刷新"_s);
    m_menuRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_dictionary = make(ObjectNames::actDictSet, u"字典设置"_s);
    connect(m_insert, &QAction::triggered, this, &ContractCommands::insertContract);
    connect(m_edit, &QAction::triggered, this, &ContractCommands::editContract);
    connect(m_delete, &QAction::triggered, this, &ContractCommands::deleteContracts);
    // 刷新 goes straight to the list's refresh, with no slot of this class in between.
    connect(m_menuRefresh, &QAction::triggered, &m_lists, &ContractLists::refresh);
    connect(m_dictionary, &QAction::triggered, this, &ContractCommands::openDictionary);
    m_import = make(ObjectNames::actContImport, u"导入合同..."_s);
    m_import->setToolTip(u"从 Excel 工作簿(.xlsx)或 CSV 文件导入合同"_s);
    connect(m_import, &QAction::triggered, this, &ContractCommands::importContracts);
    // A double click on a contract row runs the same editContract as the 编辑 action.
    connect(m_lists.contractGrid(), &QAbstractItemView::doubleClicked, this, &ContractCommands::editContract);
    // Binds the contract grid's add, edit and remove keys to these three actions.
    ListKeys::bind(m_lists.contractGrid(), m_insert, ListKeys::add());
    ListKeys::bind(m_lists.contractGrid(), m_edit, ListKeys::edit());
    ListKeys::bind(m_lists.contractGrid(), m_delete, ListKeys::remove());

    // The main window's payment tab.
    m_payments = std::make_unique<PaymentCommands>(m_db, m_lists.tradeGrid(), window);
    // A new payment goes to the contract that is current in the list at the moment of the click.
    connect(m_lists.paymentInsertAction(), &QAction::triggered, this,
            [this] { m_payments->insertPayment(m_lists.currentContractId()); });
    connect(m_lists.paymentEditAction(), &QAction::triggered, m_payments.get(), &PaymentCommands::editPayment);
    connect(m_lists.tradeGrid(), &QAbstractItemView::doubleClicked, m_payments.get(), &PaymentCommands::editPayment);
    connect(m_lists.paymentDeleteAction(), &QAction::triggered, m_payments.get(), &PaymentCommands::deletePayments);
    connect(m_payments.get(), &PaymentCommands::listChanged, &m_lists, &ContractLists::updatePaymentActions);
    // A payment change reaches the window as recordsChanged, never as contractsChanged.
    connect(m_payments.get(), &PaymentCommands::listChanged, this, &ContractCommands::recordsChanged);
    // Called last, once every action it enables exists.
    applyBookAccess();
}

void ContractCommands::applyBookAccess()
{
    // On a read-only book 编辑 opens the form for reading; nothing else writes.
    const bool writable = !m_db.isReadOnly();
    // Edit, refresh and dictionary stay enabled on a read-only book; only insert, delete and
    // import follow the flag.
    m_insert->setEnabled(writable);
    m_delete->setEnabled(writable);
    m_import->setEnabled(writable);
}

ContractCommands::~ContractCommands() = default;

void ContractCommands::runForm(ContractForm &form)
{
    bool saved = false;
    // Marks that a save happened and keeps the list in step: an insert adds the row, and an update
    // rereads it.
    const auto follow = [this, &saved](const QString &id, bool inserted) {
        saved = true;
        if (inserted)
            m_lists.takeInContract(id);
        else
            m_lists.rereadContract(id);
    };
    // Kept as a handle so that the lambda, which captures the local saved, is disconnected before
    // runForm returns.
    const QMetaObject::Connection c = connect(&form, &ContractForm::contractSaved, this, follow);
    // The hook runs before exec, so it meets the form already filled.
    if (m_formHook)
        m_formHook(form);
    form.exec();
    disconnect(c);
    // The form may have changed the payments and attachments of the current contract.
    m_lists.refreshPayments();
    m_lists.refreshAttachments();
    // contractsChanged is sent only when at least one save happened; recordsChanged is sent every
    // time.
    if (saved)
        emit contractsChanged();
    emit recordsChanged();
}

void ContractCommands::insertContract()
{
    if (m_db.isReadOnly())
        return;
    ContractForm form(m_db, m_window);
    // Without a provider, the form gets a default-constructed PresetGroup.
    form.openNew(m_preset ? m_preset() : ContractForm::PresetGroup());
    runForm(form);
}

void ContractCommands::editContract()
{
    const GridModel *m = m_lists.contractGrid()->gridModel();
    // A closed or empty list has nothing to edit.
    if (!m->isOpen() || m->rowCount() == 0)
        return;
    editContractById(m_lists.currentContractId());
}

void ContractCommands::editContractById(const QString &contractId)
{
    // An empty id or a closed book opens no form. A read-only book still opens it, for reading.
    if (contractId.isEmpty() || !m_db.isOpen())
        return;
    ContractForm form(m_db, m_window);
    form.openEdit(contractId);
    runForm(form);
}

void ContractCommands::deleteContracts()
{
    const GridModel *m = m_lists.contractGrid()->gridModel();
    if (!m->isOpen() || m->rowCount() == 0 || m_db.isReadOnly())
        return;
    Prompts &prompts = Prompts::current();
    // Two questions come before the delete: a general one, then a confirmation worded for one
    // contract or for several.
    if (!prompts.askYesNo(kAskDelete, u"提示"_s, PromptIcon::Information, false))
        return;
    QStringList ids = m_lists.selectedContractIds();
    // Without a selection, only the current row is deleted; with neither, nothing happens.
    if (ids.isEmpty() && !m_lists.currentContractId().isEmpty())
        ids << m_lists.currentContractId();
    if (ids.isEmpty())
        return;
    if (!prompts.confirm(ids.size() > 1 ? kConfirmMany : kConfirmOne, u"提示"_s, PromptIcon::Warning))
        return;
    try {
        // All chosen ids go to the store in one call.
        ContractStore(m_db).remove(ids);
    } catch (const DbError &e) {
        // On failure the list is left as it was and no signal is sent.
        prompts.fail(u"删除合同失败，没有删除任何合同。"_s, e.message(), u"提示"_s);
        return;
    }
    // Rows leave the list only after the store call returned without an error.
    m_lists.dropContracts(ids);
    emit contractsChanged();
    emit recordsChanged();
}

void ContractCommands::openDictionary()
{
    DictionaryDialog dlg(m_db, m_window);
    dlg.exec();
}

void ContractCommands::importContracts()
{
    // A closed or read-only book gets no file prompt at all.
    if (!m_db.isOpen() || m_db.isReadOnly())
        return;
    const QString path = Prompts::current().openFile(u"导入合同"_s, dialogFolder(),
                                                     u"表格文件|*.xlsx;*.csv|Excel 工作簿|*.xlsx|CSV 文件|*.csv"_s);
    if (path.isEmpty())
        return;
    // The import writes through a connection of its own; a list still read
    // in steps would hold the file book's read lock against its commit.
    try {
        m_lists.contractGrid()->gridModel()->finishLoading();
    } catch (const DbError &) {
        // Said by the list, which is closed now; the import goes on.
    }
    // The dialog reads the file before it is shown. A file it cannot open is reported with the
    // dialog's own message, and the dialog never appears.
    ImportDialog dlg(m_db, m_window);
    QString error;
    if (!dlg.openFile(path, &error)) {
        Prompts::current().error(error, u"导入合同"_s);
        return;
    }
    // Only an accepted import refreshes the list and sends the three signals.
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_lists.refresh();
    emit contractsImported();
    emit contractsChanged();
    emit recordsChanged();
}
