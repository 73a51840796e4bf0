#include "data/server/ServerSchema.h"

#include "data/BookTables.h"
#include "data/server/PgConnection.h"
#include "data/server/PgTransaction.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// SQLite functions our statements call, as the server's SQL functions. Texts
// are stored as UTF-8 on a server, so book_text returns its argument. The
// date functions answer NULL for what they cannot read, as SQLite's do.
// They live in a schema of our own that only our connections search, so
// another tool on the database keeps the server's own date(), max(), round().
struct ServerFunction {
    QString kind;      // FUNCTION or AGGREGATE
    QString signature; // name(arguments): the same for CREATE and DROP
    QString body;
};

const ServerFunction kFunctions[] = {
    {u"FUNCTION"_s, u"book_text(x text)"_s,
        u"RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$SELECT x$f$"_s},
    {u"FUNCTION"_s, u"book_text(x anyelement)"_s,
        u"RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$SELECT x$f$"_s},
    // LIKE '%t%' in SQLite folds ASCII letters only; lower() under "C" does
    // the same. "%" and "_" in t are wildcards there, and nothing escapes.
    {u"FUNCTION"_s, u"book_contains(x text, t text)"_s,
        u"RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
        "$f$SELECT lower(x COLLATE \"C\") LIKE ('%' || lower(t COLLATE \"C\") || '%') ESCAPE ''$f$"_s},
    {u"FUNCTION"_s, u"book_contains(x anyelement, t text)"_s,
        u"RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
        "$f$SELECT lower(x::text COLLATE \"C\") LIKE ('%' || lower(t COLLATE \"C\") || '%') ESCAPE ''$f$"_s},
    {u"FUNCTION"_s, u"ifnull(a anycompatible, b anycompatible)"_s,
        u"RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$SELECT coalesce(a, b)$f$"_s},
    // SQLite's max() and min() with two arguments pick one of them.
    {u"FUNCTION"_s, u"max(a anycompatible, b anycompatible)"_s,
        u"RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
        "$f$SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE greatest(a, b) END$f$"_s},
    {u"FUNCTION"_s, u"min(a anycompatible, b anycompatible)"_s,
        u"RETURNS anycompatible LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
        "$f$SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE least(a, b) END$f$"_s},
    {u"AGGREGATE"_s, u"total(double precision)"_s,
        u"(SFUNC = float8pl, STYPE = double precision, INITCOND = '0')"_s},
    {u"FUNCTION"_s, u"round(x double precision, digits integer)"_s,
        u"RETURNS double precision LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
        "$f$SELECT pg_catalog.round(x::numeric, digits)::double precision$f$"_s},
    // 'now' reads the clock: these are stable, not immutable.
    {u"FUNCTION"_s, u"date(x text)"_s,
        u"RETURNS text LANGUAGE plpgsql STABLE STRICT AS "
        "$f$BEGIN RETURN to_char(x::timestamp, 'YYYY-MM-DD'); EXCEPTION WHEN others THEN RETURN NULL; END$f$"_s},
    {u"FUNCTION"_s, u"date(x text, modifier text)"_s,
        u"RETURNS text LANGUAGE plpgsql STABLE STRICT AS "
        "$f$BEGIN RETURN to_char(x::timestamp + modifier::interval, 'YYYY-MM-DD'); "
        "EXCEPTION WHEN others THEN RETURN NULL; END$f$"_s},
    {u"FUNCTION"_s, u"datetime(x text)"_s,
        u"RETURNS text LANGUAGE plpgsql STABLE STRICT AS "
        "$f$BEGIN RETURN to_char(x::timestamp, 'YYYY-MM-DD HH24:MI:SS'); "
        "EXCEPTION WHEN others THEN RETURN NULL; END$f$"_s},
    {u"FUNCTION"_s, u"julianday(x text)"_s,
        u"RETURNS double precision LANGUAGE plpgsql STABLE STRICT AS "
        "$f$BEGIN RETURN extract(epoch FROM x::timestamp)::double precision / 86400 + 2440587.5; "
        "EXCEPTION WHEN others THEN RETURN NULL; END$f$"_s},
    // SQLite's storage class names, for the checks that read them.
    {u"FUNCTION"_s, u"typeof(x anyelement)"_s,
        u"RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
        "$f$SELECT CASE WHEN x IS NULL THEN 'null' "
        "WHEN pg_typeof(x) IN ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype, 'boolean'::regtype) "
        "THEN 'integer' "
        "WHEN pg_typeof(x) IN ('real'::regtype, 'double precision'::regtype, 'numeric'::regtype) THEN 'real' "
        "WHEN pg_typeof(x) = 'bytea'::regtype THEN 'blob' ELSE 'text' END$f$"_s},
};

// Written on the schema when its functions are made: a book whose schema
// says otherwise gets them anew from its owner. Raise it with any change
// to the functions above.
const QString kFunctionsVersion = u"veskcont functions 1"_s;

// Whether the owner should make the functions: missing or of another
// version, or left in public by an earlier version of the program.
const QString kFunctionsOutdated
    = u"SELECT obj_description(to_regnamespace('%1')::oid, 'pg_namespace') IS DISTINCT FROM ? "
      "OR EXISTS (SELECT 1 FROM pg_catalog.pg_proc WHERE pronamespace = to_regnamespace('public') "
      "AND proname IN ('book_text', 'book_contains', 'ifnull', 'max', 'min', 'total', 'round', 'date', "
      "'datetime', 'julianday', 'typeof'))"_s.arg(QLatin1String(kFunctionSchema));

// Written as the stores write names: unquoted, folded by the server.
const QString kIndexes[] = {
    u"CREATE INDEX IF NOT EXISTS idxTradeContID ON Trade (ContID)"_s,
    u"CREATE INDEX IF NOT EXISTS idxAttachmentContID ON Attachment (ContID)"_s,
    u"CREATE INDEX IF NOT EXISTS idxClassRecordCID ON ClassRecord (CID)"_s,
};

// One statement-level trigger per table: a statement touching a thousand
// rows sends one notice, and the server folds repeats within a transaction.
const QString kNoticeFunction =
    u"CREATE OR REPLACE FUNCTION vesk_book_changed() RETURNS trigger LANGUAGE plpgsql AS "
    "$f$BEGIN PERFORM pg_notify('%1', TG_TABLE_NAME); RETURN NULL; END$f$"_s.arg(QLatin1String(kBookChangesChannel));

// The tables of the current schema that should announce their changes and do not yet.
const QString kUnannounced =
    u"SELECT c.relname FROM pg_catalog.pg_class c "
    "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p') "
    "AND (lower(c.relname) IN ('contract', 'trade', 'attachment', 'classrecord', 'classview', 'dict', 'viewcfg') "
    "OR lower(c.relname) LIKE 'vesk%') "
    "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger t WHERE t.tgrelid = c.oid "
    "AND t.tgname = 'vesk_book_changed')"_s;

// Names come from the catalog and are quoted by the server's format().
const QString kAddTriggers = u"DO $d$DECLARE t text; BEGIN FOR t IN "_s + kUnannounced
    + u" LOOP EXECUTE format('CREATE TRIGGER vesk_book_changed AFTER INSERT OR UPDATE OR DELETE ON %I "
      "FOR EACH STATEMENT EXECUTE FUNCTION vesk_book_changed()', t); END LOOP; END$d$"_s;

struct TypeRule {
    QRegularExpression pattern;
    QString replacement;
};

const QList<TypeRule> &typeRules()
{
    static const auto opts = QRegularExpression::CaseInsensitiveOption;
    // The NULL after an identity key would contradict its NOT NULL.
    static const QList<TypeRule> rules = {
        {QRegularExpression(u"\\bINTEGER\\s+PRIMARY\\s+KEY\\s+AUTOINCREMENT(\\s+NULL\\b)?"_s, opts),
            u"integer generated by default as identity primary key"_s},
        {QRegularExpression(u"\\bN?VARCHAR\\s*\\(\\s*\\d+\\s*\\)"_s, opts), u"text"_s},
        {QRegularExpression(u"\\b(FLOAT|REAL|DOUBLE)\\b"_s, opts), u"double precision"_s},
        {QRegularExpression(u"\\b(DATE|DATETIME)\\b"_s, opts), u"text"_s},
        {QRegularExpression(u"\\b(BLOB|BOLB)\\b"_s, opts), u"bytea"_s},
        {QRegularExpression(u"\\bBOOLEAN\\b"_s, opts), u"integer"_s},
    };
    return rules;
}

QString translateTypes(QString bare)
{
    for (const TypeRule &rule : typeRules())
        bare.replace(rule.pattern, rule.replacement);
    return bare;
}

} // namespace

QString serverName(const QString &name)
{
    // The server folds only ASCII letters of an unquoted UTF-8 name.
    QString out = name;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

QString serverDialect(const QString &createSql)
{
    QString out;
    QString bare;
    const qsizetype n = createSql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = createSql.at(i);
        if (c != u'[' && c != u'"' && c != u'\'') {
            bare += c;
            continue;
        }
        out += translateTypes(bare);
        bare.clear();
        const QChar close = c == u'[' ? u']' : c;
        const qsizetype end = createSql.indexOf(close, i + 1);
        const qsizetype stop = end < 0 ? n : end;
        const QStringView inner = QStringView(createSql).mid(i + 1, stop - i - 1);
        if (c == u'[')
            out += u'"' + serverName(inner.toString()).replace(u'"', u"\"\""_s) + u'"';
        else
            out += c + inner.toString() + close;
        i = stop;
    }
    return out + translateTypes(bare);
}

void createServerFunctions(PgConnection &conn)
{
    const QString schema = QLatin1String(kFunctionSchema);
    PgTransaction tx(conn);
    conn.execAsWritten(u"CREATE SCHEMA IF NOT EXISTS "_s + schema);
    // Every role that may read the book may call them.
    conn.execAsWritten(u"GRANT USAGE ON SCHEMA %1 TO PUBLIC"_s.arg(schema));
    for (const ServerFunction &f : kFunctions)
        conn.execAsWritten(u"CREATE OR REPLACE %1 %2.%3 %4"_s.arg(f.kind, schema, f.signature, f.body));
    conn.execAsWritten(u"COMMENT ON SCHEMA %1 IS '%2'"_s.arg(schema, kFunctionsVersion));
    // An earlier version made them in public, where every tool finds them.
    // Only ours go: each by its own signature, and one something else
    // depends on stays.
    for (const ServerFunction &f : kFunctions) {
        try {
            PgTransaction drop(conn);
            conn.execAsWritten(u"DROP %1 IF EXISTS public.%2"_s.arg(f.kind, f.signature));
            drop.commit();
        } catch (const DbError &) {
        }
    }
    tx.commit();
}

void createServerSchema(PgConnection &conn)
{
    PgTransaction tx(conn);
    for (const QString &sql : bookTableStatements())
        conn.execAsWritten(serverDialect(sql));
    for (const QString &sql : kIndexes)
        conn.execAsWritten(sql);
    createOwnTables(conn);
    // Documents are read a piece at a time; uncompressed, a piece is read without the rest.
    conn.execAsWritten(u"ALTER TABLE attachment ALTER COLUMN attattach SET STORAGE EXTERNAL"_s);
    createServerFunctions(conn);
    conn.execAsWritten(kNoticeFunction);
    conn.execAsWritten(kAddTriggers);
    for (const SeedInsert &seed : bookSeedInserts())
        for (const QVariantList &row : seed.rows)
            conn.exec(seed.sql, row);
    tx.commit();
}

bool createOwnTables(PgConnection &conn)
{
    bool made = false;
    for (const OwnBookTable &t : ownBookTables()) {
        if (conn.tableExists(t.name))
            continue;
        conn.execAsWritten(serverDialect(t.createSql));
        for (const QString &sql : t.indexSql)
            conn.execAsWritten(sql);
        made = true;
    }
    return made;
}

bool ownsServerBook(PgConnection &conn)
{
    return conn
        .scalar(u"SELECT pg_has_role(tableowner, 'USAGE') FROM pg_catalog.pg_tables "
                "WHERE schemaname = current_schema() AND tablename = 'contract'"_s)
        .toBool();
}

void prepareServerBook(PgConnection &conn)
{
    if (!ownsServerBook(conn))
        return;
    PgTransaction tx(conn);
    // Another user's long transaction must not hold the opening; two owners
    // opening at once prepare one after the other.
    conn.exec(u"SET LOCAL lock_timeout = '5s'"_s);
    conn.exec(u"SELECT pg_advisory_xact_lock(hashtext('veskcont prepare book'))"_s);
    const bool madeTables = createOwnTables(conn);
    if (conn.scalar(kFunctionsOutdated, {kFunctionsVersion}).toBool())
        createServerFunctions(conn);
    if (madeTables)
        ensureChangeNotices(conn);
    tx.commit();
}

void ensureChangeNotices(PgConnection &conn)
{
    if (conn.query(kUnannounced).rows.isEmpty())
        return;
    PgTransaction tx(conn);
    conn.execAsWritten(kNoticeFunction);
    conn.execAsWritten(kAddTriggers);
    tx.commit();
}
