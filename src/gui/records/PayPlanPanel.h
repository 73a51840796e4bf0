#pragma once
// The contract form's "收付款计划" tab: the contract's money at a glance
// (合同金额, 已收(付)金额, 未收(付)金额, 逾期金额) and its planned
// installments, each with what the recorded payments settled of it and what
// remains; commands to add, change and delete installments.

#include "records/PayPlan.h"

#include <QWidget>
#include <functional>

class Db;
class DbError;
class QAction;
class QLabel;
class QTableWidget;
class QToolBar;

class PayPlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit PayPlanPanel(Db &db, QWidget *parent = nullptr);

    // The line above the installments: 合同金额, 已收(付)金额, 未收(付)金额, 逾期金额.
    static QString moneyLine(const ContractMoney &money);

    // The contract shown; `writable` allows the commands. A contract not
    // saved yet shows no plan; adding asks `beforeAdd` first (which saves it).
    void setContract(const QString &contractId, bool writable);
    void setBeforeAdd(const std::function<bool()> &beforeAdd) { m_beforeAdd = beforeAdd; }
    // Reads the plan and the money again (after payments or the amount changed).
    void reload();

    QAction *insertCommand() const { return m_insert; }
    QAction *editCommand() const { return m_edit; }
    QAction *deleteCommand() const { return m_delete; }
    QTableWidget *table() const { return m_table; }
    QLabel *moneyLabel() const { return m_money; }
    const QList<SettledInstallment> &shown() const { return m_shown; }
    // What the refusal of a write over another user's change adds to its message.
    static QString rereadAdvice();

signals:
    void planChanged();

private:
    void runDialog(const PlanInstallment &start, const std::function<void(const PlanInstallment &)> &write);
    void addInstallment();
    void editInstallment();
    void deleteInstallment();
    // Another user changed the installment since it was read: says so and reads the plan again.
    void changedMeanwhile(const DbError &e);
    void updateActions();
    int currentIndex() const;

    Db &m_db;
    QString m_contractId;
    bool m_writable = false;
    std::function<bool()> m_beforeAdd;
    QList<SettledInstallment> m_shown;
    QLabel *m_money;
    QToolBar *m_bar;
    QTableWidget *m_table;
    QAction *m_insert;
    QAction *m_edit;
    QAction *m_delete;
};
