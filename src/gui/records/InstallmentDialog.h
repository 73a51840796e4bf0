#pragma once
// One planned installment: its date, amount and remark. 确定 closes only
// with a date and an amount; what was typed is kept otherwise.

#include "records/PayPlan.h"

#include <QDialog>

class DateBox;
class MoneyBox;
class QLineEdit;

class InstallmentDialog : public QDialog {
    Q_OBJECT
public:
    explicit InstallmentDialog(const PlanInstallment &installment, QWidget *parent = nullptr);

    // What the boxes hold (with the id and contract it was opened with).
    PlanInstallment installment() const { return m_installment; }

private:
    void okClicked();

    PlanInstallment m_installment;
    DateBox *m_date;
    MoneyBox *m_amount;
    QLineEdit *m_remark;
};
