#include "data/books/CopyBookCommand.h"

#include "data/BookTables.h"
#include "data/books/CommandLineBook.h"
#include "data/Db.h"
#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"
#include "data/server/ServerAddress.h"
#include "data/books/Schema.h"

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

// A file is copied a piece of this size at a time.
constexpr qint64 kPiece = 1 << 20;

struct Column {
    QString name;
    QString type; // a file book's type: INTEGER, FLOAT, TEXT, DATE or BLOB
    bool notNull = false;
    bool key = false;
};

// Names come from the books' own catalogs; quoted, they are names only.
QString quoted(const QString &name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }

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

// The table's name as the book's catalog spells it, found in any case; the
// name itself for a table still to be made.
QString nameIn(Db &book, const QString &table)
{
    const QString found = book.connection().tableName(table);
    return found.isEmpty() ? table : found;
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

QList<Column> columnsOf(Db &book, const QString &table)
{
    QList<Column> cols;
    for (const DbColumn &c : book.connection().columns(table))
        cols.append({c.name, fileType(c.type), c.notNull, c.key});
    return cols;
}

// Makes one of our own tables in the target with the source's columns,
// under the names the stores' unquoted statements reach.
void createTable(Db &target, const QString &table, const QList<Column> &cols)
{
    const DbConnection &conn = target.connection();
    const auto name = [&conn](const QString &n) { return quoted(conn.storedName(n)); };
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
    target.exec(conn.tableDialect(u"CREATE TABLE %1 (%2)"_s.arg(name(table), parts.join(u", "_s))));
}

qint64 countRows(Db &book, const QString &table)
{
    return book.scalar(u"SELECT count(*) FROM "_s + quoted(nameIn(book, table))).toLongLong();
}

QVariantList rowOf(const DbStatement &st)
{
    QVariantList row;
    const int width = st.columnCount();
    row.reserve(width);
    for (int i = 0; i < width; ++i)
        row << st.value(i);
    return row;
}

// Inserts rows of `names` into `table`, as many to one statement as the
// target takes best.
class RowInserter {
public:
    RowInserter(Db &target, const QString &table, const QStringList &names, int most)
        : m_target(target), m_table(table), m_names(names.join(u',')),
          m_group(u'(' + QStringList(names.size(), u"?"_s).join(u',') + u')'),
          m_batch(std::min(most, target.connection().rowsPerInsert(int(names.size()))))
    {
    }
    void add(const QVariantList &row)
    {
        m_pending += row;
        if (++m_rows == m_batch)
            flush();
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        if (!m_full || m_rows != m_batch)
            m_full.emplace(m_target, u"INSERT INTO %1 (%2) VALUES %3"_s.arg(m_table, m_names,
                                                                             QStringList(m_rows, m_group).join(u',')));
        m_full->reset();
        m_full->bindAll(m_pending);
        m_full->exec();
        if (m_rows != m_batch)
            m_full.reset();
        m_pending.clear();
        m_rows = 0;
    }

private:
    Db &m_target;
    QString m_table;
    QString m_names;
    QString m_group;
    int m_batch;
    QVariantList m_pending;
    int m_rows = 0;
    std::optional<Stmt> m_full;
};

// The file column of a row streamed from one book into the other a piece
// at a time: several large files never sit in memory at once.
struct StreamedFile {
    int column = -1;   // in the source's columns
    int keyColumn = -1; // the integer key that finds the row
};

StreamedFile streamedFile(const QList<Column> &cols)
{
    StreamedFile f;
    int keys = 0;
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).key) {
            ++keys;
            if (cols.at(i).type == u"INTEGER"_s)
                f.keyColumn = i;
        }
        if (f.column < 0 && cols.at(i).type == u"BLOB"_s && !cols.at(i).key)
            f.column = i;
    }
    if (keys != 1 || f.keyColumn < 0)
        f.column = -1;
    return f;
}

void copyTable(Db &source, Db &target, const QString &table)
{
    const QString sourceTable = nameIn(source, table);
    const QList<Column> from = columnsOf(source, sourceTable);
    QList<Column> to = columnsOf(target, nameIn(target, table));
    if (to.isEmpty()) {
        createTable(target, table, from);
        to = columnsOf(target, nameIn(target, table));
    }
    const QString targetTable = nameIn(target, table);
    const StreamedFile file = streamedFile(from);
    // Each side's columns as its catalog spells them; a streamed file last.
    QStringList sourceNames;
    QStringList names;
    QString fileName;
    QString keyName;
    int keyAt = -1;
    for (int i = 0; i < from.size(); ++i) {
        const Column &c = from.at(i);
        auto it = std::find_if(
            to.cbegin(), to.cend(), [&c](const Column &t) { return t.name.compare(c.name, Qt::CaseInsensitive) == 0; });
        if (it == to.cend())
            throw DbError(u"目标账本的表“%1”没有列“%2”，复制会丢失数据。"_s.arg(table, c.name), 0);
        if (i == file.column) {
            fileName = it->name;
            continue;
        }
        if (i == file.keyColumn) {
            keyAt = int(sourceNames.size());
            keyName = c.name;
        }
        sourceNames << quoted(c.name);
        names << it->name;
    }
    QStringList quotedNames;
    for (const QString &n : std::as_const(names))
        quotedNames << quoted(n);
    const QString select = u"SELECT %1 FROM %2"_s.arg(sourceNames.join(u','), quoted(sourceTable));
    // Rows with files read whole (a table without one integer key) go a
    // few at a time: memory holds only those. Others go in batches well
    // below the server's limit of 65535 values to a statement.
    bool files = false;
    for (int i = 0; i < from.size(); ++i)
        files = files || (i != file.column && from.at(i).type == u"BLOB"_s);
    const int batch = files ? 8 : std::max(1, 20000 / std::max(int(names.size()), 1));
    RowInserter rows(target, quoted(targetTable),
                     quotedNames + (fileName.isEmpty() ? QStringList() : QStringList{quoted(fileName)}), batch);
    if (fileName.isEmpty()) {
        source.connection().forEachRow(select, batch, [&rows](const DbStatement &st) { rows.add(rowOf(st)); });
        rows.flush();
        return;
    }
    const QString fileSourceName = from.at(file.column).name;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    source.connection().forEachRow(select, batch, [&](const DbStatement &st) {
        QVariantList row = rowOf(st);
        const qint64 key = row.at(keyAt).toLongLong();
        const std::unique_ptr<DbBlobReader> reader = source.openBlob(sourceTable, keyName, fileSourceName, key);
        if (!reader || reader->storedAs() != StorageClass::Blob) {
            // Not a file (NULL, or a text or number an older writer left): the value as it is.
            row << (reader && reader->storedAs() != StorageClass::Null
                        ? source.scalar(u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(quoted(fileSourceName),
                                                                                   quoted(sourceTable), quoted(keyName)),
                                        {key})
                        : QVariant());
            rows.add(row);
            rows.flush();
            return;
        }
        const qint64 size = reader->size();
        const std::unique_ptr<DbBlobWriter> writer
            = target.insertBlobRow({targetTable, keyName, names, row, fileName, size});
        for (qint64 offset = 0; offset < size;) {
            const qint64 n = reader->read(offset, buffer.data(), kPiece);
            if (n <= 0)
                throw DbError(u"表“%1”中的文件在复制时变短了。"_s.arg(table), 0);
            writer->write(buffer.constData(), n);
            offset += n;
        }
        writer->finish();
    });
}

void copyRows(Db &source, Db &target, const QStringList &tables)
{
    // Our tables made by the schema code hold seed rows; the source's replace them.
    for (const QString &t : bookTableNames())
        target.exec(u"DELETE FROM "_s + quoted(nameIn(target, t)));
    for (const QString &t : tables) {
        try {
            copyTable(source, target, t);
        } catch (const DbError &e) {
            throw DbError(u"复制表“%1”时出错：%2"_s.arg(t, e.message()), e.code());
        }
        target.connection().continueKeysAfter(nameIn(target, t));
    }
    for (const QString &t : tables) {
        const qint64 from = countRows(source, t);
        const qint64 to = countRows(target, t);
        if (from != to)
            throw DbError(u"复制后表“%1”的行数不一致：源账本 %2 行，目标账本 %3 行。"_s.arg(t).arg(from).arg(to), 0);
    }
}

qint64 totalRows(Db &book, const QStringList &tables)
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
    const bool server = ServerAddress::isServerAddress(address);
    return {address, server ? ServerAddress::displayName(address) : QDir::toNativeSeparators(address), server};
}

// Copies into a new file made beside the target under a scratch name, renamed
// only when the copy is complete.
// A whole book's table goes in one statement, which may take longer than a
// desk's statement limit; copy-book runs without a window to keep free.
void allowLongStatements(Db &server) { server.exec(u"SET statement_timeout = 0"_s); }

int copyToFile(Db &source, const QStringList &tables, const Endpoint &to, QTextStream &out, QTextStream &err)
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
        Transaction tx(db);
        copyRows(source, db, tables);
        rows = totalRows(db, tables);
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

int copyToServer(Db &source, const QStringList &tables, const Endpoint &to, QTextStream &out, QTextStream &err)
{
    try {
        Db target;
        target.open(to.address);
        allowLongStatements(target);
        Transaction tx(target);
        for (const QString &t : target.connection().tableNames()) {
            if (bookTableNames().contains(t, Qt::CaseInsensitive) || t.startsWith(u"Vesk"_s, Qt::CaseInsensitive)) {
                err << u"服务器账本“%1”已有合同数据库的表（%2），复制只写入空的数据库。\n"_s.arg(to.label, t);
                return 1;
            }
        }
        createSchema(target);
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

void cancelNamedCopy(Db &admin, const QString &applicationName)
{
    admin.exec(u"SELECT pg_cancel_backend(pid) FROM pg_catalog.pg_stat_activity "
               "WHERE application_name = ? AND pid <> pg_backend_pid()"_s,
               {applicationName});
}

int runCopyBook(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    QStringList books;
    bool passwordFromStdin = false;
    if (const int misuse = readTwoPathArguments(args, kUsage, &books, &passwordFromStdin, err))
        return misuse;
    const Endpoint from = endpointOf(books.at(0));
    const Endpoint to = endpointOf(books.at(1));

    Db source;
    try {
        if (from.server) {
            source.open(from.address, Db::Mode::ReadOnly);
            allowLongStatements(source);
        } else {
            QString error;
            if (!openBookForCommand(source, from.address, passwordFromStdin, in, &error)) {
                err << error << u'\n';
                return 1;
            }
        }
        // One snapshot of the source for the rows and their counts.
        Transaction snapshot(source, DbConnection::TransactionKind::ReadSnapshot);
        const QStringList present = source.connection().tableNames();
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
