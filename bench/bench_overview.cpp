// overview_open: the overview window over the 100,000-contract book with
// plans of three installments for a third of the contracts, from the
// command until the window is shown with its sections and chart filled.
// "Today" is the last day a contract began, so every section has rows.
// Floor: the sqlite3 shell running the overview's four statements.

#include "BenchUtil.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "data/BookSchema.h"
#include "data/Db.h"
#include "records/ContractOverview.h"
#include "records/OverviewWindow.h"
#include "records/PayPlan.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString book = bench::copyOfBook(dir.isValid() ? dir.path() : QString(), u"overview.vsk"_s);

    Db db;
    QDate today;
    try {
        db.open(book);
        db.exec(u"BEGIN"_s);
        PayPlanStore::ensureTable(db);
        db.exec(u"INSERT INTO VeskPayPlan (ContID, PlanDate, PlanAmount, PlanRemark) "
                "SELECT C.ID, date(C.ContBegin, '+' || M.n || ' month'), round(ifnull(C.ContTotal, 0) / 3, 2), '' "
                "FROM Contract AS C, (SELECT 1 AS n UNION ALL SELECT 4 UNION ALL SELECT 7) AS M "
                "WHERE C.rowid % 3 = 0"_s);
        db.exec(u"COMMIT"_s);
        today = QDate::fromString(db.scalar(u"SELECT max(ContBegin) FROM Contract"_s).toString().left(10), bookDateFormat);
    } catch (const DbError &e) {
        bench::fail(e.message());
    }
    if (!today.isValid())
        bench::fail(u"overview_open: the book has no contract begun"_s);
    AppEnv::setToday(today);
    appState().settings.remindDay = 30;

    std::unique_ptr<OverviewWindow> w;
    const double best = bench::bestOf3(
        [&] {
            w = std::make_unique<OverviewWindow>(db);
            w->show();
            w->repaint();
            QApplication::processEvents();
        },
        [&] { w.reset(); });
    if (w->overview().overdue.isEmpty() || w->overview().dueSoon.isEmpty() || w->overview().ending.isEmpty())
        bench::fail(u"overview_open: a section is empty"_s);
    w.reset();

    const OverviewStatements s = overviewStatements(appState().currentLevel, 30, today);
    QString sql;
    for (const ListQuery *q : {&s.installments, &s.ending, &s.owed, &s.months})
        sql += bench::inlineValues(q->sql, q->values) + u";\n"_s;
    bench::printTime(u"overview_open"_s, best, bench::shellSeconds(book, sql));
    return 0;
}
