/*
 * Implements the server-book driver on libpq. PgConnection owns the PGconn. It rewrites
 * SQLite-style statements (? placeholders, NULL sort order) into the server's form and turns
 * failed results into DbError, calling the lost handler when the link is gone. PgStatement keeps
 * the translated text and its bound values. It runs the whole statement on its first step or
 * column query, then walks the stored result row by row, decoding each cell from its text form by
 * column type. PgTransaction begins a transaction, or a savepoint when one is already open, and
 * PgCopyIn drives a COPY FROM STDIN. Passwords are kept per conninfo in a process-wide map guarded
 * by passwordsLock.
 */
#include "data/PgConnection.h"

#include "data/Db.h"

#include "data/BookTables.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed since
// their first release.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

// Lets Result free a PGresult with PQclear when it goes out of scope, so a result is still
// released when the code throws on the way.
struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Passwords typed in this run, by conninfo; in memory only.
QMutex passwordsLock;
// A function-local static built on first use; each read and write of it below holds passwordsLock.
QHash<QString, QString> &passwords()
{
    static QHash<QString, QString> map;
    return map;
}

// Whether the conninfo itself carries a non-empty password. A text libpq cannot parse gives null
// options, so the loop never runs and the answer is false; the options are freed either way.
bool hasPassword(const QByteArray &conninfo)
{
    PQconninfoOption *options = PQconninfoParse(conninfo.constData(), nullptr);
    bool found = false;
    for (const PQconninfoOption *o = options; o && o->keyword; ++o)
        found = found || (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val);
    PQconninfoFree(options);
    return found;
}

// Characters that continue an unquoted word, used to find whole words such as ORDER and BY.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Where a quoted text, string or comment starting at i ends (one past it);
// i itself when none starts there.
qsizetype skipQuoted(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql.at(i);
    if (c == u'\'' || c == u'"') {
        // A doubled quote inside ends and reopens, which skips the same.
        const qsizetype end = sql.indexOf(c, i + 1);
        return end < 0 ? n : end + 1;
    }
    // A line comment stops before its newline, so the newline is then scanned as ordinary text.
    if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
        const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// SQLite sorts NULL first going up and last going down, the server the
// other way round: every ORDER BY term that does not say gets SQLite's
// place, so lists sort alike on both kinds of book.
QString withSqliteNullOrder(const QString &sql)
{
    // Quick exit: a text without ORDER anywhere, in any letter case, is returned unchanged without
    // a scan.
    if (!sql.contains(u"ORDER"_s, Qt::CaseInsensitive))
        return sql;
    // An ORDER BY still being read: the parenthesis depth it sits at, and where its current term
    // starts.
    struct Clause {
        int depth;
        qsizetype termStart;
    };
    // A stack, because a subquery in parentheses can hold its own ORDER BY inside an outer one.
    std::vector<Clause> open;
    // Insertions are only collected during the scan and applied afterwards, so the positions
    // recorded stay valid.
    std::vector<std::pair<qsizetype, QString>> inserts;
    // Trims trailing spaces from the term sql[start, end). An empty term gets nothing, and one
    // that already says NULLS FIRST or NULLS LAST is left alone. Otherwise a DESC term gets NULLS
    // LAST and any other term NULLS FIRST. For "ORDER BY a DESC, b" the term "a DESC" gets NULLS
    // LAST and "b" gets NULLS FIRST.
    const auto endTerm = [&](qsizetype start, qsizetype end) {
        qsizetype last = end;
        while (last > start && sql.at(last - 1).isSpace())
            --last;
        if (last <= start)
            return;
        const QString term = sql.mid(start, last - start).simplified().toUpper();
        if (term.endsWith(u" NULLS FIRST"_s) || term.endsWith(u" NULLS LAST"_s))
            return;
        inserts.emplace_back(last, term.endsWith(u" DESC"_s) ? u" NULLS LAST"_s : u" NULLS FIRST"_s);
    };
    const qsizetype n = sql.size();
    int depth = 0;
    // One pass that skips quoted text and comments, so words, commas and parentheses inside them
    // never count as SQL.
    for (qsizetype i = 0; i < n;) {
        const qsizetype skipped = skipQuoted(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = sql.at(i);
        if (isWordChar(c)) {
            qsizetype end = i;
            while (end < n && isWordChar(sql.at(end)))
                ++end;
            const QStringView word = QStringView(sql).mid(i, end - i);
            // ORDER counts only when it is followed, after any spaces, by BY as a whole word; the
            // first term starts right after BY.
            if (word.compare(u"ORDER", Qt::CaseInsensitive) == 0) {
                qsizetype by = end;
                while (by < n && sql.at(by).isSpace())
                    ++by;
                if (QStringView(sql).mid(by, 2).compare(u"BY", Qt::CaseInsensitive) == 0
                    && (by + 2 >= n || !isWordChar(sql.at(by + 2)))) {
                    open.push_back({depth, by + 2});
                    i = by + 2;
                    continue;
                }
            } else if (!open.empty() && open.back().depth == depth) {
                static const QStringList ends = {u"LIMIT"_s, u"OFFSET"_s, u"FETCH"_s, u"UNION"_s,
                                                 u"EXCEPT"_s, u"INTERSECT"_s, u"FOR"_s, u"WINDOW"_s,
                                                 u"ROWS"_s, u"RANGE"_s, u"GROUPS"_s};
                if (ends.contains(word.toString(), Qt::CaseInsensitive)) {
                    endTerm(open.back().termStart, i);
                    open.pop_back();
                }
            }
            i = end;
            continue;
        }
        // Depth tracks parentheses, so that the commas and closing marks of a nested subquery or
        // call never end an outer ORDER BY's term.
        if (c == u'(') {
            ++depth;
        } else if (c == u',' && !open.empty() && open.back().depth == depth) {
            endTerm(open.back().termStart, i);
            open.back().termStart = i + 1;
        } else if (c == u')' || c == u';') {
            if (!open.empty() && open.back().depth == depth) {
                endTerm(open.back().termStart, i);
                open.pop_back();
            }
            if (c == u')')
                --depth;
        }
        ++i;
    }
    // An ORDER BY still open at the end of the text runs to its end, as in a statement that ends
    // with its sort.
    while (!open.empty()) {
        endTerm(open.back().termStart, n);
        open.pop_back();
    }
    QString out = sql;
    // Inserting from the last position backwards leaves each earlier position unmoved by the text
    // already inserted.
    std::sort(inserts.begin(), inserts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[at, text] : inserts)
        out.insert(at, text);
    return out;
}

// The statement in the server's placeholders, and how many it has.
QString translated(const QString &sql, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int next = 1;
    const qsizetype n = sql.size();
    // Each ? outside quotes and comments becomes $1, $2 and so on, in order. Quoted text and
    // comments are copied unchanged. For example "a = ? AND b = '?'" becomes "a = $1 AND b = '?'"
    // with a count of 1.
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype stop = skipQuoted(sql, i);
        if (stop != i) {
            out += QStringView(sql).mid(i, stop - i);
            // stop - 1, because the loop's ++i then lands exactly on stop.
            i = stop - 1;
        } else if (sql.at(i) == u'?') {
            out += u'$' + QString::number(next++);
        } else {
            out += sql.at(i);
        }
    }
    if (count)
        *count = next - 1;
    // The NULL order is added after the placeholders are rewritten, so a statement passed through
    // here gets both.
    return withSqliteNullOrder(out);
}

// The storage class SQLite would report for a result column's type. Booleans and the integer types
// (oid included) are Integer, the float and numeric types are Real, bytea is Blob, and every other
// type is Text.
StorageClass classOf(Oid type)
{
    switch (type) {
    case kBoolOid:
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return StorageClass::Integer;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return StorageClass::Real;
    case kByteaOid:
        return StorageClass::Blob;
    default:
        return StorageClass::Text;
    }
}

QString serverMessage(const char *text) { return QString::fromUtf8(text).trimmed(); }

// A failed statement's own words (a refusing trigger's text as it wrote it),
// with the server's detail when it gives one; the whole report otherwise.
QString resultMessage(const PGresult *res, PGconn *conn)
{
    // Without a result, the connection's last error text is all there is.
    if (!res)
        return serverMessage(PQerrorMessage(conn));
    const char *primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    // Without a primary field, the result's whole error text is used; otherwise the detail, when
    // given, follows in parentheses.
    if (!primary)
        return serverMessage(PQresultErrorMessage(res));
    const char *detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
    return detail ? u"%1（%2）"_s.arg(serverMessage(primary), serverMessage(detail)) : serverMessage(primary);
}

// Codes of a connection that is gone: class 08 (connection exception) and
// the server shutting down or restarting (57P01-57P03).
bool isConnectionLostState(const QByteArray &state)
{
    return state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// A time limit in the server's words ("5s", "30000ms", "1min") as seconds.
int settingSeconds(const QString &setting)
{
    // Accepts a whole number with an optional unit. Anything else, such as a fraction or an
    // unlisted unit, gives 0, which the messages in failure() treat as no known limit.
    static const QRegularExpression form(u"^\\s*(\\d+)\\s*(ms|s|min|h)?\\s*$"_s);
    const QRegularExpressionMatch m = form.match(setting);
    if (!m.hasMatch())
        return 0;
    const qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    if (unit == u"s")
        return int(n);
    if (unit == u"min")
        return int(n * 60);
    if (unit == u"h")
        return int(n * 3600);
    // No unit means milliseconds, rounded up to whole seconds: "1500ms" gives 2, and "0" gives 0.
    return int((n + 999) / 1000); // milliseconds, the unit without a suffix
}

// Notices ("already exists, skipping") are not for the user's terminal.
void ignoreNotice(void *, const char *) { }

// Read in place: a list's hundred thousand rows hold millions of numbers.
qint64 integerValue(const char *p, int len)
{
    // std::from_chars parses without allocating. Only text it cannot take whole falls back to
    // QByteArray::toLongLong, which gives 0 when that also fails.
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(p, p + len, v);
    return ec == std::errc() && end == p + len ? v : QByteArray(p, len).toLongLong();
}

double floatValue(const char *p, int len)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(p, p + len, v);
    if (ec == std::errc() && end == p + len)
        return v;
    const QByteArray text(p, len);
    if (text == "NaN")
        return qQNaN();
    if (text == "Infinity")
        return qInf();
    if (text == "-Infinity")
        return -qInf();
    return text.toDouble();
}

// A cell as a QVariant, parsed from the text form the server sent, by column type. NULL gives an
// invalid QVariant, a boolean is true only for 't', and unknown types come back as UTF-8 text.
QVariant cellValue(const PGresult *res, int row, int col, Oid type)
{
    if (PQgetisnull(res, row, col))
        return {};
    const char *p = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (type) {
    case kBoolOid:
        return QVariant(p[0] == 't');
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return QVariant(integerValue(p, len));
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return QVariant(floatValue(p, len));
    case kByteaOid: {
        size_t n = 0;
        // bytea arrives escaped. PQunescapeBytea returns a newly allocated copy, which is copied
        // into the QByteArray and then freed.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &n);
        if (!bytes)
            throw DbError(u"读取服务器账本的二进制数据失败：内存不足。"_s, 0);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(p, len));
    }
}

} // namespace

PgConnection::PgConnection(const QString &conninfo)
{
    const QByteArray info = conninfo.toUtf8();
    // Parsed first: libpq's parse errors may quote the text, password and all.
    char *parseError = nullptr;
    PQconninfoOption *options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        if (parseError)
            PQfreemem(parseError);
        throw DbError(u"无法连接服务器账本：连接串无法识别。"_s, 0);
    }
    // Only whether the text parses matters here; the options are freed and the text itself is
    // passed on whole.
    PQconninfoFree(options);

    // The conninfo (expanded from "dbname") overrides the keywords before it
    // (ten seconds for a server that does not answer) and is overridden by
    // those after it (texts travel as UTF-8).
    QByteArray password;
    // A password remembered for this exact conninfo text is used only when the text carries none
    // of its own.
    if (!hasPassword(info)) {
        QMutexLocker lock(&passwordsLock);
        password = passwords().value(conninfo).toUtf8();
    }
    // A dead link is noticed within seconds (keepalives while idle,
    // tcp_user_timeout while sending), and a statement waits for another
    // user's lock or runs only as long as a desk program can wait; the
    // conninfo may set any of these otherwise.
    const QByteArray limits = QByteArray("-c lock_timeout=") + QByteArray::number(kLockTimeoutSeconds)
        + "s -c statement_timeout=" + QByteArray::number(kStatementTimeoutSeconds) + 's';
    const QByteArray userTimeout = QByteArray::number(kTcpUserTimeoutMs);
    // With no remembered password the key there is null, and that null ends the list for libpq, so
    // the password value after it is never read.
    const char *keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "options", "dbname", "client_encoding",
                          "fallback_application_name", password.isEmpty() ? nullptr : "password", nullptr};
    const char *values[] = {"10", "1", "10", "5", "2", userTimeout.constData(), limits.constData(), info.constData(),
                            "UTF8", "veskcont", password.constData(), nullptr};
    // Null only when memory runs out; any other failure comes back as a connection with a bad
    // status.
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw DbError(u"无法连接服务器账本“%1”：内存不足。"_s.arg(displayName(conninfo)), 0);
    // The message and whether the server asked for a password are read before PQfinish. A password
    // request becomes the code kPasswordNeeded, which needsPassword() tests.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = serverMessage(PQerrorMessage(conn));
        const bool wantsPassword = PQconnectionNeedsPassword(conn) != 0;
        PQfinish(conn);
        throw DbError(u"无法连接服务器账本“%1”：%2"_s.arg(displayName(conninfo), msg),
                      wantsPassword ? kPasswordNeeded : 0);
    }
    // m_conn is set before the query below, which runs through it.
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    m_conn = conn;
    // Our functions are found after the book's own schema; pg_catalog still
    // comes first, so only a call the server has no function for reaches them.
    // The time limits in force are read in the same round trip, for the messages.
    try {
        // The function schema is appended to search_path, or becomes the whole path when the path
        // is empty, so no stray comma is left.
        const PgRows rows = query(
            u"SELECT set_config('search_path', CASE WHEN current_setting('search_path') = '' THEN '%1' "
            "ELSE current_setting('search_path') || ', %1' END, false), current_setting('lock_timeout'), "
            "current_setting('statement_timeout')"_s.arg(QLatin1String(kFunctionSchema)));
        // When the row is not the expected one, both limits stay as they were.
        if (!rows.rows.isEmpty() && rows.rows.first().size() == 3) {
            m_lockTimeout = settingSeconds(rows.rows.first().at(1).toString());
            m_statementTimeout = settingSeconds(rows.rows.first().at(2).toString());
        }
    } catch (const DbError &) {
        // A constructor that throws never reaches the destructor, so the connection is closed here
        // before rethrowing.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

PgConnection::PgConnection(PgConnection &&other) noexcept
    : m_conn(other.m_conn), m_changes(other.m_changes), m_lockTimeout(other.m_lockTimeout),
      m_statementTimeout(other.m_statementTimeout), m_cancelAsked(std::move(other.m_cancelAsked)),
      m_onLost(std::move(other.m_onLost))
{
    // Only the object holding the handle finishes it, so the moved-from object is left without
    // one.
    other.m_conn = nullptr;
}

PgConnection &PgConnection::operator=(PgConnection &&other) noexcept
{
    if (this != &other) {
        // The connection this object held is finished before the other's is taken over.
        if (m_conn)
            PQfinish(m_conn);
        m_conn = other.m_conn;
        m_changes = other.m_changes;
        m_lockTimeout = other.m_lockTimeout;
        m_statementTimeout = other.m_statementTimeout;
        m_cancelAsked = std::move(other.m_cancelAsked);
        // The one told of a lost connection stays: a connection made again
        // takes the place of the lost one.
        if (other.m_onLost)
            m_onLost = std::move(other.m_onLost);
        other.m_conn = nullptr;
    }
    return *this;
}

// Runs one statement with its values through PQexecParams and gives the caller ownership of the
// result, to be freed with PQclear. A failure is thrown as failure() builds it, and m_changes is
// taken from the command's row count.
pg_result *PgConnection::execute(const QByteArray &text, const QVariantList &values)
{
    if (!m_conn)
        throw DbError(u"服务器账本没有连接。"_s, 0);
    const int n = int(values.size());
    const size_t count = values.size();
    // store keeps each value's bytes alive until PQexecParams has run, because ptrs only point
    // into it.
    std::vector<QByteArray> store(count);
    std::vector<const char *> ptrs(count, nullptr);
    std::vector<int> lengths(count, 0);
    std::vector<int> formats(count, 0);
    // Text goes untyped, so the server reads it as the column's type, as
    // SQLite does; numbers and bytes say what they are.
    std::vector<Oid> types(count, 0);
    for (int i = 0; i < n; ++i) {
        const QVariant &v = values.at(i);
        QByteArray &s = store[size_t(i)];
        switch (storageClassOf(v)) {
        // A NULL keeps its null pointer, which PQexecParams sends as SQL NULL, and its type stays
        // 0 (unspecified).
        case StorageClass::Null:
            continue;
        case StorageClass::Integer:
            s = QByteArray::number(v.toLongLong());
            types[size_t(i)] = kInt8Oid;
            break;
        case StorageClass::Real:
            // 17 significant digits are enough for the server to read back exactly the same
            // double.
            s = QByteArray::number(v.toDouble(), 'g', 17);
            types[size_t(i)] = kFloat8Oid;
            break;
        case StorageClass::Blob:
            s = v.toByteArray();
            types[size_t(i)] = kByteaOid;
            // Bytes go in binary format (1) and so need no escaping; every other value goes as
            // text (0).
            formats[size_t(i)] = 1;
            break;
        case StorageClass::Text:
            s = v.toString().toUtf8();
            break;
        }
        // An empty QByteArray's data() is still a valid, empty value.
        ptrs[size_t(i)] = s.constData();
        lengths[size_t(i)] = int(s.size());
    }
    // The last 0 asks for every result column in text form, which cellValue and PgStatement parse.
    Result res(PQexecParams(m_conn, text.constData(), n, types.data(), ptrs.data(), lengths.data(), formats.data(), 0));
    // A null result counts as a fatal error, so failure() reads the connection's own error.
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw failure(res.get());
    // PQcmdTuples is empty for a command with no row count, which reads as 0.
    m_changes = QByteArray(PQcmdTuples(res.get())).toLongLong();
    return res.release();
}

// Runs a statement and copies its whole result into PgRows: the column names, and each cell as a
// QVariant by its column type. The PGresult is freed when res goes out of scope.
PgRows PgConnection::run(const QString &sql, const QVariantList &values)
{
    Result res(execute(translatePlaceholders(sql).toUtf8(), values));
    PgRows rows;
    const int cols = PQnfields(res.get());
    std::vector<Oid> columnTypes(size_t(std::max(cols, 0)));
    for (int c = 0; c < cols; ++c) {
        rows.columns << QString::fromUtf8(PQfname(res.get(), c));
        columnTypes[size_t(c)] = PQftype(res.get(), c);
    }
    const int rowCount = PQntuples(res.get());
    rows.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row.emplaceBack(cellValue(res.get(), r, c, columnTypes[size_t(c)]));
        rows.rows.emplaceBack(std::move(row));
    }
    return rows;
}

void PgConnection::exec(const QString &sql, const QVariantList &values) { run(sql, values); }

PgRows PgConnection::query(const QString &sql, const QVariantList &values) { return run(sql, values); }

// The first column of the first row, or an invalid QVariant when there is no row or no column.
QVariant PgConnection::scalar(const QString &sql, const QVariantList &values)
{
    const PgRows rows = run(sql, values);
    if (rows.rows.isEmpty() || rows.rows.first().isEmpty())
        return {};
    return rows.rows.first().first();
}

// Looks only in the current schema; a found row gives the valid QVariant 1.
bool PgConnection::tableExists(const QString &name)
{
    // Case-blind as in a file book, where names are.
    return scalar(
        u"SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND lower(tablename) = lower(?)"_s,
        {name})
        .isValid();
}

std::function<void()> PgConnection::canceller() const
{
    // Without a connection, the canceller does nothing.
    if (!m_conn)
        return [] {};
    // PQcancel may run on any thread; the object is made here, on the connection's.
    std::shared_ptr<PGcancel> cancel(PQgetCancel(m_conn), [](PGcancel *c) {
        if (c)
            PQfreeCancel(c);
    });
    // The function first raises the shared flag, so failure() can tell a stop asked for here from
    // the server's own statement limit, since both report 57014. It then asks the server to stop
    // the running statement. The PGcancel lives as long as any copy of the function.
    return [cancel, asked = m_cancelAsked] {
        char error[256];
        asked->store(true);
        if (cancel)
            PQcancel(cancel.get(), error, int(sizeof error));
    };
}

// Builds the DbError for a failed result, or for none. It returns the error rather than throwing
// it, so each caller throws it.
DbError PgConnection::failure(const pg_result *res)
{
    const char *code = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray state(code ? code : "");
    const QString detail = resultMessage(res, m_conn);
    // Reading the flag also clears it, so one cancel marks only the next failure.
    const bool cancelled = m_cancelAsked && m_cancelAsked->exchange(false);
    // The handler is told of a lost connection before the error is even thrown, on this
    // connection's thread.
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD || isConnectionLostState(state)) {
        if (m_onLost)
            m_onLost();
        // libpq's own code for a connection that failed when the server's was not read.
        return DbError(u"与服务器账本的连接已断开：%1"_s.arg(detail), 0,
                       state.isEmpty() ? u"08006"_s : QString::fromLatin1(state), true);
    }
    QString message;
    // 55P03 is the lock-wait limit. The message names the limit in seconds when one was read at
    // connect time.
    if (state == "55P03") {
        message = m_lockTimeout > 0
            ? u"语句等待其他用户正在修改的记录超过 %1 秒，已停止，什么也没有改变。请稍后再试。（%2）"_s.arg(m_lockTimeout).arg(detail)
            : u"语句等待其他用户正在修改的记录，已停止，什么也没有改变。请稍后再试。（%1）"_s.arg(detail);
    } else if (state == "57014" && !cancelled) {
        message = m_statementTimeout > 0
            ? u"服务器执行语句超过 %1 秒，已停止，什么也没有改变。（%2）"_s.arg(m_statementTimeout).arg(detail)
            : u"服务器停止了语句的执行，什么也没有改变。（%1）"_s.arg(detail);
    } else {
        message = u"服务器账本的语句没有执行成功：%1"_s.arg(detail);
    }
    // The driver code is 0 on a server; the server's state goes in sqlState.
    return DbError(message, 0, QString::fromLatin1(state), false);
}

bool PgConnection::checkConnection()
{
    if (!m_conn)
        return false;
    // Reads what the server sent while idle (never waits): a server that
    // shut down has said so and closed the socket.
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        PQconsumeInput(m_conn);
    // A status other than OK, whether before or after reading, counts as lost and is told to the
    // handler.
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    if (m_onLost)
        m_onLost();
    return false;
}

void PgConnection::setLostHandler(std::function<void()> handler) { m_onLost = std::move(handler); }

int PgConnection::backendPid() const { return m_conn ? PQbackendPID(m_conn) : 0; }

int PgConnection::socket() const { return m_conn ? PQsocket(m_conn) : -1; }

// Buffers whatever the server sent, notifications included, without waiting. It is false once
// reading fails or the connection is bad.
bool PgConnection::readInput()
{
    return m_conn && PQconsumeInput(m_conn) == 1 && PQstatus(m_conn) == CONNECTION_OK;
}

// Drains every notification libpq has already parsed, freeing each one; readInput() pulls in the
// ones still waiting on the socket.
QList<PgNotification> PgConnection::takeNotifications()
{
    QList<PgNotification> out;
    if (!m_conn)
        return out;
    while (PGnotify *n = PQnotifies(m_conn)) {
        out.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
    return out;
}

bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    // A failed transaction (INERROR) still counts as open: it has to be rolled back before a new
    // BEGIN.
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

QString PgConnection::translatePlaceholders(const QString &sql) { return translated(sql, nullptr); }

// A URI, or a keyword=value text that starts with one of the listed keywords, is a server address;
// anything else is not. "host=db port=5432" matches.
bool PgConnection::isServerAddress(const QString &address)
{
    static const QRegularExpression settings(u"^(service|host|hostaddr|port|dbname|user)\\s*="_s);
    return address.startsWith(u"postgresql://"_s) || address.startsWith(u"postgres://"_s)
        || settings.match(address).hasMatch();
}

void PgConnection::rememberPassword(const QString &conninfo, const QString &password)
{
    QMutexLocker lock(&passwordsLock);
    // An empty password forgets the entry rather than storing an empty one.
    if (password.isEmpty())
        passwords().remove(conninfo);
    else
        passwords().insert(conninfo, password);
}

QString PgConnection::rememberedPassword(const QString &conninfo)
{
    QMutexLocker lock(&passwordsLock);
    return passwords().value(conninfo);
}

bool PgConnection::needsPassword(const DbError &error) { return error.code() == kPasswordNeeded; }

// The non-empty settings of a conninfo, in libpq's keyword order and without the password. ok says
// whether the text parsed.
QList<std::pair<QString, QString>> PgConnection::settingsOf(const QString &conninfo, bool *ok)
{
    QList<std::pair<QString, QString>> out;
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (ok)
        *ok = options != nullptr;
    if (!options) {
        if (error)
            PQfreemem(error);
        return out;
    }
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        // dispchar "*" marks a secret (the password); "D" a debug setting.
        if (!o->val || !*o->val || (o->dispchar && *o->dispchar == '*'))
            continue;
        out.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    }
    PQconninfoFree(options);
    return out;
}

// Splits the password off an address. The address comes back rebuilt without it, or unchanged when
// it has no password or cannot be parsed. A rebuilt address lists its settings in libpq's order,
// which may differ from the order given.
QString PgConnection::splitPassword(const QString &address, QString *password)
{
    password->clear();
    PQconninfoOption *options = PQconninfoParse(address.toUtf8().constData(), nullptr);
    if (!options)
        return address;
    QList<std::pair<QString, QString>> kept;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        if (std::strcmp(o->keyword, "password") == 0)
            *password = QString::fromUtf8(o->val);
        else
            kept.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    }
    PQconninfoFree(options);
    return password->isEmpty() ? address : conninfoOf(kept);
}

// The conninfo as it is shown in messages: its settings as key=value, with the password left out
// by settingsOf.
QString PgConnection::displayName(const QString &conninfo)
{
    bool ok = false;
    const QList<std::pair<QString, QString>> settings = settingsOf(conninfo, &ok);
    if (!ok)
        return u"（无法识别的连接串）"_s;
    QStringList parts;
    for (const auto &[key, value] : settings)
        parts << key + u'=' + value;
    return parts.join(u' ');
}

// A short title for the book. It is database@host, with the service name standing in when no
// database is given, and the database alone for no host or a local socket folder. For example
// "dbname=a host=srv" gives "a@srv".
QString PgConnection::bookTitle(const QString &conninfo)
{
    QString database;
    QString host;
    QString service;
    for (const auto &[key, value] : settingsOf(conninfo)) {
        if (key == u"dbname"_s)
            database = value;
        else if (key == u"host"_s)
            host = value;
        else if (key == u"service"_s)
            service = value;
    }
    if (database.isEmpty())
        database = service;
    // A unix socket's folder says nothing to the user.
    return host.isEmpty() || host.startsWith(u'/') ? database : database + u'@' + host;
}

// Builds a conninfo text and skips empty values. A value holding a space, quote or backslash is
// quoted, with its backslashes and quotes escaped, so "a b" becomes key='a b'.
QString PgConnection::conninfoOf(const QList<std::pair<QString, QString>> &settings)
{
    QStringList parts;
    for (const auto &[key, value] : settings) {
        if (value.isEmpty())
            continue;
        bool plain = true;
        for (const QChar c : value)
            plain = plain && !c.isSpace() && c != u'\'' && c != u'\\';
        QString quoted = value;
        if (!plain)
            quoted = u'\'' + quoted.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s) + u'\'';
        parts << key + u'=' + quoted;
    }
    return parts.join(u' ');
}

PgTransaction::PgTransaction(PgConnection &conn, bool readOnlySnapshot) : m_conn(conn)
{
    // Inside an open transaction, a savepoint stands for the nested one. Its name is unique in the
    // process, drawn from the atomic counter. Otherwise BEGIN, which is a read-only
    // repeatable-read snapshot for ReadSnapshot.
    if (m_conn.inTransaction()) {
        static std::atomic<quint64> serial{0};
        m_savepoint = u"vesk_sp_%1"_s.arg(++serial);
        m_conn.exec(u"SAVEPOINT "_s + m_savepoint);
    } else {
        m_conn.exec(readOnlySnapshot ? u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s : u"BEGIN"_s);
    }
}

PgTransaction::~PgTransaction()
{
    // Nothing is sent after a commit, or when the connection has no handle.
    if (m_done || !m_conn.handle())
        return;
    // A nested one rolls back to its savepoint and releases it, which leaves the outer transaction
    // open.
    const QByteArray sql = m_savepoint.isEmpty()
        ? QByteArrayLiteral("ROLLBACK")
        : ("ROLLBACK TO SAVEPOINT " + m_savepoint.toLatin1() + "; RELEASE SAVEPOINT " + m_savepoint.toLatin1());
    // PQexec is called directly and its result cleared unread, so no failure can throw from the
    // destructor.
    PQclear(PQexec(m_conn.handle(), sql.constData()));
}

void PgTransaction::commit()
{
    // A COMMIT after a failed statement silently rolls back: refused here.
    if (PQtransactionStatus(m_conn.handle()) == PQTRANS_INERROR)
        throw DbError(u"服务器账本的事务没有提交：事务中有语句失败。"_s, 0);
    // A nested one only releases its savepoint; its changes are then kept or lost with the outer
    // transaction.
    m_conn.exec(m_savepoint.isEmpty() ? u"COMMIT"_s : u"RELEASE SAVEPOINT "_s + m_savepoint);
    // Set only after success, so a failed commit still rolls back in the destructor.
    m_done = true;
}

// Starts a COPY ... FROM STDIN. Unless the reply is PGRES_COPY_IN, the server's failure is thrown
// and no copy is left open.
PgCopyIn::PgCopyIn(PgConnection &conn, const QString &sql) : m_conn(conn)
{
    if (!conn.isOpen())
        throw DbError(u"服务器账本没有连接。"_s, 0);
    Result res(PQexec(conn.handle(), sql.toUtf8().constData()));
    if (!res || PQresultStatus(res.get()) != PGRES_COPY_IN)
        throw conn.failure(res.get());
    m_open = true;
}

PgCopyIn::~PgCopyIn()
{
    // A copy that was never finished is ended with an error text, which makes the server abort it.
    if (m_open) {
        try {
            end("cancelled");
        } catch (const DbError &) {
            // The COPY failed, which is what was asked.
        }
    }
}

void PgCopyIn::write(const QByteArray &data)
{
    // PQputCopyData answers 1 on success; any other answer throws with the connection's own error
    // text.
    if (PQputCopyData(m_conn.handle(), data.constData(), int(data.size())) != 1)
        throw m_conn.failure(nullptr);
}

void PgCopyIn::finish() { end(nullptr); }

void PgCopyIn::end(const char *error)
{
    // Cleared first, so the destructor never ends the copy a second time, even when this call
    // throws.
    m_open = false;
    if (PQputCopyEnd(m_conn.handle(), error) != 1)
        throw m_conn.failure(nullptr);
    std::optional<DbError> failure;
    // Every pending result is read and freed, as libpq needs before the connection runs anything
    // else; only the first failure is kept.
    while (PGresult *r = PQgetResult(m_conn.handle())) {
        Result res(r);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failure)
            failure = m_conn.failure(r);
    }
    // When ending with an error text, the server's refusal is the expected outcome and is not
    // thrown.
    if (failure && !error)
        throw *failure;
}

PgStatement::PgStatement(PgConnection &conn, const QString &sql) : m_conn(conn)
{
    if (!conn.isOpen())
        throw DbError(u"服务器账本没有连接。"_s, 0);
    // Translated once. m_values gets one slot per placeholder, which is what bind() checks its
    // index against.
    m_sql = translated(sql, &m_parameters).toUtf8();
    m_values.resize(m_parameters);
}

PgStatement::~PgStatement() { clearResult(); }

void PgStatement::clearResult()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    // -1 means before the first row.
    m_row = -1;
    m_rows = 0;
}

void PgStatement::bind(int index, const QVariant &value)
{
    // 1-based; an index outside the placeholder count throws instead of being ignored.
    if (index < 1 || index > m_parameters)
        throw DbError(u"服务器账本的语句没有执行成功：第 %1 个值没有对应的位置。"_s.arg(index), 0);
    m_values[index - 1] = value;
}

void PgStatement::clearBindings()
{
    for (QVariant &v : m_values)
        v = QVariant();
}

// Runs the statement once per result. The first call after construction or reset() executes it
// with the values bound at that moment and caches each column's type and storage class. Later
// calls reuse that result, which is how columnCount() and columnName() can answer before any step.
void PgStatement::run() const
{
    if (!m_result) {
        m_result = m_conn.execute(m_sql, m_values);
        m_rows = PQntuples(m_result);
        const int cols = PQnfields(m_result);
        m_types.assign(size_t(cols), 0);
        m_classes.assign(size_t(cols), StorageClass::Text);
        for (int c = 0; c < cols; ++c) {
            m_types[size_t(c)] = PQftype(m_result, c);
            m_classes[size_t(c)] = classOf(m_types[size_t(c)]);
        }
    }
}

bool PgStatement::step()
{
    run();
    // m_row goes from -1 to 0 on the first step and stops at m_rows. With 2 rows the steps give
    // true, true, false, false, and the statement never runs again.
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

void PgStatement::reset() { clearResult(); }

int PgStatement::columnCount() const
{
    // Known before the first step, as SQLite knows them from the statement.
    run();
    return PQnfields(m_result);
}

QString PgStatement::columnName(int col) const
{
    run();
    return bookName(QString::fromUtf8(PQfname(m_result, col)));
}

StorageClass PgStatement::columnClass(int col) const
{
    // NULL for a cell outside the current row or the column range, as well as for a null cell, so
    // the readers below never touch a missing cell.
    if (!m_result || m_row < 0 || m_row >= m_rows || col < 0 || size_t(col) >= m_classes.size()
        || PQgetisnull(m_result, m_row, col))
        return StorageClass::Null;
    return m_classes[size_t(col)];
}

const char *PgStatement::rawText(int col, int *len) const
{
    if (columnClass(col) == StorageClass::Null) {
        *len = 0;
        return nullptr;
    }
    *len = PQgetlength(m_result, m_row, col);
    return PQgetvalue(m_result, m_row, col);
}

qint64 PgStatement::int64(int col) const
{
    // Only non-boolean integer columns are parsed as integers. Booleans, reals and text go through
    // real() and are truncated toward zero, so 2.9 gives 2 and 't' gives 1.
    if (columnClass(col) != StorageClass::Integer || m_types[size_t(col)] == kBoolOid)
        return qint64(real(col));
    int len = 0;
    const char *p = rawText(col, &len);
    return integerValue(p, len);
}

double PgStatement::real(int col) const
{
    int len = 0;
    const char *p = rawText(col, &len);
    // A NULL reads as 0; otherwise a boolean gives 1 or 0, and any other column is parsed from its
    // text.
    if (!p)
        return 0;
    if (m_types[size_t(col)] == kBoolOid)
        return p[0] == 't' ? 1 : 0;
    return floatValue(p, len);
}

QByteArray PgStatement::blob(int col) const
{
    if (columnClass(col) == StorageClass::Null)
        return {};
    // A bytea column comes back unescaped as bytes; any other column gives its value's text form
    // as UTF-8.
    const QVariant v = cellValue(m_result, m_row, col, m_types[size_t(col)]);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}
