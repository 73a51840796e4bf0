#include "records/PayPlanPanel.h"

#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "app/ProgramInfo.h"
#include "app/Prompts.h"
#include "data/BookSchema.h"
#include "data/Db.h"
#include "records/InstallmentDialog.h"
#include "views/NumberFormat.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QString money(double v) { return formatNumber(v, moneyPattern()); }

void reportError(const QString &what, const DbError &e) { Prompts::current().fail(what, e.message(), programTitle()); }
} // namespace

PayPlanPanel::PayPlanPanel(Db &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_money(new QLabel(this)), m_bar(new QToolBar(this)), m_table(new QTableWidget(this))
{
    setObjectName(ObjectNames::pnlPayPlan);
    m_money->setObjectName(ObjectNames::lblPlanMoney);
    m_money->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_money->setContentsMargins(6, 4, 6, 4);
    // Larger sums wrap the line: on one line its width would widen the
    // contract form past the size it opens with.
    m_money->setWordWrap(true);
    m_bar->setObjectName(ObjectNames::tbPayPlan);
    m_bar->setAccessibleName(u"收付款计划工具栏"_s);
    m_insert = m_bar->addAction(u"增加"_s, this, &PayPlanPanel::addInstallment);
    m_edit = m_bar->addAction(u"修改"_s, this, &PayPlanPanel::editInstallment);
    m_delete = m_bar->addAction(u"删除"_s, this, &PayPlanPanel::deleteInstallment);
    m_insert->setObjectName(ObjectNames::actPlanInsert);
    m_edit->setObjectName(ObjectNames::actPlanEdit);
    m_delete->setObjectName(ObjectNames::actPlanDelete);
    m_insert->setToolTip(u"增加一期计划"_s);
    m_edit->setToolTip(u"修改选中的一期计划"_s);
    m_delete->setToolTip(u"删除选中的一期计划"_s);

    m_table->setObjectName(ObjectNames::grdPayPlan);
    m_table->setAccessibleName(u"收付款计划"_s);
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({u"计划日期"_s, u"计划金额"_s, u"已结清"_s, u"未结清"_s, u"备注"_s});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false); // Tab leaves the table
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_edit->isEnabled())
            editInstallment();
    });
    connect(m_table, &QTableWidget::currentCellChanged, this, &PayPlanPanel::updateActions);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_money);
    lay->addWidget(m_bar);
    lay->addWidget(m_table, 1);
    updateActions();
}

QString PayPlanPanel::moneyLine(const ContractMoney &m)
{
    return u"合同金额：%1　已收(付)金额：%2　未收(付)金额：%3　逾期金额：%4"_s.arg(money(m.total), money(m.paid),
                                                                                 money(m.unpaid), money(m.overdue));
}

void PayPlanPanel::setContract(const QString &contractId, bool writable)
{
    m_contractId = contractId;
    m_writable = writable;
    reload();
}

void PayPlanPanel::reload()
{
    const QDate today = AppEnv::today();
    ContractMoney m;
    m_shown.clear();
    try {
        PayPlanStore store(m_db);
        if (!m_contractId.isEmpty()) {
            m_shown = store.settled(m_contractId, today);
            m = store.money(m_contractId, today);
        }
    } catch (const DbError &e) {
        reportError(u"读取收付款计划失败。"_s, e);
    }
    m_money->setText(moneyLine(m));
    m_table->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        const SettledInstallment &s = m_shown.at(r);
        const QString cells[] = {s.installment.date.toString(bookDateFormat), money(s.installment.amount),
                                 money(s.settled), money(s.remaining), s.installment.remark};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c >= 1 && c <= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Overdue: what is still owed stands out.
            if (s.overdue)
                item->setForeground(QColor(0xB0, 0x00, 0x00));
            m_table->setItem(r, c, item);
        }
        if (s.overdue)
            m_table->item(r, 3)->setToolTip(u"已逾期"_s);
    }
    updateActions();
}

int PayPlanPanel::currentIndex() const
{
    const int r = m_table->currentRow();
    return r >= 0 && r < m_shown.size() ? r : -1;
}

void PayPlanPanel::updateActions()
{
    m_insert->setEnabled(m_writable && !m_contractId.isEmpty());
    m_edit->setEnabled(m_writable && currentIndex() >= 0);
    m_delete->setEnabled(m_writable && currentIndex() >= 0);
}

void PayPlanPanel::runDialog(const PlanInstallment &start, const std::function<void(const PlanInstallment &)> &write)
{
    InstallmentDialog dlg(start, this);
    // A write that fails is said, and the dialog comes back with what was typed.
    while (dlg.exec() == QDialog::Accepted) {
        try {
            write(dlg.installment());
        } catch (const ChangedMeanwhileError<PlanInstallment> &e) {
            changedMeanwhile(e);
            return;
        } catch (const DbError &e) {
            reportError(u"收付款计划没有保存。"_s, e);
            continue;
        }
        reload();
        emit planChanged();
        return;
    }
}

QString PayPlanPanel::rereadAdvice() { return u"计划已重新读取，现在显示的是其他用户保存的内容。"_s; }

void PayPlanPanel::changedMeanwhile(const DbError &e)
{
    Prompts::current().warn(e.message() + u'\n' + rereadAdvice(), programTitle());
    reload();
}

void PayPlanPanel::addInstallment()
{
    if (!m_writable || (m_beforeAdd && !m_beforeAdd()))
        return;
    runDialog({0, m_contractId, AppEnv::today(), 0, QString()},
              [this](const PlanInstallment &p) { PayPlanStore(m_db).add(p); });
}

void PayPlanPanel::editInstallment()
{
    const int i = currentIndex();
    if (!m_writable || i < 0)
        return;
    runDialog(m_shown.at(i).installment, [this](const PlanInstallment &p) {
        if (!PayPlanStore(m_db).update(p))
            Prompts::current().inform(u"这一期计划已被删除。"_s, programTitle());
    });
}

void PayPlanPanel::deleteInstallment()
{
    const int i = currentIndex();
    if (!m_writable || i < 0)
        return;
    const PlanInstallment p = m_shown.at(i).installment;
    if (!Prompts::current().askYesNo(
            u"确定删除 %1 的这一期计划（%2）吗？"_s.arg(p.date.toString(bookDateFormat), money(p.amount)),
            programTitle(), PromptIcon::Question))
        return;
    try {
        PayPlanStore(m_db).remove(p);
    } catch (const ChangedMeanwhileError<PlanInstallment> &e) {
        changedMeanwhile(e);
        return;
    } catch (const DbError &e) {
        reportError(u"收付款计划没有删除。"_s, e);
        return;
    }
    reload();
    emit planChanged();
}
