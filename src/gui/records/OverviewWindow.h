#pragma once
// "合同概览": what is owed and what falls due, at a glance. Installments
// overdue and due within the reminder horizon, contracts not finished whose
// end date has passed and those ending within the horizon, what is still
// owed by 收付类型, and a chart of the last
// twelve months' received and paid amounts. A double click on a row asks
// for its contract; reload() reads everything again (the main window calls
// it after saves). GUI thread only.

#include "records/ContractOverview.h"
#include "records/OverviewReader.h"

#include <QWidget>

class Db;
class QAbstractItemModel;
class QModelIndex;
class QTabWidget;
class QTableView;
class QTableWidget;
class QBarSet;
class QChart;
class QBarCategoryAxis;
class QValueAxis;
class OverviewRowsModel;

class OverviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverviewWindow(Db &db, QWidget *parent = nullptr);
    ~OverviewWindow() override;

    const ContractOverview &overview() const { return m_overview; }
    // Reads the figures, keeping its connection from one reload to the next.
    OverviewReader &reader() { return m_reader; }

public slots:
    // Reads the book again with today's date and the horizon in force; a
    // failed read is reported and leaves the window empty.
    void reload();

signals:
    void contractRequested(const QString &contractId);

private:
    QTableView *makeSection(OverviewRowsModel *model, const QString &name, const QString &caption);
    void fillChart();
    void openRow(const QAbstractItemModel *model, const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Db &m_db;
    OverviewReader m_reader;
    ContractOverview m_overview;
    QTabWidget *m_tabs = nullptr;
    OverviewRowsModel *m_overdue = nullptr;
    OverviewRowsModel *m_dueSoon = nullptr;
    OverviewRowsModel *m_expired = nullptr;
    OverviewRowsModel *m_ending = nullptr;
    QTableWidget *m_owed = nullptr;
    QBarSet *m_received = nullptr;
    QBarSet *m_paid = nullptr;
    QChart *m_chart = nullptr; // owned by its view
    QBarCategoryAxis *m_monthAxis = nullptr;
    QValueAxis *m_valueAxis = nullptr;
};
