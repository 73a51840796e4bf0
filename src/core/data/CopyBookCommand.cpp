#include "data/CopyBookCommand.h"

#include "data/BookTables.h"
#include "data/CommandLineBook.h"
#include "data/Db.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/ServerSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = u"veskcont copy-book SOURCE TARGET [--password-stdin]"_s;

// One side of the copy: a file book or a server book.
struct Book {
    Db *file = nullptr;
    PgConnection *server = nullptr;
};

struct Column {
    QString name;
    QString type; // a file book's type: INTEGER, FLOAT, TEXT, DATE or BLOB
    bool notNull = false;
    bool key = false;
};

// Names come from the books' own catalogs; quoted, they are names only.
QString quoted(const QString &name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }

QVariant scalarOf(Book &book, const QString &sql, const QVariantList &values = {})
{
    return book.file ? book.file->scalar(sql, values) : book.server->scalar(sql, values);
}

QStringList userTables(Book &book)
{
    QStringList names;
    if (book.file) {
        Stmt st(*book.file,
            u"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s);
        while (st.step())
            names << st.text(0);
    } else {
        for (const QVariantList &row :
            book.server->query(u"SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"_s)
                .rows)
            names << row.value(0).toString();
    }
    return names;
}

// The nine tables first, then our own tables of the book (a server holds
// them under folded names).
QStringList tablesToCopy(const QStringList &present)
{
    QStringList tables = bookTableNames();
    for (const QString &t : present)
        if (t.startsWith(u"Vesk"_s, Qt::CaseInsensitive) && !tables.contains(t, Qt::CaseInsensitive))
            tables << t;
    return tables;
}

// The table's name as the book's catalog spells it. A file book finds a name
// in any case; on a server the folded name comes first (what the stores'
// unquoted names mean), then one in other letter case (made quoted), then
// the folded name for a table still to be made.
QString nameIn(Book &book, const QString &table)
{
    if (book.file)
        return table;
    const QString folded = serverName(table);
    const QVariant found = book.server->scalar(
        u"SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND lower(tablename) = ? "
        "ORDER BY tablename = ? DESC, tablename LIMIT 1"_s,
        {folded, folded});
    return found.isValid() ? found.toString() : folded;
}

// A declared type as one of a few fixed names, by SQLite's affinity rules:
// nothing read from a book is written into a statement as it is.
QString fileType(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(u"INT"_s) || t == u"BOOLEAN"_s)
        return u"INTEGER"_s;
    if (t.contains(u"DATE"_s))
        return u"DATE"_s;
    if (t.contains(u"CHAR"_s) || t.contains(u"CLOB"_s) || t.contains(u"TEXT"_s))
        return u"TEXT"_s;
    if (t.isEmpty() || t.contains(u"BLOB"_s) || t.contains(u"BOLB"_s) || t == u"BYTEA"_s)
        return u"BLOB"_s;
    if (t.contains(u"REAL"_s) || t.contains(u"FLOA"_s) || t.contains(u"DOUB"_s) || t == u"NUMERIC"_s)
        return u"FLOAT"_s;
    return u"TEXT"_s;
}

QList<Column> columnsOf(Book &book, const QString &table)
{
    QList<Column> cols;
    if (book.file) {
        Stmt st(*book.file, u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"_s);
        st.bind(1, table);
        while (st.step())
            cols.append({st.text(0), fileType(st.text(1)), st.int64(2) != 0, st.int64(3) != 0});
        return cols;
    }
    const PgRows rows = book.server->query(
        u"SELECT c.column_name, c.data_type, c.is_nullable = 'NO', EXISTS (SELECT 1 FROM "
        "information_schema.table_constraints tc JOIN information_schema.key_column_usage k "
        "ON k.constraint_name = tc.constraint_name AND k.table_schema = tc.table_schema "
        "AND k.table_name = tc.table_name WHERE tc.constraint_type = 'PRIMARY KEY' "
        "AND tc.table_schema = c.table_schema AND tc.table_name = c.table_name AND k.column_name = c.column_name) "
        "FROM information_schema.columns c WHERE c.table_schema = current_schema() AND c.table_name = ? "
        "ORDER BY c.ordinal_position"_s,
        {table});
    for (const QVariantList &r : rows.rows)
        cols.append({r.value(0).toString(), fileType(r.value(1).toString()), r.value(2).toBool(), r.value(3).toBool()});
    return cols;
}

// Makes one of our own tables in the target with the source's columns; on a
// server under folded names, which the stores' statements reach unquoted.
void createTable(Book &target, const QString &table, const QList<Column> &cols)
{
    const auto name = [&target](const QString &n) { return quoted(target.server ? serverName(n) : n); };
    QStringList keys;
    for (const Column &c : cols)
        if (c.key)
            keys << name(c.name);
    QStringList parts;
    for (const Column &c : cols) {
        QString part = name(c.name) + u' ' + c.type;
        if (c.key && keys.size() == 1)
            part += c.type == u"INTEGER"_s ? u" PRIMARY KEY AUTOINCREMENT"_s : u" PRIMARY KEY"_s;
        if (c.notNull)
            part += u" NOT NULL"_s;
        parts << part;
    }
    if (keys.size() > 1)
        parts << u"PRIMARY KEY (%1)"_s.arg(keys.join(u','));
    const QString sql = u"CREATE TABLE %1 (%2)"_s.arg(name(table), parts.join(u", "_s));
    if (target.file)
        target.file->exec(sql);
    else
        target.server->exec(serverDialect(sql));
}

qint64 countRows(Book &book, const QString &table)
{
    return scalarOf(book, u"SELECT count(*) FROM "_s + quoted(nameIn(book, table))).toLongLong();
}

// Every row of the columns, `batch` rows at a time from a server.
void forEachRow(
    Book &book, const QString &select, int width, int batch, const std::function<void(const QVariantList &)> &fn)
{
    if (book.file) {
        Stmt st(*book.file, select);
        QVariantList row;
        while (st.step()) {
            row.clear();
            for (int i = 0; i < width; ++i)
                row << st.value(i);
            fn(row);
        }
        return;
    }
    book.server->exec(u"DECLARE vesk_copy NO SCROLL CURSOR FOR "_s + select);
    for (;;) {
        const PgRows rows = book.server->query(u"FETCH %1 FROM vesk_copy"_s.arg(batch));
        for (const QVariantList &row : rows.rows)
            fn(row);
        if (rows.rows.isEmpty())
            break;
    }
    book.server->exec(u"CLOSE vesk_copy"_s);
}

void copyTable(Book &source, Book &target, const QString &table)
{
    const QString sourceTable = nameIn(source, table);
    const QList<Column> from = columnsOf(source, sourceTable);
    QList<Column> to = columnsOf(target, nameIn(target, table));
    if (to.isEmpty()) {
        createTable(target, table, from);
        to = columnsOf(target, nameIn(target, table));
    }
    const QString targetTable = quoted(nameIn(target, table));
    // Each side's columns as its catalog spells them.
    QStringList sourceNames;
    QStringList names;
    QStringList marks;
    for (const Column &c : from) {
        auto it = std::find_if(
            to.cbegin(), to.cend(), [&c](const Column &t) { return t.name.compare(c.name, Qt::CaseInsensitive) == 0; });
        if (it == to.cend())
            throw DbError(u"目标账本的表“%1”没有列“%2”，复制会丢失数据。"_s.arg(table, c.name), 0);
        sourceNames << quoted(c.name);
        names << quoted(it->name);
        marks << u"?"_s;
    }
    const QString select = u"SELECT %1 FROM %2"_s.arg(sourceNames.join(u','), quoted(sourceTable));
    const int width = int(names.size());
    // Rows with files are read and written a few at a time: memory holds
    // only those. Others go in batches well below the server's limit of
    // 65535 values to a statement.
    const bool files = std::any_of(from.cbegin(), from.cend(), [](const Column &c) { return c.type == u"BLOB"_s; });
    const int batch = files ? 8 : std::max(1, 20000 / std::max(width, 1));
    if (target.file) {
        Stmt st(
            *target.file, u"INSERT INTO %1 (%2) VALUES(%3)"_s.arg(targetTable, names.join(u','), marks.join(u',')));
        forEachRow(source, select, width, batch, [&st](const QVariantList &row) {
            st.reset();
            st.bindAll(row);
            st.exec();
        });
    } else {
        // Several rows to one INSERT: a round trip per row would be most of the time.
        const QString group = u'(' + marks.join(u',') + u')';
        QVariantList pending;
        int pendingRows = 0;
        auto flush = [&] {
            if (pendingRows == 0)
                return;
            target.server->exec(u"INSERT INTO %1 (%2) VALUES %3"_s.arg(
                                    targetTable, names.join(u','), QStringList(pendingRows, group).join(u',')),
                pending);
            pending.clear();
            pendingRows = 0;
        };
        forEachRow(source, select, width, batch, [&](const QVariantList &row) {
            pending += row;
            if (++pendingRows == batch)
                flush();
        });
        flush();
    }
}

// Identity columns continue after the copied IDs.
void resetIdentities(Book &target, const QString &name)
{
    PgConnection &conn = *target.server;
    const QString table = nameIn(target, name);
    const PgRows ids = conn.query(u"SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                  "current_schema() AND table_name = ? AND is_identity = 'YES'"_s,
        {table});
    for (const QVariantList &r : ids.rows) {
        const QString col = r.value(0).toString();
        conn.exec(
            u"SELECT setval(pg_get_serial_sequence(?, ?), greatest(coalesce(max(%1), 0), 0) + 1, false) FROM %2"_s.arg(
                quoted(col), quoted(table)),
            {quoted(table), col});
    }
}

void copyRows(Book &source, Book &target, const QStringList &tables)
{
    // Our tables made by the schema code hold seed rows; the source's replace them.
    for (const QString &t : bookTableNames())
        target.file ? target.file->exec(u"DELETE FROM "_s + quoted(t))
                    : target.server->exec(u"DELETE FROM "_s + quoted(nameIn(target, t)));
    for (const QString &t : tables) {
        try {
            copyTable(source, target, t);
        } catch (const DbError &e) {
            throw DbError(u"复制表“%1”时出错：%2"_s.arg(t, e.message()), e.code());
        }
        if (target.server)
            resetIdentities(target, t);
    }
    for (const QString &t : tables) {
        const qint64 from = countRows(source, t);
        const qint64 to = countRows(target, t);
        if (from != to)
            throw DbError(u"复制后表“%1”的行数不一致：源账本 %2 行，目标账本 %3 行。"_s.arg(t).arg(from).arg(to), 0);
    }
}

qint64 totalRows(Book &book, const QStringList &tables)
{
    qint64 n = 0;
    for (const QString &t : tables)
        n += countRows(book, t);
    return n;
}

struct Endpoint {
    QString address;
    QString label; // for messages: a server book's settings without the password
    bool server = false;
};

Endpoint endpointOf(const QString &address)
{
    const bool server = PgConnection::isServerAddress(address);
    return {address, server ? PgConnection::displayName(address) : QDir::toNativeSeparators(address), server};
}

// Copies into a new file made beside the target under a scratch name, renamed
// only when the copy is complete.
int copyToFile(Book &source, const QStringList &tables, const Endpoint &to, QTextStream &out, QTextStream &err)
{
    const QFileInfo fi(to.address);
    if (fi.exists() || fi.isSymLink()) {
        err << u"目标文件“%1”已经存在，复制只写入新的合同数据库文件。\n"_s.arg(to.label);
        return 1;
    }
    QTemporaryFile scratch(QDir(fi.absolutePath()).filePath(u".%1.XXXXXX.tmp"_s.arg(fi.fileName())));
    if (!scratch.open()) {
        err << u"无法创建合同数据库文件“%1”：%2\n"_s.arg(to.label, scratch.errorString());
        return 1;
    }
    scratch.close();
    const QString scratchPath = scratch.fileName();
    qint64 rows = 0;
    try {
        Db db;
        db.open(scratchPath, Db::Mode::ReadWrite);
        createSchema(db);
        Book target{&db, nullptr};
        Transaction tx(db);
        copyRows(source, target, tables);
        rows = totalRows(target, tables);
        tx.commit();
    } catch (const DbError &e) {
        QFile::remove(scratchPath + u"-journal"_s);
        err << u"没有复制合同数据库到“%1”：%2\n"_s.arg(to.label, e.message());
        return 1;
    }
    QFile::remove(scratchPath + u"-journal"_s);
    // rename() never replaces a file that appeared in the meantime.
    if (!scratch.rename(to.address)) {
        err << u"无法把复制好的合同数据库保存为“%1”：%2\n"_s.arg(to.label, scratch.errorString());
        return 1;
    }
    // Renamed, it is the book: no longer the scratch file to remove.
    scratch.setAutoRemove(false);
    out << u"已复制合同数据库到“%1”：%2 张表，共 %3 行。\n"_s.arg(to.label).arg(tables.size()).arg(rows);
    return 0;
}

int copyToServer(Book &source, const QStringList &tables, const Endpoint &to, QTextStream &out, QTextStream &err)
{
    try {
        PgConnection conn(to.address);
        PgTransaction tx(conn);
        Book target{nullptr, &conn};
        for (const QString &t : userTables(target)) {
            if (bookTableNames().contains(t, Qt::CaseInsensitive) || t.startsWith(u"Vesk"_s, Qt::CaseInsensitive)) {
                err << u"服务器账本“%1”已有合同数据库的表（%2），复制只写入空的数据库。\n"_s.arg(to.label, t);
                return 1;
            }
        }
        createServerSchema(conn);
        copyRows(source, target, tables);
        const qint64 rows = totalRows(target, tables);
        tx.commit();
        out << u"已复制合同数据库到“%1”：%2 张表，共 %3 行。\n"_s.arg(to.label).arg(tables.size()).arg(rows);
        return 0;
    } catch (const DbError &e) {
        err << u"没有复制合同数据库到“%1”：%2\n"_s.arg(to.label, e.message());
        return 1;
    }
}

} // namespace

int runCopyBook(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    QStringList books;
    bool passwordFromStdin = false;
    if (const int misuse = readTwoPathArguments(args, kUsage, &books, &passwordFromStdin, err))
        return misuse;
    const Endpoint from = endpointOf(books.at(0));
    const Endpoint to = endpointOf(books.at(1));

    Db file;
    std::optional<PgConnection> server;
    Book source;
    try {
        if (from.server) {
            server.emplace(from.address);
            source.server = &*server;
        } else {
            QString error;
            if (!openBookForCommand(file, from.address, passwordFromStdin, in, &error)) {
                err << error << u'\n';
                return 1;
            }
            source.file = &file;
        }
        // One snapshot of the source for the rows and their counts.
        std::optional<PgTransaction> snapshot;
        if (source.server)
            snapshot.emplace(*source.server, true);
        else
            file.exec(u"BEGIN"_s);
        const QStringList present = userTables(source);
        for (const QString &t : bookTableNames()) {
            if (!present.contains(t, Qt::CaseInsensitive)) {
                err << u"“%1”不是合同数据库：没有表“%2”。\n"_s.arg(from.label, t);
                return 1;
            }
        }
        const QStringList tables = tablesToCopy(present);
        return to.server ? copyToServer(source, tables, to, out, err) : copyToFile(source, tables, to, out, err);
    } catch (const DbError &e) {
        err << u"无法读取合同数据库“%1”：%2\n"_s.arg(from.label, e.message());
        return 1;
    }
}
