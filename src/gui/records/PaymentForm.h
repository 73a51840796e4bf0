#pragma once
// The payment form TfTradeInfo ("收付款信息"): one receipt or payment of a
// contract. A record form with "保存并关闭" and "关闭" ("保存并新增" is
// hidden): every save closes it. The contract's number, type, currency and
// operator are shown read-only.
//
// Thread-safety: GUI thread only.

#include "records/PaymentRecord.h"
#include "records/RecordForm.h"

class DateBox;
class Db;
class MoneyBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class PaymentForm : public RecordForm {
    Q_OBJECT
public:
    explicit PaymentForm(Db &db, QWidget *parent = nullptr);

    // Before showing: a new payment of the contract.
    void openNew(const QString &contractId);
    // Before showing: the stored payment. When it is gone the form says so
    // and offers nothing to save.
    void openEdit(qint64 paymentId);

    qint64 paymentId() const { return m_record.id; }
    bool paymentMissing() const { return m_missing; }

    MoneyBox *invoiceBox() const { return m_invoice; }
    MoneyBox *factBox() const { return m_fact; }
    DateBox *dateBox() const { return m_date; }
    QComboBox *cashBox() const { return m_cash; }
    QPlainTextEdit *remarkEdit() const { return m_remark; }

protected:
    bool checkInput() override { return !m_missing; }
    bool write() override;
    void startNewRecord() override {}

private:
    void fillChoices();
    void showContract(const QString &contractId);
    void showPayment(const PaymentRecord &r);
    // The form's values over m_record; nullopt (and a message) when an amount is no number.
    std::optional<PaymentRecord> readForm();
    // A save refused because another user changed the payment: fills the
    // form with the two merged field by field, lets the user decide the
    // fields both changed, and takes the row's new version, so that saving
    // again writes the merged payment.
    void changedMeanwhile(const PaymentRecord &typed, const ChangedMeanwhileError<PaymentRecord> &e);

    Db &m_db;
    PaymentRecord m_record;
    // The values the form read or last saved: what the user changed since is
    // told from what another user changed.
    PaymentRecord m_base;
    bool m_missing = false;

    QLineEdit *m_contNumber = nullptr;
    QComboBox *m_contType = nullptr;
    QComboBox *m_contMoneyType = nullptr;
    DateBox *m_regDate = nullptr;
    QLineEdit *m_contOperator = nullptr;
    QLineEdit *m_trOperator = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    DateBox *m_date = nullptr;
    QComboBox *m_cash = nullptr;
    DateBox *m_outDate = nullptr;
    MoneyBox *m_invoice = nullptr;
    MoneyBox *m_fact = nullptr;
    QToolButton *m_copy = nullptr;
    QComboBox *m_employee = nullptr;
};
