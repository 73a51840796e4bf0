#pragma once
// The contract form TfContractInfo ("合同信息"): creates or edits one
// contract, beside the contract's payments and attachments. A record form:
// "保存并新增", "保存并关闭", "关闭".
//
// Group links chosen here (the preset group of a new contract, or the
// groups picked with "...") are kept in the form and written with the
// contract in one transaction; closing without saving leaves the book as
// it was.
//
// Thread-safety: GUI thread only.

#include "records/ContractRecord.h"
#include "records/ContractSheetData.h"
#include "records/ContractStore.h"
#include "records/RecordForm.h"

#include <QList>
#include <memory>

class AttachmentToolBar;
class PaymentToolBar;
class AttachmentCommands;
class DataGrid;
class DateBox;
class Db;
class MoneyBox;
class PaymentCommands;
class QAction;
class QComboBox;
class QStringListModel;
class PayPlanPanel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

class ContractForm : public RecordForm {
    Q_OBJECT
public:
    // The user group a new contract starts in; an empty caption for none.
    struct PresetGroup {
        QString caption;
        int id = 0;
    };

    explicit ContractForm(Db &db, QWidget *parent = nullptr);
    ~ContractForm() override;

    // Before showing: a fresh contract, linked to the preset group when saved.
    void openNew(const PresetGroup &preset);
    void openNew() { openNew(PresetGroup()); }
    // Before showing: the stored contract. When it is gone the form says
    // so and offers nothing to save.
    void openEdit(const QString &contractId);

    QString contractId() const { return m_id; }
    bool contractMissing() const { return m_missing; }
    QList<int> pendingGroups() const { return m_groupIds; }

    // The save-before rule of the payment and attachment commands: true
    // when the contract exists in the book (a new one is saved first, after
    // asking).
    bool saveBeforeRelated();
    // The group button ("..." of 隶属分组).
    void chooseGroups();
    // "打印..." and "导出PDF...": the contract sheet of what the form holds
    // (a contract not saved yet too), with the stored payments, plan and
    // attachments. Nothing while the values cannot be read (an amount that
    // is no number is said).
    void printSheet();
    bool exportSheetPdf();
    // The sheet of what the form holds; nullopt when it cannot be made (said).
    std::optional<ContractSheetData> sheetData();

    // Widgets (typed, for the tests and the commands).
    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *aNameEdit() const { return m_aName; }
    QLineEdit *bNameEdit() const { return m_bName; }
    MoneyBox *totalBox() const { return m_total; }
    MoneyBox *gMoneyBox() const { return m_gMoney; }
    QComboBox *typeBox() const { return m_type; }
    QComboBox *stateBox() const { return m_state; }
    DateBox *endBox() const { return m_end; }
    QLineEdit *groupEdit() const { return m_groupText; }
    DataGrid *paymentGrid() const { return m_tradeGrid; }
    DataGrid *attachmentGrid() const { return m_attachGrid; }
    PaymentCommands *payments() const { return m_payments.get(); }
    PayPlanPanel *planPanel() const { return m_plan; }
    PaymentToolBar *paymentToolBar() const { return m_tradeBar; }
    QAction *attachmentAddAction() const { return m_attAdd; }       // actAttAdd
    QAction *attachmentRemoveAction() const { return m_attRemove; } // actAttRemove
    QAction *attachmentOpenAction() const { return m_attOpen; }     // actAttOpen
    QAction *attachmentSaveAsAction() const { return m_attSaveAs; } // actAttSaveAs
    QPushButton *printButton() const { return m_printButton; }       // btnPrintSheet
    QPushButton *pdfButton() const { return m_pdfButton; }           // btnSheetPdf

signals:
    // A contract was written: inserted (new row) or updated.
    void contractSaved(const QString &contractId, bool inserted);

protected:
    bool checkInput() override;
    bool write() override;
    void startNewRecord() override;
    void preparePopup() override;

private:
    void buildFields(QWidget *panel);
    void buildLists(QWidget *panel);
    void buildPrintButtons();
    void fillChoices();
    // The suggestion lists from the book's cache; again when they arrive.
    void fillSuggestions();
    // A saved contract's texts join the suggestions.
    void addSuggestions(const ContractRecord &r);
    void clearForNew();
    void showRecord(const ContractRecord &r);
    // The form's values; nullopt (and a message) when an amount is no number.
    std::optional<ContractRecord> readForm();
    bool insertContract(const ContractRecord &r);
    // A save refused because another user changed the contract: fills the
    // form with the two merged field by field, lets the user decide the
    // fields both changed, and takes the row's new version, so that saving
    // again writes the merged contract.
    void changedMeanwhile(const ContractRecord &typed, const ChangedMeanwhileError<ContractRecord> &e);
    void reloadLists();
    void reloadAttachments();
    void updatePaymentActions();
    void refuseEdits(const QString &message);
    // False on a read-only book: the form shows, nothing is written.
    bool writable() const;

    Db &m_db;
    ContractStore m_store;
    QString m_id;
    // The version of the contract the form's values were read from (server books).
    RowVersion m_version;
    // The values the form read or last saved: what the user changed since is
    // told from what another user changed.
    ContractRecord m_base;
    PresetGroup m_preset;
    QList<int> m_groupIds;
    bool m_groupsChosen = false;
    bool m_missing = false;
    // Names, parties A and B, contacts of A and of B.
    PayPlanPanel *m_plan = nullptr;
    QStringListModel *m_nameHints = nullptr;
    QStringListModel *m_aNameHints = nullptr;
    QStringListModel *m_bNameHints = nullptr;
    QStringListModel *m_aUserHints = nullptr;
    QStringListModel *m_bUserHints = nullptr;

    QLineEdit *m_number = nullptr;
    DateBox *m_signDate = nullptr;
    QLineEdit *m_name = nullptr;
    MoneyBox *m_total = nullptr;
    QLineEdit *m_aName = nullptr;
    QLineEdit *m_aUser = nullptr;
    QLineEdit *m_bName = nullptr;
    QLineEdit *m_bUser = nullptr;
    QLineEdit *m_cName = nullptr;
    QLineEdit *m_cUser = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QComboBox *m_state = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_project = nullptr;
    DateBox *m_begin = nullptr;
    QComboBox *m_moneyType = nullptr;
    QComboBox *m_dept = nullptr;
    DateBox *m_end = nullptr;
    QComboBox *m_cash = nullptr;
    QComboBox *m_employee = nullptr;
    DateBox *m_regDate = nullptr;
    MoneyBox *m_gMoney = nullptr;
    QComboBox *m_check = nullptr;
    QLineEdit *m_operator = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QLineEdit *m_borrow = nullptr;
    QLineEdit *m_filePath = nullptr;
    QLineEdit *m_groupText = nullptr;
    QToolButton *m_groupButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_pdfButton = nullptr;

    QTabWidget *m_tradeTabs = nullptr;
    QTabWidget *m_attachTabs = nullptr;
    PaymentToolBar *m_tradeBar = nullptr;
    AttachmentToolBar *m_attachBar = nullptr;
    AttachmentCommands *m_attachments = nullptr;
    QAction *m_attAdd = nullptr;
    QAction *m_attRemove = nullptr;
    QAction *m_attOpen = nullptr;
    QAction *m_attSaveAs = nullptr;
    DataGrid *m_tradeGrid = nullptr;
    DataGrid *m_attachGrid = nullptr;
    std::unique_ptr<PaymentCommands> m_payments;
};
