#include "records/InstallmentDialog.h"

#include "app/ObjectNames.h"
#include "app/ProgramInfo.h"
#include "app/Prompts.h"
#include "views/DateBox.h"
#include "records/MoneyBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

InstallmentDialog::InstallmentDialog(const PlanInstallment &installment, QWidget *parent)
    : QDialog(parent), m_installment(installment), m_date(new DateBox(this)),
      m_amount(new MoneyBox(u"计划金额"_s, this)), m_remark(new QLineEdit(this))
{
    setObjectName(ObjectNames::dlgPlanInstallment);
    setWindowTitle(installment.id ? u"修改计划"_s : u"增加计划"_s);
    m_date->setObjectName(ObjectNames::DedtPlanDate);
    m_amount->setObjectName(ObjectNames::CedtPlanAmount);
    m_remark->setObjectName(ObjectNames::EdtPlanRemark);
    m_remark->setMaxLength(250);
    m_date->setValue(installment.date);
    m_amount->setAmount(installment.id ? std::optional<double>(installment.amount) : std::nullopt);
    m_remark->setText(installment.remark);

    auto *form = new QFormLayout;
    auto row = [&](const QString &caption, QWidget *box) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        form->addRow(label, box);
    };
    row(u"计划日期(&D)："_s, m_date);
    row(u"计划金额(&M)："_s, m_amount);
    row(u"备注(&R)："_s, m_remark);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &InstallmentDialog::okClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(buttons);
}

void InstallmentDialog::okClicked()
{
    const AmountParser::Result amount = m_amount->amount();
    if (!amount.ok) {
        Prompts::current().warn(amount.error, programTitle());
        m_amount->setFocus();
        return;
    }
    if (m_date->isEmpty() || !amount.value) {
        Prompts::current().inform(u"请填写计划日期和计划金额。"_s, programTitle());
        (m_date->isEmpty() ? static_cast<QWidget *>(m_date) : m_amount)->setFocus();
        return;
    }
    m_installment.date = m_date->value();
    m_installment.amount = *amount.value;
    m_installment.remark = m_remark->text();
    accept();
}
