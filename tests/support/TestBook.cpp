#include "support/TestBook.h"

#include "app/AppEnv.h"
#include "data/books/Schema.h"
#include "data/sqlite/SqliteConnection.h"
#include "support/TestServer.h"

#include <QStringEncoder>
#include <QUuid>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

TestBook::TestBook(const QString &fileName)
{
    qputenv("VESKCONT_APPDIR", m_dir.path().toUtf8());
    AppEnv::setAppDir(m_dir.path());
    AppEnv::setTempDir(m_dir.filePath(QStringLiteral("tmp")));
    if (onServer()) {
        if (!TestServer::available())
            qFatal("VESK_TEST_DRIVER=server needs VESK_PG_TEST: run the tests inside scripts/pg-cluster");
        m_server = std::make_unique<TestServer>();
        path = m_server->uri();
    } else {
        path = m_dir.filePath(fileName);
    }
    db.open(path, Db::Mode::ReadWriteCreate);
    createSchema(db);
    if (m_server) {
        // SQLite's functions the tests' own statements use.
        db.exec(u"CREATE FUNCTION hex(x text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                "$f$SELECT upper(encode(convert_to(x, 'UTF8'), 'hex'))$f$"_s);
        db.exec(u"CREATE FUNCTION printf(f text, i bigint) RETURNS text LANGUAGE sql IMMUTABLE AS "
                "$f$SELECT replace(f, '%05d', lpad(i::text, 5, '0'))$f$"_s);
        db.exec(u"CREATE FUNCTION test_concat(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                "$f$SELECT CASE WHEN a IS NULL THEN b WHEN b IS NULL THEN a ELSE a || ',' || b END$f$"_s);
        db.exec(u"CREATE AGGREGATE group_concat(text) (SFUNC = test_concat, STYPE = text)"_s);
        db.exec(u"CREATE FUNCTION test_concat(a text, b bigint) RETURNS text LANGUAGE sql IMMUTABLE AS "
                "$f$SELECT test_concat(a, b::text)$f$"_s);
        db.exec(u"CREATE AGGREGATE group_concat(bigint) (SFUNC = test_concat, STYPE = text)"_s);
    }
}

TestBook::~TestBook() { db.close(); }

void TestBook::refuseWrites(const QString &name, const QString &event, const QString &message, const QString &when)
{
    // Every text here is the test's own fixture.
    const QString literal = u'\'' + QString(message).replace(u'\'', u"''"_s) + u'\'';
    m_triggerTables.insert(name, event.section(u' ', -1));
    if (!onServer()) {
        db.exec(u"CREATE TRIGGER %1 BEFORE %2 %3 BEGIN SELECT RAISE(ABORT, %4); END"_s.arg(
            name, event, when.isEmpty() ? QString() : u"WHEN "_s + when, literal));
        return;
    }
    db.exec(u"CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS $f$BEGIN "
            "IF %2 THEN RAISE EXCEPTION '%', %3; END IF; "
            "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END$f$"_s.arg(
                name, when.isEmpty() ? u"true"_s : when, literal));
    db.exec(u"CREATE TRIGGER %1 BEFORE %2 FOR EACH ROW EXECUTE FUNCTION %1_refuse()"_s.arg(name, event));
}

void TestBook::allowWrites(const QString &name)
{
    if (!onServer()) {
        db.exec(u"DROP TRIGGER %1"_s.arg(name));
        return;
    }
    db.exec(u"DROP TRIGGER %1 ON %2"_s.arg(name, m_triggerTables.value(name)));
    db.exec(u"DROP FUNCTION %1_refuse()"_s.arg(name));
}

QString TestBook::refusal(const QString &message)
{
    return onServer() ? u"服务器账本的语句没有执行成功："_s + message : message;
}

bool TestBook::onServer() { return qEnvironmentVariable("VESK_TEST_DRIVER") == u"server"; }

QString TestBook::addContract(const QVariantMap &columns)
{
    QVariantMap cols = columns;
    if (!cols.contains(QStringLiteral("ID")))
        cols.insert(QStringLiteral("ID"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = cols.cbegin(); it != cols.cend(); ++it) {
        names << it.key(); // column names come from the test's own fixture
        marks << QStringLiteral("?");
        values << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO Contract(%1) VALUES(%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    return cols.value(QStringLiteral("ID")).toString();
}

namespace {
void toGbk(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                           sqlite3_value_bytes(argv[0]));
    QStringEncoder gbk("GB18030");
    const QByteArray bytes = gbk.encode(text);
    sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}
} // namespace

void TestBook::convertTextsToGbk() { convertBookTextsToGbk(db); }

void convertBookTextsToGbk(Db &db)
{
    sqlite3_create_function_v2(dynamic_cast<SqliteConnection &>(db.connection()).handle(), "to_gbk", 1, SQLITE_UTF8, nullptr, toGbk, nullptr, nullptr, nullptr);
    QStringList tables;
    {
        Stmt st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (st.step())
            tables << st.text(0);
    }
    Transaction tx(db);
    for (const QString &table : std::as_const(tables)) {
        QStringList columns;
        {
            Stmt st(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            st.bind(1, table);
            while (st.step())
                columns << st.text(0);
        }
        // names come from the book's own catalogue, which this fixture made
        for (const QString &c : std::as_const(columns))
            db.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = to_gbk(\"%2\")").arg(table, c));
    }
    tx.commit();
}
