/*
 * A Qt table model over a list's rows. The rows live packed in m_store. m_order holds store row
 * indexes in sort order, minus dropped rows. m_view is m_order passed through the row predicate,
 * and each view row reaches its store row through m_view. open runs the query, then loads all rows
 * at once or in timed steps through loadStep, readMore and appendLoaded. settleLoad then sorts and
 * resets the summaries. Sorting and filtering first finish any load, then rebuild order and view
 * inside changeLayout, so persistent indexes follow their store rows. Footer values are cached per
 * column, then carried across inserts and drops or recomputed when asked for.
 */
#include "views/GridModel.h"
#include "data/BookSchema.h"

#include "data/RecordStore.h"

#include "app/TextCodec.h"

#include "app/Prompts.h"
#include "data/Db.h"
#include "views/FilterOperators.h"
#include "views/NumberFormat.h"
#include "views/TextSortKeys.h"
#include "views/ViewConfig.h"

#include <QDate>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {
// The number pattern for a non-integral footer value when the column has no footer format.
const QString kDefaultFloat = u"0.00;-0.00"_s;

// Keeps the first ten characters when positions 4 and 7 are dashes: "2026-02-01 13:45" becomes
// "2026-02-01". Any other text is returned unchanged.
QString dateText(const QString &s)
{
    if (s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-')
        return s.left(10);
    return s;
}

// A date as lists show it: "2026-02-01 00:00:00" (or "...T00:00", as older
// programs wrote dates) is "2026-02-01"; a time other than midnight stays.
QString shownDate(const QString &s)
{
    // The time part must be at least six characters long, start with a space or 'T', and contain
    // only '0', ':' and '.' after that. So "2026-02-01 0" is too short and stays whole, and
    // "2026-02-01 08:00:00" keeps its time.
    if (s.size() <= 10 || s.at(4) != u'-' || s.at(7) != u'-')
        return s;
    const QStringView time = QStringView(s).mid(10);
    if (time.size() < 6 || (time.at(0) != u' ' && time.at(0) != u'T'))
        return s;
    for (QChar c : time.mid(1))
        if (c != u'0' && c != u':' && c != u'.')
            return s;
    return s.left(10);
}

// Keeps up to two digits before the first colon and two after it. For "2026-02-01 08:30:00" the
// colon is at 13, so the start is 11 and the result is "08:30". "8:30" stays "8:30", and text
// without a colon is unchanged.
QString timeText(const QString &s)
{
    const qsizetype colon = s.indexOf(u':');
    if (colon >= 1) {
        const qsizetype start = colon >= 2 && s.at(colon - 2).isDigit() ? colon - 2 : colon - 1;
        return s.mid(start, colon - start + 3);
    }
    return s;
}

// NULL is false and a number is true when nonzero. Text, once trimmed, is false only when empty,
// "0" or "false" in any case, so "yes" and "2" are true.
bool truthy(const RowStore::Cell &c)
{
    if (c.isNull())
        return false;
    if (c.isNumber())
        return c.toDouble() != 0.0;
    const QString s = c.toString().trimmed();
    return !(s.isEmpty() || s == u"0"_s || s.compare(u"false"_s, Qt::CaseInsensitive) == 0);
}
} // namespace

namespace {
// A first step fills more than a screen; later steps keep the window
// responsive between them.
constexpr int kFirstStepRows = 2000;
// The rows asked for per readMore call. loadStep repeats calls until kStepMs has passed, so one
// step may read several chunks.
constexpr int kStepRows = 1000;
constexpr int kStepMs = 40;

// A key cell as the UTF-8 of its text, without a copy for text that reads
// as UTF-8 (every key this version writes); valid while the store is.
QByteArray keyBytes(const RowStore::Cell &cell)
{
    // Cells that are not text, and text that does not read as UTF-8, are converted through
    // toString.
    if (cell.type == RowStore::Text && readsAsUtf8(cell.data, cell.size))
        return QByteArray::fromRawData(cell.data, cell.size);
    return cell.toString().toUtf8();
}
} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), m_stepTimer(new QTimer(this))
{
    // Single-shot with a zero interval: each step runs once the event loop has handled pending
    // events. loadStep restarts the timer while rows remain.
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &GridModel::loadStep);
}

GridModel::~GridModel() = default;

// ---------------------------------------------------------------- columns

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    // The old predicate and sort column refer to the old columns, so both are reset.
    // columnsRebuilt comes after the reset ends, when the new columns are in place.
    beginResetModel();
    m_columns = columns;
    readColumnKinds();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_filter = nullptr;
    bindFields();
    rebuildOrder();
    rebuildView();
    invalidateFooter();
    endResetModel();
    emit columnsRebuilt();
    emit footerChanged();
}

void GridModel::setTableName(const QString &table)
{
    m_table = table;
    readColumnKinds();
}

// A DbError leaves m_typesDb null, so the next call asks again. A column counts as a date column
// when its editor is Date or its declared type maps to Date. Declared types are looked up by the
// lower-cased field name.
void GridModel::readColumnKinds()
{
    // The declared types, read once per book and table: a server book
    // would answer each list opened over the network.
    if (m_db != m_typesDb || m_table != m_typesTable) {
        m_declaredTypes.clear();
        m_typesDb = m_db;
        m_typesTable = m_table;
        if (m_db && m_db->isOpen() && !m_table.isEmpty()) {
            try {
                m_declaredTypes = tableColumnTypes(*m_db, m_table);
            } catch (const DbError &) {
                m_typesDb = nullptr; // asked again next time; the editors tell meanwhile
            }
        }
    }
    // Rebuilt on every call, so the flags always match the current column count, even when the
    // types were cached.
    m_dateColumn.assign(size_t(m_columns.size()), 0);
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns.at(c);
        m_dateColumn[size_t(c)] = col.editor == EditorKind::Date
            || filterKindForDeclaredType(m_declaredTypes.value(col.field.toLower())) == FilterValueKind::Date;
    }
}

bool GridModel::isDateColumn(int column) const
{
    return column >= 0 && size_t(column) < m_dateColumn.size() && m_dateColumn[size_t(column)];
}

int GridModel::columnOfField(const QString &field) const
{
    // The first column whose field matches, ignoring case, or -1.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int GridModel::boundField(int column) const
{
    return column >= 0 && size_t(column) < m_fieldOf.size() ? m_fieldOf[size_t(column)] : -1;
}

void GridModel::bindFields()
{
    // Maps each column to a store field by name, with -1 when the store has no such field. It must
    // run again whenever the columns change or the store gets new fields, and setColumns and
    // endReload both call it.
    m_fieldOf.assign(size_t(m_columns.size()), -1);
    for (int i = 0; i < m_columns.size(); ++i)
        m_fieldOf[size_t(i)] = m_store.fieldIndex(m_columns.at(i).field);
}

// ---------------------------------------------------------------- binding

// Binds the rows now in the store and ends the reset a load began.
void GridModel::endReload()
{
    // The store was just refilled, so marks left from an earlier load would point at the wrong
    // rows. The caller must already have called beginResetModel.
    m_dropped.clear();
    bindFields();
    rebuildOrder();
    rebuildView();
    invalidateFooter();
    endResetModel();
    emit footerChanged();
    emit reloaded();
}

int GridModel::open(Db &db, const ListQuery &query, Loading loading)
{
    // Any stepwise load of an earlier query is dropped first, so its statement can no longer feed
    // rows into the new store.
    endLoad();
    // Run before the list is touched: a statement that fails (a server
    // gone away) leaves the rows shown, never an empty list that looks
    // like an empty book.
    auto st = std::make_unique<Stmt>(db, query.fullSql());
    st->bindAll(query.values);
    st->prefetch();
    m_db = &db;
    readColumnKinds();
    m_query = query;
    beginResetModel();
    m_open = false;
    bool more = false;
    try {
        // Straight into the store: the view reads nothing until the reset ends.
        if (loading == Loading::Whole) {
            m_store.load(*st);
        } else {
            m_store.start(*st);
            // There may be more when the first step filled exactly kFirstStepRows. With exactly
            // 2000 rows in total, the next step reads none and then finishes.
            more = m_store.appendFrom(*st, kFirstStepRows) == kFirstStepRows;
            if (more)
                m_pending = std::move(st);
        }
        m_open = true;
    } catch (...) {
        m_store.clear();
        endReload();
        throw;
    }
    endReload();
    // A whole load emits no loadFinished; its count is the return value. A stepwise load that
    // finished in its first step still emits loadFinished.
    if (more)
        m_stepTimer->start();
    else if (loading == Loading::InSteps)
        emit loadFinished(int(m_order.size()));
    // The number of rows shown after filtering, not the number of rows loaded.
    return rowCount();
}

void GridModel::endLoad()
{
    // Also forgets the keys dropped during loading; they only apply to rows that are still coming.
    m_stepTimer->stop();
    m_pending.reset();
    m_droppedWhileLoading.clear();
}

void GridModel::loadStep()
{
    // Returns at once if the load was ended or finished before the timer fired.
    if (!m_pending)
        return;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        while (!done && clock.elapsed() < kStepMs)
            done = readMore(kStepRows);
    } catch (const DbError &) {
        // readMore has already closed the list and emitted loadFailed, so nothing is rescheduled.
        return; // announced by loadFailed()
    }
    if (!done) {
        // The count reported is the ordered rows, including rows the filter hides.
        emit loadProgress(int(m_order.size()));
        m_stepTimer->start();
        return;
    }
    settleLoad();
}

void GridModel::settleLoad()
{
    // While stepping, rows are appended in arrival order. The sort runs only now, over every row,
    // and the footers, empty during loading, are computed again.
    endLoad();
    // Now over every row: the sort, and the summaries.
    if (m_sortColumn >= 0)
        changeLayout([this] {
            rebuildOrder();
            rebuildView();
        });
    invalidateFooter();
    emit footerChanged();
    emit loadFinished(int(m_order.size()));
}

bool GridModel::readMore(int maxRows)
{
    const int first = m_store.rowCount();
    bool done = false;
    try {
        // Done when fewer rows arrived than were asked for. On a DbError the list is closed,
        // loadFailed is emitted and the error is rethrown, so the stepping stops.
        done = m_store.appendFrom(*m_pending, maxRows) < maxRows;
    } catch (const DbError &e) {
        close();
        emit loadFailed(e.message());
        throw;
    }
    appendLoaded(first);
    return done;
}

void GridModel::appendLoaded(int first)
{
    const int last = m_store.rowCount();
    // The key field is looked up only when some keys were dropped during the load.
    const int key = m_droppedWhileLoading.isEmpty() ? -1 : m_store.fieldIndex(keyField());
    const size_t shownBefore = m_view.size();
    for (int src = first; src < last; ++src) {
        // A row whose key was dropped while loading is marked dropped and never enters the order
        // or the view.
        if (key >= 0 && m_droppedWhileLoading.contains(m_store.cell(src, key).toString())) {
            m_dropped.resize(size_t(last), 0);
            m_dropped[size_t(src)] = 1;
            continue;
        }
        m_order.push_back(src);
        if (!m_filter || m_filter(src))
            m_view.push_back(src);
    }
    const size_t shown = m_view.size();
    if (shown == shownBefore)
        return;
    // The rows are in place before the view hears of them: it reads nothing
    // between these two calls.
    const std::vector<int> added(m_view.begin() + qsizetype(shownBefore), m_view.end());
    // The view goes back to its old size so that beginInsertRows is called before the new rows
    // exist for the view, then they are put back.
    m_view.resize(shownBefore);
    beginInsertRows(QModelIndex(), int(shownBefore), int(shown) - 1);
    m_view.insert(m_view.end(), added.begin(), added.end());
    endInsertRows();
}

void GridModel::finishLoading()
{
    if (!m_pending)
        return;
    // Reads every remaining row in one call, then settles. A DbError propagates to the caller
    // after readMore has closed the list.
    readMore(std::numeric_limits<int>::max());
    settleLoad();
}

int GridModel::reopen()
{
    if (!m_open || !m_db || m_query.isEmpty())
        return rowCount();
    // Passes a copy because open assigns m_query from its argument.
    return open(*m_db, ListQuery(m_query));
}

void GridModel::close()
{
    endLoad();
    beginResetModel();
    // m_open goes false, so a later reopen does nothing.
    m_open = false;
    m_store.clear();
    endReload();
}

void GridModel::setRows(RowStore &&rows, Db *db)
{
    endLoad();
    beginResetModel();
    m_store = std::move(rows);
    m_db = db;
    readColumnKinds();
    // Rows handed in directly have no query, so reopen leaves them alone.
    m_query = ListQuery();
    m_open = true;
    endReload();
}

// ---------------------------------------------------------------- rows

QVariantList GridModel::rowValues(const Stmt &st) const
{
    // Statement columns are matched to store fields by name. A column the store lacks is ignored,
    // and a field the statement lacks stays an invalid QVariant.
    QVariantList values(m_store.columnCount());
    for (int c = 0; c < st.columnCount(); ++c) {
        const int f = m_store.fieldIndex(st.columnName(c));
        if (f >= 0)
            values[f] = st.value(c);
    }
    return values;
}

int GridModel::takeInRows(const ListQuery &query)
{
    // The rows may also be among those still to come: read those first,
    // and take in only what they did not bring.
    const bool wasLoading = isLoading();
    finishLoading();
    if (!m_open || !m_db || m_store.columnCount() == 0)
        return -1;
    Stmt st(*m_db, query.sql);
    st.bindAll(query.values);
    std::vector<QVariantList> rows;
    while (st.step())
        rows.push_back(rowValues(st));
    int broughtAt = -1;
    if (wasLoading) {
        const int f = m_store.fieldIndex(keyField());
        // Only when a load was running. Rows it has since brought are removed by key, and
        // broughtAt keeps the view row of the first of them.
        std::erase_if(rows, [&](const QVariantList &values) {
            const int at = f >= 0 ? viewRowOfKey(values.value(f).toString()) : -1;
            if (at >= 0 && broughtAt < 0)
                broughtAt = at;
            return at >= 0;
        });
    }
    if (rows.empty())
        return broughtAt;
    const int first = int(m_view.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (const QVariantList &values : rows) {
        const int src = m_store.rowCount();
        m_store.appendRow(values);
        m_order.push_back(src);
        m_view.push_back(src);
        // Carries the new row into the cached footer values, so they are not computed again from
        // scratch.
        footerCarry(src, +1);
    }
    endInsertRows();
    emit footerChanged();
    return first;
}

void GridModel::footerCarry(int sourceRow, int sign)
{
    // Only columns with a valid cached value are adjusted. Example: a cached sum of 100.0 becomes
    // 70.0 when a row holding 30 is dropped. A sum cached as an integer fails the Double test, so
    // that column is recomputed instead.
    if (m_footerValid.size() != size_t(m_columns.size()))
        return; // nothing computed yet
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_footerValid[size_t(c)])
            continue;
        QVariant &cached = m_footerCache[size_t(c)];
        const GridColumn &col = m_columns.at(c);
        if (!col.hasFooter || col.footerKind == FooterKind::None)
            continue;
        if (col.footerKind == FooterKind::Count) {
            cached = QVariant(cached.toLongLong() + sign);
            continue;
        }
        const RowStore::Cell cell = m_store.cell(sourceRow, boundField(c));
        if (col.footerKind == FooterKind::Sum && !cell.isNumber())
            continue; // NULL and text add nothing to a sum
        if (col.footerKind == FooterKind::Sum && cell.isNumber() && cached.typeId() == QMetaType::Double) {
            cached = QVariant(cached.toDouble() + sign * cell.toDouble());
            continue;
        }
        // Anything else (a first number, a change of kind, min, max, average):
        // this column is computed again when shown.
        m_footerValid[size_t(c)] = 0;
    }
}

bool GridModel::rereadRow(const QString &key, const ListQuery &query)
{
    // The row stays at its view position even if its new values would sort or filter differently.
    // It returns false when the key is not shown, there is no book, or the query returns no row.
    const int row = viewRowOfKey(key);
    if (row < 0 || !m_db)
        return false;
    Stmt st(*m_db, query.sql);
    st.bindAll(query.values);
    if (!st.step())
        return false;
    const QVariantList values = rowValues(st);
    const int src = m_view[size_t(row)];
    for (int f = 0; f < values.size(); ++f)
        m_store.setValue(src, f, values.at(f));
    invalidateFooter();
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    emit footerChanged();
    return true;
}

void GridModel::dropRows(const QStringList &keys)
{
    const int f = m_store.fieldIndex(keyField());
    if (f < 0 || keys.isEmpty())
        return;
    // Keys dropped during a load are remembered, so appendLoaded skips them when later steps bring
    // them.
    if (isLoading())
        m_droppedWhileLoading.unite(QSet<QString>(keys.cbegin(), keys.cend()));
    // Keys are compared as UTF-8 bytes, so the stored key cells need no conversion.
    QSet<QByteArray> wanted;
    for (const QString &k : keys)
        wanted.insert(k.toUtf8());
    std::vector<int> rows; // view rows, ascending
    // Keys are unique: the scan ends with the last one found.
    for (size_t v = 0; v < m_view.size() && rows.size() < size_t(wanted.size()); ++v)
        if (wanted.contains(keyBytes(m_store.cell(m_view[v], f))))
            rows.push_back(int(v));
    if (rows.empty())
        return;
    // Sized to every store row so any source index can be marked.
    m_dropped.resize(size_t(m_store.rowCount()), 0);
    for (int v : rows) {
        m_dropped[size_t(m_view[size_t(v)])] = 1;
        footerCarry(m_view[size_t(v)], -1);
    }
    // Contiguous blocks from the bottom up, so earlier rows keep their numbers.
    for (size_t i = rows.size(); i > 0;) {
        size_t j = i - 1;
        while (j > 0 && rows[j - 1] == rows[j] - 1)
            --j;
        const int from = rows[j];
        const int to = rows[i - 1];
        beginRemoveRows(QModelIndex(), from, to);
        m_view.erase(m_view.begin() + from, m_view.begin() + to + 1);
        endRemoveRows();
        i = j;
    }
    std::erase_if(m_order, [this](int r) { return size_t(r) < m_dropped.size() && m_dropped[size_t(r)]; });
    if (m_view.empty())
        invalidateFooter(); // nothing left to sum: no remainder of carried sums
    emit footerChanged();
}

int GridModel::viewRowOfSource(int sourceRow) const
{
    // A linear search that returns -1 for a row hidden by the filter or dropped.
    const auto it = std::find(m_view.begin(), m_view.end(), sourceRow);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

RowStore::Cell GridModel::sourceCell(int sourceRow, int column) const
{
    return m_store.cell(sourceRow, boundField(column));
}

QVariant GridModel::sourceValue(int sourceRow, int column) const
{
    return sourceCell(sourceRow, column).toVariant();
}

QString GridModel::keyOf(int viewRow) const
{
    if (viewRow < 0 || size_t(viewRow) >= m_view.size())
        return QString();
    // Returns an empty string for a row outside the view.
    return m_store.cell(m_view[size_t(viewRow)], m_store.fieldIndex(keyField())).toString();
}

int GridModel::viewRowOfKey(const QString &key) const
{
    const int f = m_store.fieldIndex(keyField());
    if (f < 0)
        return -1;
    const QByteArray wanted = key.toUtf8();
    // A linear scan over the shown rows, comparing UTF-8 bytes. Returns -1 when there is no key
    // field or the key is not shown.
    for (size_t i = 0; i < m_view.size(); ++i)
        if (keyBytes(m_store.cell(m_view[i], f)) == wanted)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- order

void GridModel::rebuildOrder()
{
    // The order starts as the store order, 0..n-1. DropGone removes dropped rows on every exit,
    // including the early return below when there is no sort column or fewer than two rows.
    const int n = m_store.rowCount();
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    // Rows dropped by a command stay in the store but are never shown again.
    struct DropGone {
        GridModel *m;
        ~DropGone()
        {
            if (m->m_dropped.empty())
                return;
            std::erase_if(m->m_order, [this](int r) {
                return size_t(r) < m->m_dropped.size() && m->m_dropped[size_t(r)];
            });
        }
    } dropGone{this};
    // With no sort column, boundField(-1) is -1, so the store order stands.
    const int f = boundField(m_sortColumn);
    if (f < 0 || n < 2)
        return;
    const bool desc = m_sortOrder == Qt::DescendingOrder;

    // Rank: NULL first, then numbers, then texts (blobs count as NULL).
    std::vector<unsigned char> rank(static_cast<size_t>(n));
    std::vector<double> numbers;
    bool anyNumber = false;
    bool anyText = false;
    for (int r = 0; r < n; ++r) {
        const RowStore::Cell c = m_store.cell(r, f);
        unsigned char k = 0;
        if (c.isNumber()) {
            k = 1;
            anyNumber = true;
        } else if (c.type == RowStore::Text) {
            k = 2;
            anyText = true;
        }
        rank[size_t(r)] = k;
    }
    // Filled only when some cell is a number. The slots of other rows stay 0 and are never read.
    if (anyNumber) {
        numbers.assign(size_t(n), 0.0);
        for (int r = 0; r < n; ++r)
            if (rank[size_t(r)] == 1)
                numbers[size_t(r)] = m_store.cell(r, f).toDouble();
    }
    TextSortKeys keys;
    if (anyText) {
        // Every row gets an entry, empty for non-text cells, so compare can index by store row.
        keys.reserve(n);
        for (int r = 0; r < n; ++r) {
            if (rank[size_t(r)] == 2) {
                const RowStore::Cell c = m_store.cell(r, f);
                keys.add(r, c.data, c.size);
            } else {
                keys.addEmpty(r);
            }
        }
    }
    auto less = [&](int a, int b) {
        const unsigned char ra = rank[size_t(a)];
        const unsigned char rb = rank[size_t(b)];
        if (ra != rb)
            return ra < rb;
        if (ra == 1)
            return numbers[size_t(a)] < numbers[size_t(b)];
        if (ra == 2)
            return keys.compare(a, b) < 0;
        return false;
    };
    // Descending swaps the arguments, so texts come first and NULLs last. stable_sort keeps equal
    // rows in store order either way.
    if (desc)
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), less);
}

void GridModel::rebuildView()
{
    // With no predicate the view is the order itself. Otherwise each store row in order is tested.
    if (!m_filter) {
        m_view = m_order;
        return;
    }
    m_view.clear();
    m_view.reserve(m_order.size());
    for (int r : m_order)
        if (m_filter(r))
            m_view.push_back(r);
}

template <typename Fn> void GridModel::changeLayout(Fn &&fn)
{
    // Records the store row under each persistent index, runs fn, then maps each index back
    // through an inverse table. An index whose row is no longer shown becomes invalid. The footers
    // are reset because the shown rows may have changed.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(size_t(from.size()));
    for (const QModelIndex &i : from)
        sources.push_back(i.row() >= 0 && size_t(i.row()) < m_view.size() ? m_view[size_t(i.row())] : -1);
    fn();
    QModelIndexList to;
    to.reserve(from.size());
    if (!from.isEmpty()) {
        // Built only when persistent indexes exist, with a size of every store row.
        std::vector<int> inverse(size_t(m_store.rowCount()), -1);
        for (size_t v = 0; v < m_view.size(); ++v)
            inverse[size_t(m_view[v])] = int(v);
        for (qsizetype i = 0; i < from.size(); ++i) {
            const int s = sources[size_t(i)];
            const int v = s >= 0 ? inverse[size_t(s)] : -1;
            to.append(v >= 0 ? index(v, from.at(i).column()) : QModelIndex());
        }
    }
    changePersistentIndexList(from, to);
    invalidateFooter();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit footerChanged();
}

bool GridModel::loadRest() noexcept
{
    try {
        finishLoading();
        return true;
    } catch (const DbError &) {
        // False after a DbError while reading; callers then leave the order and the view as they
        // were.
        return false; // announced by loadFailed(); the list is closed
    }
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (!loadRest())
        return;
    // A column past the end means store order.
    if (column >= columnCount())
        column = -1;
    changeLayout([&] {
        m_sortColumn = column;
        m_sortOrder = order;
        rebuildOrder();
        rebuildView();
    });
}

void GridModel::setRowFilter(const RowPredicate &predicate)
{
    // Finishes the load first, so the predicate, which takes store row indexes, sees every row.
    if (!loadRest())
        return;
    changeLayout([&] {
        m_filter = predicate;
        rebuildView();
    });
}

void GridModel::refilter()
{
    if (!loadRest())
        return;
    // Applies the current predicate again, for when its outcome has changed without a new
    // predicate being set.
    changeLayout([&] { rebuildView(); });
}

// ---------------------------------------------------------------- footer

void GridModel::invalidateFooter()
{
    // Sizes both caches to the columns and marks every value to be computed again.
    m_footerCache.assign(size_t(m_columns.size()), QVariant());
    m_footerValid.assign(size_t(m_columns.size()), 0);
}

QVariant GridModel::footerValue(int column) const
{
    // Empty while loading, because the rows are incomplete. The caches are resized if the column
    // count changed, then each value is computed once and kept.
    if (column < 0 || column >= m_columns.size() || isLoading())
        return QVariant();
    if (m_footerValid.size() != size_t(m_columns.size())) {
        m_footerCache.assign(size_t(m_columns.size()), QVariant());
        m_footerValid.assign(size_t(m_columns.size()), 0);
    }
    if (!m_footerValid[size_t(column)]) {
        m_footerCache[size_t(column)] = computeFooter(column);
        m_footerValid[size_t(column)] = 1;
    }
    return m_footerCache[size_t(column)];
}

QVariant GridModel::computeFooter(int column) const
{
    const GridColumn &c = m_columns.at(column);
    if (!c.hasFooter || c.footerKind == FooterKind::None)
        return QVariant();
    // Count is the number of shown rows. Every other kind scans only the shown rows.
    if (c.footerKind == FooterKind::Count)
        return QVariant(qint64(m_view.size()));
    const int f = boundField(column);
    if (f < 0)
        return QVariant();

    // long double keeps rounding low over many rows.
    long double sum = 0;
    qint64 numbers = 0;
    bool anyReal = false;
    double lo = 0;
    double hi = 0;
    QByteArrayView textLo;
    QByteArrayView textHi;
    bool anyText = false;
    for (int r : m_view) {
        const RowStore::Cell cell = m_store.cell(r, f);
        if (cell.isNumber()) {
            const double d = cell.toDouble();
            anyReal = anyReal || cell.type == RowStore::Real;
            if (numbers == 0 || d < lo)
                lo = d;
            if (numbers == 0 || d > hi)
                hi = d;
            sum += d;
            ++numbers;
        } else if (cell.type == RowStore::Text) {
            const QByteArrayView t = cell.bytes();
            if (!anyText || t.compare(textLo) < 0)
                textLo = t;
            if (!anyText || t.compare(textHi) > 0)
                textHi = t;
            anyText = true;
        }
    }
    // The footer is integral when no cell was Real and the editor is neither Currency nor Calc.
    // Avg is always a double: integers 1 and 2 give Sum 3 and Avg 1.5.
    const bool integral = !anyReal && c.editor != EditorKind::Currency && c.editor != EditorKind::Calc;
    auto number = [&](double d) { return integral ? QVariant(qint64(d)) : QVariant(d); };
    switch (c.footerKind) {
    case FooterKind::Sum:
        return numbers ? number(double(sum)) : QVariant();
    case FooterKind::Avg:
        return numbers ? QVariant(double(sum / numbers)) : QVariant();
    case FooterKind::Min:
        if (numbers)
            return number(lo);
        // Numbers take priority. Text extremes are compared as raw bytes and decoded only for the
        // result.
        return anyText ? QVariant(decodeLegacyText(textLo.data(), textLo.size())) : QVariant();
    case FooterKind::Max:
        if (numbers)
            return number(hi);
        return anyText ? QVariant(decodeLegacyText(textHi.data(), textHi.size())) : QVariant();
    default:
        return QVariant();
    }
}

QString GridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn &c = m_columns.at(column);
    const QVariant v = footerValue(column);
    if (!v.isValid())
        return QString();
    const QString &fmt = c.footerFormat;
    QString prefix;
    // The MIN=/MAX=/AVG= prefixes appear only without a footer format. A format applies to numbers
    // and drops the prefix. An average of 1.5 with no format shows "AVG=" followed by the default
    // pattern.
    if (fmt.isEmpty()) {
        if (c.footerKind == FooterKind::Min)
            prefix = u"MIN="_s;
        else if (c.footerKind == FooterKind::Max)
            prefix = u"MAX="_s;
        else if (c.footerKind == FooterKind::Avg)
            prefix = u"AVG="_s;
    }
    if (v.typeId() == QMetaType::QString)
        return prefix + v.toString();
    if (!fmt.isEmpty())
        return formatNumber(v.toDouble(), fmt);
    if (v.typeId() == QMetaType::LongLong)
        return prefix + QString::number(v.toLongLong());
    return prefix + formatNumber(v.toDouble(), kDefaultFloat);
}

// ---------------------------------------------------------------- display

bool GridModel::isNumericColumn(int column) const
{
    // Currency and Calc are always numeric, and editors other than Text never are. A Text column
    // is judged by its first non-null cell in the whole store: if that is 12, the column is
    // numeric even when later cells are text.
    if (column < 0 || column >= m_columns.size())
        return false;
    const EditorKind e = m_columns.at(column).editor;
    if (e == EditorKind::Currency || e == EditorKind::Calc)
        return true;
    if (e != EditorKind::Text)
        return false;
    const int f = boundField(column);
    if (f < 0)
        return false;
    const int n = m_store.rowCount();
    for (int r = 0; r < n; ++r) {
        const RowStore::Cell c = m_store.cell(r, f);
        if (!c.isNull())
            return c.isNumber();
    }
    return false;
}

QString GridModel::displayText(int viewRow, int column) const
{
    if (viewRow < 0 || size_t(viewRow) >= m_view.size() || column < 0 || column >= m_columns.size())
        return QString();
    const RowStore::Cell c = sourceCell(m_view[size_t(viewRow)], column);
    // NULL and blob cells show nothing. Check and Picture also show no text, because they appear
    // through the check state and the image.
    if (c.isNull() || c.type == RowStore::Blob)
        return QString();
    // A date editor shows the date alone, as it always has; another column
    // of a date type drops only a midnight time.
    if (isDateColumn(column) && c.type == RowStore::Text)
        return m_columns.at(column).editor == EditorKind::Date ? dateText(c.toString()) : shownDate(c.toString());
    switch (m_columns.at(column).editor) {
    case EditorKind::Currency:
        if (c.isNumber())
            return formatNumber(c.toDouble(), moneyPattern());
        return c.toString();
    case EditorKind::Time:
        return c.type == RowStore::Text ? timeText(c.toString()) : c.toString();
    case EditorKind::Check:
    case EditorKind::Picture:
        return QString();
    default:
        return c.toString();
    }
}

void GridModel::appendDisplayUtf8(int viewRow, int column, QByteArray &out) const
{
    if (viewRow < 0 || size_t(viewRow) >= m_view.size() || column < 0 || column >= m_columns.size())
        return;
    const EditorKind e = m_columns.at(column).editor;
    // Plain text columns whose stored bytes read as UTF-8 are copied as they are. Everything else
    // goes through displayText.
    if ((e == EditorKind::Text || e == EditorKind::Memo || e == EditorKind::Combo) && !isDateColumn(column)) {
        const RowStore::Cell c = sourceCell(m_view[size_t(viewRow)], column);
        if (c.type == RowStore::Text && readsAsUtf8(c.data, c.size)) {
            out.append(c.data, c.size);
            return;
        }
    }
    out.append(displayText(viewRow, column).toUtf8());
}

bool GridModel::numericValue(int viewRow, int column, double *value) const
{
    if (viewRow < 0 || size_t(viewRow) >= m_view.size() || column < 0 || column >= m_columns.size())
        return false;
    const RowStore::Cell c = sourceCell(m_view[size_t(viewRow)], column);
    // NULL and text cells give false.
    if (!c.isNumber())
        return false;
    *value = c.toDouble();
    return true;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int column = index.column();
    const GridColumn &col = m_columns.at(column);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), column);
    case Qt::EditRole: {
        const RowStore::Cell c = sourceCell(m_view[size_t(index.row())], column);
        switch (col.editor) {
        case EditorKind::Date: {
            // An unparseable date or time gives a null value of the right type, so the editor
            // still gets a QDate or QTime.
            const QDate d = QDate::fromString(dateText(c.toString()), bookDateFormat);
            return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
        }
        case EditorKind::Time: {
            const QTime t = QTime::fromString(timeText(c.toString()), u"hh:mm"_s);
            return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QTime));
        }
        case EditorKind::Currency:
        case EditorKind::Calc:
            return c.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(c.toDouble());
        case EditorKind::Check:
            return truthy(c);
        case EditorKind::Picture:
            return c.type == RowStore::Blob ? QVariant(QByteArray(c.data, c.size)) : QVariant();
        default:
            return c.toString();
        }
    }
    case RawValueRole:
        return sourceValue(m_view[size_t(index.row())], column);
    case Qt::CheckStateRole:
        if (col.editor == EditorKind::Check)
            return truthy(sourceCell(m_view[size_t(index.row())], column)) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (col.editor == EditorKind::Check || col.editor == EditorKind::Picture)
            return int(Qt::AlignCenter);
        // Right-aligned for Currency and Calc, and for any cell that is itself a number.
        if (col.editor == EditorKind::Currency || col.editor == EditorKind::Calc
            || sourceCell(m_view[size_t(index.row())], column).isNumber())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_columns.at(section).caption;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    // Row headers are 1-based view row numbers.
    if (role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_dragMime.isEmpty())
        f |= Qt::ItemIsDragEnabled;
    const GridColumn &c = m_columns.at(index.column());
    // Editing needs a writable book, a table, a bound field and a key field in the store, because
    // setData updates by key. Check columns become user-checkable rather than editable.
    if (c.editable && !c.alwaysHidden && m_db && !m_db->isReadOnly() && !m_table.isEmpty() && boundField(index.column()) >= 0
        && m_store.fieldIndex(keyField()) >= 0 && c.editor != EditorKind::Picture) {
        if (c.editor == EditorKind::Check)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant GridModel::storedValueFor(int column, const QVariant &value, int role) const
{
    const GridColumn &c = m_columns.at(column);
    // Check stores 1 or 0. For CheckStateRole only Qt::Checked gives 1.
    if (c.editor == EditorKind::Check) {
        if (role == Qt::CheckStateRole)
            return value.toInt() == Qt::Checked ? 1 : 0;
        return value.toBool() ? 1 : 0;
    }
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (c.editor) {
    case EditorKind::Currency:
    case EditorKind::Calc: {
        // A blank or unparseable number is stored as NULL.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case EditorKind::Date:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(bookDateFormat);
        break;
    case EditorKind::Time:
        if (value.typeId() == QMetaType::QTime)
            return value.toTime().toString(u"hh:mm"_s);
        break;
    default:
        break;
    }
    const QString s = value.toString();
    // Other values are stored as text, and empty text becomes NULL.
    return s.isEmpty() ? QVariant() : QVariant(s);
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const Qt::ItemFlags f = flags(index);
    const bool check = role == Qt::CheckStateRole && (f & Qt::ItemIsUserCheckable);
    if (!check && !(role == Qt::EditRole && (f & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))))
        return false;
    const int column = index.column();
    const int src = m_view[size_t(index.row())];
    const int field = boundField(column);
    const QVariant stored = storedValueFor(column, value, role);
    const QVariant current = m_store.value(src, field);
    // Values are compared as text, so a double 5 and the text "5" count as unchanged and nothing
    // is written.
    if (stored.isNull() == current.isNull() && (stored.isNull() || stored.toString() == current.toString()))
        return true;

    try {
        // The book is written first. On failure dataChanged makes the view read the old value
        // again, writeFailed carries the message, and the store keeps its value.
        RecordStore(*m_db).updateColumn(m_table, m_columns.at(column).field,
                                        m_store.value(src, m_store.fieldIndex(keyField())), stored, current);
    } catch (const DbError &e) {
        emit dataChanged(index, index);
        emit writeFailed(Prompts::failureText(u"修改没有保存。"_s, e.message()));
        return false;
    }
    m_store.setValue(src, field, stored);
    invalidateFooter();
    // The whole row is reported changed. The row is not sorted or filtered again.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    emit footerChanged();
    return true;
}

QStringList GridModel::mimeTypes() const
{
    return m_dragMime.isEmpty() ? QStringList() : QStringList{m_dragMime};
}

QMimeData *GridModel::mimeData(const QModelIndexList &indexes) const
{
    if (m_dragMime.isEmpty())
        return nullptr;
    // View rows are sorted and deduplicated, since a selection yields one index per cell. The keys
    // are then joined by newlines as UTF-8.
    std::vector<int> rows;
    for (const QModelIndex &i : indexes)
        if (i.isValid())
            rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList keys;
    for (int r : rows)
        keys << keyOf(r);
    auto *mime = new QMimeData;
    mime->setData(m_dragMime, keys.join(u'\n').toUtf8());
    return mime;
}

Qt::DropActions GridModel::supportedDragActions() const
{
    // Drags are offered only when a drag MIME type is set.
    return m_dragMime.isEmpty() ? Qt::IgnoreAction : (Qt::CopyAction | Qt::MoveAction);
}
