#pragma once
// The contract commands of the main window ("增加", "编辑", "删除" on the
// contract toolbar and in the 编辑 menu, a double click on a contract row),
// the 编辑 menu's "刷新" (F5, the contract list's refresh), the payment
// commands of the main window's payment tab, 设置 → "字典设置", and
// 文件 → "导入合同...".
//
// A contract saved in the form enters the contract list without a reload;
// deleted contracts leave it the same way.
//
// Thread-safety: GUI thread only.

#include "records/ContractForm.h"

#include <QObject>
#include <functional>
#include <memory>

class ContractLists;
class Db;
class PaymentCommands;
class QAction;
class QWidget;

class ContractCommands : public QObject {
    Q_OBJECT
public:
    // The preset group of a new contract: the focused user group, or none.
    using PresetProvider = std::function<ContractForm::PresetGroup()>;

    ContractCommands(Db &db, ContractLists &lists, PresetProvider preset, QWidget *window);
    ~ContractCommands() override;

    QAction *insertAction() const { return m_insert; }       // actContInsert
    QAction *editAction() const { return m_edit; }           // actContEdit
    QAction *deleteAction() const { return m_delete; }       // actContDelete
    QAction *menuRefreshAction() const { return m_menuRefresh; } // 编辑 → 刷新 (F5)
    QAction *dictionaryAction() const { return m_dictionary; }   // 设置 → 字典设置
    QAction *importAction() const { return m_import; }           // 文件 → 导入合同...
    PaymentCommands *payments() const { return m_payments.get(); }

    // Runs while a form is open (tests reach the form through it).
    void setFormHook(std::function<void(ContractForm &)> hook) { m_formHook = std::move(hook); }

public slots:
    // Enables the commands for the open book: a read-only one is only read.
    void applyBookAccess();
    void insertContract();
    void editContract();
    // The form of one contract, wherever it was chosen (the overview).
    void editContractById(const QString &contractId);
    void deleteContracts();
    void openDictionary();
    // Asks for a workbook or CSV file and runs the import dialog on it.
    void importContracts();

signals:
    // Contracts were added, changed or deleted (the group counts may have changed).
    void contractsChanged();
    // A form closed, contracts were deleted or payments changed: what the
    // book owes may have changed, saved or not (plans are written at once).
    void recordsChanged();
    // An import wrote contracts, and maybe groups: the tree is read anew.
    void contractsImported();

private:
    void runForm(ContractForm &form);

    Db &m_db;
    ContractLists &m_lists;
    PresetProvider m_preset;
    QWidget *m_window;
    std::unique_ptr<PaymentCommands> m_payments;
    std::function<void(ContractForm &)> m_formHook;
    QAction *m_insert = nullptr;
    QAction *m_edit = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_menuRefresh = nullptr;
    QAction *m_dictionary = nullptr;
    QAction *m_import = nullptr;
};
