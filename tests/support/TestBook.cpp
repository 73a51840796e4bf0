#include "support/TestBook.h"

#include "app/AppEnv.h"
#include "data/Schema.h"

#include <QStringEncoder>
#include <QUuid>
#include <sqlite3.h>

TestBook::TestBook(const QString &fileName)
{
    qputenv("VESKCONT_APPDIR", m_dir.path().toUtf8());
    AppEnv::setAppDir(m_dir.path());
    AppEnv::setTempDir(m_dir.filePath(QStringLiteral("tmp")));
    path = m_dir.filePath(fileName);
    db.open(path, Db::Mode::ReadWriteCreate);
    createSchema(db);
}

TestBook::~TestBook() { db.close(); }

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
    sqlite3_create_function_v2(db.handle(), "to_gbk", 1, SQLITE_UTF8, nullptr, toGbk, nullptr, nullptr, nullptr);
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
