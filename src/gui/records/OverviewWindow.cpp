#include "records/OverviewWindow.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "app/ProgramInfo.h"
#include "app/Prompts.h"
#include "data/BookSchema.h"
#include "data/Db.h"
#include "views/NumberFormat.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
QString money(double v) { return formatNumber(v, moneyPattern()); }
QString dayText(const QDate &d) { return d.toString(bookDateFormat); }
} // namespace

// One section of the overview: rows of the list it was given, each with its
// contract, written as text only when shown (a book can hold tens of
// thousands of open installments).
class OverviewRowsModel : public QAbstractTableModel {
public:
    OverviewRowsModel(const QStringList &headers, QList<int> rightAligned, QObject *parent)
        : QAbstractTableModel(parent), m_headers(headers), m_right(std::move(rightAligned)) {}

    using Cell = std::function<QString(int row, int column)>;
    using Contract = std::function<QString(int row)>;
    void setRows(int count, Cell cell, Contract contract)
    {
        beginResetModel();
        m_count = count;
        m_cell = std::move(cell);
        m_contract = std::move(contract);
        endResetModel();
    }
    QString contractAt(int row) const { return row >= 0 && row < m_count ? m_contract(row) : QString(); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_headers.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_cell(index.row(), index.column());
        if (role == Qt::TextAlignmentRole && m_right.contains(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    QStringList m_headers;
    QList<int> m_right;
    int m_count = 0;
    Cell m_cell;
    Contract m_contract;
};

OverviewWindow::OverviewWindow(Db &db, QWidget *parent) : QWidget(parent, Qt::Window), m_db(db), m_reader(db)
{
    setObjectName(ObjectNames::frmOverview);
    setWindowTitle(u"合同概览"_s);
    resize(960, 680);

    const QStringList planHeaders{u"合同编号"_s, u"合同名称"_s, u"收付类型"_s, u"计划日期"_s, u"计划金额"_s, u"未结清"_s};
    m_overdue = new OverviewRowsModel(planHeaders, {4, 5}, this);
    m_dueSoon = new OverviewRowsModel(planHeaders, {4, 5}, this);
    const QStringList contractHeaders{u"合同编号"_s, u"合同名称"_s, u"收付类型"_s, u"截止日期"_s, u"未收(付)金额"_s};
    m_expired = new OverviewRowsModel(contractHeaders, {4}, this);
    m_ending = new OverviewRowsModel(contractHeaders, {4}, this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(ObjectNames::pgcOverview);
    m_tabs->addTab(makeSection(m_overdue, ObjectNames::grdOverdue, u"逾期的收付款计划"_s), QString());
    m_tabs->addTab(makeSection(m_dueSoon, ObjectNames::grdDueSoon, u"即将到期的收付款计划"_s), QString());
    m_tabs->addTab(makeSection(m_expired, ObjectNames::grdExpired, u"已过期未完成的合同"_s), QString());
    m_tabs->addTab(makeSection(m_ending, ObjectNames::grdEnding, u"即将到期的合同"_s), QString());

    m_owed = new QTableWidget(0, 3, this);
    m_owed->setObjectName(ObjectNames::grdOwed);
    m_owed->setAccessibleName(u"未收(付)金额汇总"_s);
    m_owed->setHorizontalHeaderLabels({u"收付类型"_s, u"合同数"_s, u"未收(付)金额"_s});
    m_owed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_owed->setTabKeyNavigation(false);
    m_owed->verticalHeader()->hide();
    m_owed->horizontalHeader()->setStretchLastSection(true);
    auto *owedTitle = new QLabel(u"未收(付)金额汇总"_s, this);
    owedTitle->setBuddy(m_owed);

    // The last twelve months, received beside paid.
    m_received = new QBarSet(u"已收款"_s, this);
    m_paid = new QBarSet(u"已付款"_s, this);
    auto *series = new QBarSeries(this);
    series->append(m_received);
    series->append(m_paid);
    auto *chart = m_chart = new QChart;
    chart->setTitle(u"近十二个月收付款"_s);
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_monthAxis = new QBarCategoryAxis(chart);
    m_valueAxis = new QValueAxis(chart);
    m_valueAxis->setLabelFormat(u"%.0f"_s);
    chart->addAxis(m_monthAxis, Qt::AlignBottom);
    chart->addAxis(m_valueAxis, Qt::AlignLeft);
    series->attachAxis(m_monthAxis);
    series->attachAxis(m_valueAxis);
    auto *view = new QChartView(chart, this);
    view->setObjectName(ObjectNames::chtMonths);
    view->setAccessibleName(u"近十二个月收付款图表"_s);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    view->setFocusPolicy(Qt::NoFocus);

    auto *owedBox = new QVBoxLayout;
    owedBox->addWidget(owedTitle);
    owedBox->addWidget(m_owed, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(owedBox, 3);
    top->addWidget(view, 5);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 4);
    lay->addWidget(m_tabs, 5);

    reload();
}

OverviewWindow::~OverviewWindow() = default;

QTableView *OverviewWindow::makeSection(OverviewRowsModel *model, const QString &name, const QString &caption)
{
    auto *v = new QTableView(this);
    v->setObjectName(name);
    v->setAccessibleName(caption);
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setTabKeyNavigation(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->horizontalHeader()->setStretchLastSection(true);
    v->setColumnWidth(1, 240);
    connect(v, &QAbstractItemView::doubleClicked, this, [this, model](const QModelIndex &i) { openRow(model, i); });
    v->installEventFilter(this); // Enter opens the current row
    return v;
}

void OverviewWindow::openRow(const QAbstractItemModel *model, const QModelIndex &index)
{
    const QString id = static_cast<const OverviewRowsModel *>(model)->contractAt(index.row());
    if (!id.isEmpty())
        emit contractRequested(id);
}

bool OverviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = qobject_cast<QTableView *>(watched);
    if (view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view->currentIndex().isValid()) {
            openRow(view->model(), view->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewWindow::reload()
{
    const QDate today = AppEnv::today();
    // The models read m_overview's lists: empty them before the lists change.
    for (OverviewRowsModel *m : {m_overdue, m_dueSoon, m_expired, m_ending})
        m->setRows(0, {}, {});
    try {
        if (m_db.isOpen()) {
            m_overview = m_reader.read(appState().currentLevel, appState().settings.remindDay, today);
        } else {
            m_reader.drop(); // the book it read is closed
            m_overview = ContractOverview();
        }
    } catch (const DbError &e) {
        m_overview = ContractOverview();
        Prompts::current().fail(u"合同概览读取失败。"_s, e.message(), programTitle());
    }
    const auto showPlans = [](OverviewRowsModel *model, const QList<OverviewInstallment> &list) {
        model->setRows(
            int(list.size()),
            [&list](int r, int c) {
                const OverviewInstallment &i = list.at(r);
                switch (c) {
                case 0: return i.number;
                case 1: return i.name;
                case 2: return i.type;
                case 3: return dayText(i.date);
                case 4: return money(i.amount);
                default: return money(i.remaining);
                }
            },
            [&list](int r) { return list.at(r).contractId; });
    };
    showPlans(m_overdue, m_overview.overdue);
    showPlans(m_dueSoon, m_overview.dueSoon);
    const auto showContracts = [](OverviewRowsModel *model, const QList<OverviewContract> &list) {
        model->setRows(
            int(list.size()),
            [&list](int r, int c) {
                const OverviewContract &e = list.at(r);
                switch (c) {
                case 0: return e.number;
                case 1: return e.name;
                case 2: return e.type;
                case 3: return dayText(e.end);
                default: return money(e.unpaid);
                }
            },
            [&list](int r) { return list.at(r).contractId; });
    };
    showContracts(m_expired, m_overview.expired);
    showContracts(m_ending, m_overview.ending);

    const int days = appState().settings.remindDay;
    m_tabs->setTabText(0, u"逾期计划（%1）"_s.arg(m_overview.overdue.size()));
    m_tabs->setTabText(1, u"%1天内到期计划（%2）"_s.arg(days).arg(m_overview.dueSoon.size()));
    m_tabs->setTabText(2, u"已过期未完成合同（%1）"_s.arg(m_overview.expired.size()));
    m_tabs->setTabText(3, u"%1天内到期合同（%2）"_s.arg(days).arg(m_overview.ending.size()));

    m_owed->setRowCount(int(m_overview.owed.size()));
    for (int r = 0; r < m_overview.owed.size(); ++r) {
        const OverviewOwed &o = m_overview.owed.at(r);
        const QString cells[] = {o.type.isEmpty() ? u"（未填）"_s : o.type, QString::number(o.contracts), money(o.unpaid)};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_owed->setItem(r, c, item);
        }
    }
    m_owed->resizeColumnsToContents();
    fillChart();
}

void OverviewWindow::fillChart()
{
    QStringList months;
    QList<qreal> received, paid;
    double top = 0;
    for (const OverviewMonth &m : std::as_const(m_overview.months)) {
        months << u"%1月"_s.arg(m.month.month()); // twelve side by side; the years are in the title
        received << m.received;
        paid << m.paid;
        top = std::max({top, m.received, m.paid});
    }
    m_received->remove(0, m_received->count());
    m_paid->remove(0, m_paid->count());
    m_received->append(received);
    m_paid->append(paid);
    m_monthAxis->setCategories(months);
    if (!m_overview.months.isEmpty())
        m_chart->setTitle(u"近十二个月收付款（%1 至 %2）"_s.arg(m_overview.months.first().month.toString(u"yyyy-MM"_s),
                                                       m_overview.months.last().month.toString(u"yyyy-MM"_s)));
    m_valueAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    m_valueAxis->applyNiceNumbers();
}
