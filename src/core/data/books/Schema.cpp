#include "data/books/Schema.h"

#include "data/BookTables.h"
#include "data/Db.h"
#include "data/server/ServerSchema.h"

using namespace Qt::StringLiterals;

void createLinkIndexes(Db &db)
{
    db.exec(u"CREATE INDEX IF NOT EXISTS idxTradeContID ON Trade(ContID)"_s);
    db.exec(u"CREATE INDEX IF NOT EXISTS idxAttachmentContID ON Attachment(ContID)"_s);
    db.exec(u"CREATE INDEX IF NOT EXISTS idxClassRecordCID ON ClassRecord(CID)"_s);
}

void createBookTable(Db &db, const QString &createSql)
{
    db.exec(db.connection().tableDialect(createSql));
    // Other users' lists follow the new table too; without the right to
    // add triggers they follow it once an owner opens the book.
    if (PgConnection *server = db.server()) {
        try {
            ensureChangeNotices(*server);
        } catch (const DbError &) {
        }
    }
}

void createOwnBookTable(Db &db, const QString &name, const QString &what)
{
    // On a server only the book's owner may create tables; opening the book
    // gives it every table of ours.
    if (db.server())
        throw DbError(u"服务器账本中还没有%1的表，您的数据库用户不能建立它。"
                      "请账本的所有者用青杉合同管理打开一次这个账本，然后再试。"_s.arg(what),
                      0);
    const OwnBookTable *table = ownBookTable(name);
    if (!table)
        throw DbError(u"没有名为“%1”的表的定义。"_s.arg(name), 0);
    createBookTable(db, table->createSql);
    for (const QString &sql : table->indexSql)
        db.exec(sql);
}

void createSchema(Db &db)
{
    if (db.server()) {
        createServerSchema(*db.server());
        return;
    }
    Transaction tx(db);
    for (const QString &sql : bookTableStatements())
        db.exec(sql);
    for (const SeedInsert &seed : bookSeedInserts()) {
        Stmt st(db, seed.sql);
        for (const QVariantList &row : seed.rows) {
            st.reset();
            st.bindAll(row);
            st.exec();
        }
    }
    createLinkIndexes(db);
    tx.commit();
}
