// quick_search: a click of "查询" over the 100,000-contract book with three
// search fields (ContName, ContAName, ContBName), from composing the
// statement until the list holds the rows it found. Floor: the sqlite3 shell
// running the plain statement, each field tested with LIKE '%text%'.
//
// filter_builder: a three-condition filter applied to the 100,000 loaded
// contracts (contains, greater than, date on or after), until the list shows
// the rows that pass. Floor: the shell running the equivalent WHERE.
//
// Both run on a copy of the book, as marking the search fields changes it.

#include "BenchUtil.h"

#include "data/Db.h"
#include "views/FilterBinding.h"
#include "views/GridModel.h"
#include "views/QuickSearch.h"
#include "views/ViewConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

void quickSearch(Db &db, const QString &book)
{
    const QString text = u"科技"_s;
    db.exec(u"UPDATE VIEWCFG SET IsSeach = 0 WHERE TableName = 'Contract'"_s);
    int order = 1;
    for (const QString &field : {u"ContName"_s, u"ContAName"_s, u"ContBName"_s})
        db.exec(u"UPDATE VIEWCFG SET IsSeach = 1, SeachTaxis = ? WHERE TableName = 'Contract' AND OldFieldName = ?"_s,
            {order++, field});

    GridModel model;
    model.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
    model.setTableName(u"Contract"_s);
    ListQuery query;
    int rows = 0;
    const double best = bench::bestOf3(
        [&] {
            query = quickSearchStatement(db, text, 100, {});
            rows = model.open(db, query);
        },
        [&] { model.close(); });
    if (rows <= 0)
        bench::fail(u"quick_search found nothing"_s);
    const double floor = bench::shellSeconds(book,
        u"SELECT CI.* FROM Contract AS CI WHERE ((CI.RangeEdit < 100) AND ((ContName LIKE '%1' ESCAPE '\\') "
        "OR (ContAName LIKE '%1' ESCAPE '\\') OR (ContBName LIKE '%1' ESCAPE '\\')));"_s.arg(u'%' + text + u'%'));
    bench::printTime(u"quick_search"_s, best, floor);
}

void filterBuilder(Db &db, const QString &book)
{
    GridModel model;
    model.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
    model.setTableName(u"Contract"_s);
    const int loaded = model.open(db, {u"SELECT * FROM Contract"_s, {}});
    FilterBinding *binding = FilterBinding::of(&model);

    using O = FilterOperator;
    const FilterCondition filter(FilterNode::group(FilterBool::And,
        {FilterNode::condition(u"ContName"_s, O::Contains, {u"采购"_s}),
            FilterNode::condition(u"ContTotal"_s, O::Greater, {u"100000"_s}),
            FilterNode::condition(u"ContSignDate"_s, O::GreaterEqual, {u"2020-01-01"_s})}));
    QString error;
    const double best = bench::bestOf3(
        [&] {
            if (!binding->apply(filter, &error))
                bench::fail(u"filter_builder: "_s + error);
        },
        [&] { binding->clear(); });
    const int passed = model.rowCount();
    if (passed <= 0 || passed >= loaded)
        bench::fail(u"filter_builder: the filter passes %1 of %2 rows"_s.arg(passed).arg(loaded));

    const QString where = u"SELECT * FROM Contract WHERE ContName LIKE '%采购%' AND ContTotal > 100000 "
                          "AND ContSignDate >= '2020-01-01';"_s;
    const double floor = bench::shellSeconds(book, where);
    bench::printTime(u"filter_builder"_s, best, floor);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString book = bench::copyOfBook(dir.isValid() ? dir.path() : QString(), u"search.vsk"_s);

    Db db;
    try {
        db.open(book);
        quickSearch(db, book);
        filterBuilder(db, book);
    } catch (const DbError &e) {
        bench::fail(e.message());
    }
    return 0;
}
