#include "records/PaymentForm.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "records/ChangedMeanwhileDialog.h"
#include "views/DateBox.h"
#include "records/ReadOnlyFields.h"
#include "records/DictionaryStore.h"
#include "records/MoneyBox.h"
#include "records/PaymentStore.h"
#include "app/ObjectNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kCaption = u"提示"_s;

void reportError(const QString &what, const DbError &e)
{
    Prompts::current().fail(what, e.message(), kCaption);
}

// Read-only boxes show only their bottom edge and let the form show through
// (the button face of the operator boxes is the form's colour too). A colour
// fixed here would outlast a skin's text colour and become unreadable.
void printed(QWidget *w)
{
    w->setEnabled(true);
    w->setStyleSheet(u"border: none; border-bottom: 1px solid gray; background: transparent;"_s);
}
} // namespace

PaymentForm::PaymentForm(Db &db, QWidget *parent) : RecordForm(parent), m_db(db)
{
    setObjectName(ObjectNames::TfTradeInfo);
    setWindowTitle(u"收付款信息"_s);
    saveAddButton()->hide();

    auto *fields = new QWidget(this);
    auto *grid = new QGridLayout(fields);
    grid->setHorizontalSpacing(6);
    auto place = [&](const QString &caption, QWidget *box, int row, int col, int span = 1) {
        auto *label = new QLabel(caption, fields);
        label->setBuddy(box);
        grid->addWidget(label, row, col * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(box, row, col * 2 + 1, 1, span);
        return label;
    };
    auto readOnlyEdit = [&](const QString &name) {
        auto *e = new QLineEdit(fields);
        e->setObjectName(name);
        e->setReadOnly(true);
        return e;
    };
    auto readOnlyCombo = [&](const QString &name) {
        auto *c = new QComboBox(fields);
        c->setObjectName(name);
        c->setEditable(true);
        c->lineEdit()->setReadOnly(true);
        c->setCompleter(nullptr);
        return c;
    };

    m_contNumber = readOnlyEdit(ObjectNames::EdtContNumber);
    m_contType = readOnlyCombo(ObjectNames::cboxContType);
    m_contMoneyType = readOnlyCombo(ObjectNames::cboxContMoneyType);
    m_regDate = new DateBox(fields);
    m_regDate->setObjectName(ObjectNames::DedtRegDate);
    m_regDate->setReadOnly(true);
    m_regDate->setCalendarPopup(false);
    m_regDate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_contOperator = readOnlyEdit(ObjectNames::EdtContOperator);
    m_trOperator = readOnlyEdit(ObjectNames::EdtTrOperator);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_contNumber, m_contType, m_contMoneyType, m_regDate, m_contOperator, m_trOperator})
        printed(w);

    m_remark = new QPlainTextEdit(fields);
    m_remark->setObjectName(ObjectNames::MemoTrRemark);
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(60);
    m_date = new DateBox(fields);
    m_date->setObjectName(ObjectNames::DedtTrDate);
    m_cash = new QComboBox(fields);
    m_cash->setObjectName(ObjectNames::cboxTrCash);
    m_cash->setEditable(true);
    m_cash->setInsertPolicy(QComboBox::NoInsert);
    m_cash->setCompleter(nullptr);
    m_outDate = new DateBox(fields);
    m_outDate->setObjectName(ObjectNames::dedtOutDate);
    m_invoice = new MoneyBox(u"发票金额"_s, fields);
    m_invoice->setObjectName(ObjectNames::CedtTrInvoice);
    m_fact = new MoneyBox(u"实收(付)金额"_s, fields);
    m_fact->setObjectName(ObjectNames::CedtTrFact);
    m_copy = new QToolButton(fields);
    m_copy->setObjectName(ObjectNames::btncopy);
    m_copy->setText(u"="_s);
    m_copy->setToolTip(u"把发票金额填入实收(付)金额"_s);
    auto *factRow = new QWidget(fields);
    auto *factLay = new QHBoxLayout(factRow);
    factLay->setContentsMargins(0, 0, 0, 0);
    factLay->setSpacing(2);
    factLay->addWidget(m_fact, 1);
    factLay->addWidget(m_copy);
    m_employee = new QComboBox(fields);
    m_employee->setObjectName(ObjectNames::cboxTrEmployee);
    m_employee->setEditable(true);
    m_employee->setInsertPolicy(QComboBox::NoInsert);

    place(u"合同编号"_s, m_contNumber, 0, 0);
    place(u"实收((付)日期"_s, m_date, 0, 1);
    place(u"收付类型"_s, m_contType, 1, 0);
    place(u"支付方式"_s, m_cash, 1, 1);
    place(u"货种"_s, m_contMoneyType, 2, 0);
    place(u"开票日期"_s, m_outDate, 2, 1);
    place(u"登记日期"_s, m_regDate, 3, 0);
    place(u"发票金额"_s, m_invoice, 3, 1);
    place(u"原操作员"_s, m_contOperator, 4, 0);
    place(u"实收(付)金额"_s, factRow, 4, 1)->setBuddy(m_fact); // the amount box, not its row
    place(u"操作员"_s, m_trOperator, 5, 0);
    place(u"业务员"_s, m_employee, 5, 1);
    place(u"备注"_s, m_remark, 6, 0, 3);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 8, 0, 0);
    lay->addWidget(fields, 1);
    lay->addWidget(buttonBar());
    setFieldPanel(fields);
    if (m_db.isReadOnly())
        ReadOnlyFields::apply(fields); // nothing typed could be saved

    connect(m_copy, &QToolButton::clicked, this, [this] {
        const AmountParser::Result a = m_invoice->amount();
        if (a.ok)
            m_fact->setAmount(a.value.value_or(0.0));
        else
            Prompts::current().message(a.error, kCaption, PromptIcon::Warning);
    });
    fillChoices();
}

void PaymentForm::fillChoices()
{
    try {
        DictionaryStore dict(m_db);
        m_cash->addItems(dict.contents(DictionaryStore::formArea(), u"支付方式"_s));
        m_employee->addItems(dict.contents(DictionaryStore::formArea(), u"业务员"_s));
    } catch (const DbError &e) {
        reportError(u"读取字典失败。"_s, e);
    }
    m_cash->setCurrentIndex(-1);
    m_employee->setCurrentIndex(-1);
}

void PaymentForm::showContract(const QString &contractId)
{
    std::optional<PaymentStore::ContractSummary> s;
    try {
        s = PaymentStore(m_db).contractSummary(contractId);
    } catch (const DbError &e) {
        reportError(u"读取合同失败。"_s, e);
    }
    m_contNumber->setText(s ? s->number : QString());
    m_contType->setEditText(s ? s->type : QString());
    m_contMoneyType->setEditText(s ? s->moneyType : QString());
    m_contOperator->setText(s ? s->operatorName : QString());
}

void PaymentForm::openNew(const QString &contractId)
{
    setMode(NewMode);
    m_missing = false;
    setSaveEnabled(!m_db.isReadOnly());
    m_record = PaymentRecord();
    m_base = PaymentRecord();
    m_record.contractId = contractId;
    const QDate today = AppEnv::today();
    m_regDate->setValue(today);
    m_date->setValue(today);
    m_outDate->setValue(today);
    m_invoice->setAmount(0.0);
    m_fact->setAmount(0.0);
    m_cash->setEditText(QString());
    m_employee->setEditText(QString());
    m_remark->clear();
    m_trOperator->setText(appState().currentUser);
    showContract(contractId);
    markClean();
}

void PaymentForm::openEdit(qint64 paymentId)
{
    setMode(EditMode);
    m_missing = false;
    // A read-only book opens the payment for reading.
    setSaveEnabled(!m_db.isReadOnly());
    m_record = PaymentRecord();
    m_record.id = paymentId;
    std::optional<PaymentRecord> r;
    try {
        r = PaymentStore(m_db).load(paymentId);
    } catch (const DbError &e) {
        reportError(u"读取收付款记录失败。"_s, e);
        m_missing = true;
        setSaveEnabled(false);
        return;
    }
    if (!r) {
        m_missing = true;
        setSaveEnabled(false);
        Prompts::current().message(u"这条收付款记录已不存在（可能已被删除），不能编辑。"_s, kCaption,
                                   PromptIcon::Warning);
        return;
    }
    m_record = *r;
    showPayment(*r);
    // As the boxes show it, so that what they round is no change of the user's.
    m_base = readForm().value_or(*r);
    showContract(r->contractId);
    markClean();
}

void PaymentForm::showPayment(const PaymentRecord &r)
{
    m_cash->setEditText(r.cash);
    m_trOperator->setText(r.operatorName);
    m_invoice->setAmount(r.invoice);
    m_fact->setAmount(r.fact);
    m_remark->setPlainText(r.remark);
    m_employee->setEditText(r.employee);
    m_outDate->setValue(r.outDate);
    m_regDate->setValue(r.regDate);
    m_date->setValue(r.date);
}

std::optional<PaymentRecord> PaymentForm::readForm()
{
    PaymentRecord r = m_record;
    for (MoneyBox *box : {m_invoice, m_fact}) {
        const AmountParser::Result a = box->amount();
        if (!a.ok) {
            Prompts::current().message(a.error, kCaption, PromptIcon::Warning);
            box->setFocus();
            return std::nullopt;
        }
        (box == m_invoice ? r.invoice : r.fact) = a.value.value_or(0.0);
    }
    r.employee = m_employee->currentText();
    r.remark = m_remark->toPlainText();
    r.cash = m_cash->currentText();
    r.operatorName = appState().currentUser;
    r.date = m_date->value();
    r.outDate = m_outDate->value();
    r.regDate = m_regDate->value();
    return r;
}

bool PaymentForm::write()
{
    const std::optional<PaymentRecord> typed = readForm();
    if (!typed)
        return false;
    PaymentRecord r = *typed;
    PaymentStore store(m_db);
    try {
        if (mode() == NewMode) {
            r.id = store.insert(r);
        } else if (!store.update(r)) {
            m_missing = true;
            setSaveEnabled(false);
            Prompts::current().message(u"这条收付款记录已不存在（可能已被删除），修改没有保存。"_s, kCaption,
                                       PromptIcon::Warning);
            return false;
        }
    } catch (const ChangedMeanwhileError<PaymentRecord> &e) {
        changedMeanwhile(r, e);
        return false;
    } catch (const DbError &e) {
        reportError(u"保存收付款记录失败。"_s, e);
        return false;
    }
    m_record = r;
    m_base = r;
    return true;
}

void PaymentForm::changedMeanwhile(const PaymentRecord &typed, const ChangedMeanwhileError<PaymentRecord> &e)
{
    // In the form's order.
    const std::pair<const QWidget *, QString> boxes[] = {
        {m_date, u"TrDate"_s},         {m_cash, u"TrCash"_s},         {m_outDate, u"TrOutDate"_s},
        {m_invoice, u"TrInvoice"_s},   {m_fact, u"TrFact"_s},         {m_trOperator, u"TrOperator"_s},
        {m_employee, u"TrEmployee"_s}, {m_remark, u"TrRemark"_s},
    };
    QList<ChangedMeanwhileDialog::FieldCaption> shown;
    for (const auto &[box, column] : boxes)
        shown.append({column, fieldCaption(box)});
    m_record = ChangedMeanwhileDialog::merge(PaymentStore::formFields(), shown, m_base, typed, e, this);
    showPayment(m_record);
    m_base = e.current();
}
