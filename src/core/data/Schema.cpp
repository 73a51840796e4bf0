/*
 * Creates a book's tables, seed rows and link indexes, on a file database or a server. For a
 * server, createSchema hands over to createServerSchema. For a file it runs every table statement
 * and seed row inside one Transaction committed last, so a throw on the way leaves nothing
 * committed. createBookTable and createOwnBookTable add single tables later, and server books' SQL
 * passes through serverDialect.
 */
#include "data/Schema.h"

#include "data/BookTables.h"
#include "data/Db.h"
#include "data/ServerSchema.h"

using namespace Qt::StringLiterals;

void createLinkIndexes(Db &db)
{
    db.exec(u"CREATE INDEX IF NOT EXISTS idxTradeContID ON Trade(ContID)"_s);
    db.exec(u"CREATE INDEX IF NOT EXISTS idxAttachmentContID ON Attachment(ContID)"_s);
    db.exec(u"CREATE INDEX IF NOT EXISTS idxClassRecordCID ON ClassRecord(CID)"_s);
}

void createBookTable(Db &db, const QString &createSql)
{
    if (!db.isServer()) {
        db.exec(createSql);
        return;
    }
    db.exec(serverDialect(createSql));
    // Other users' lists follow the new table too; without the right to
    // add triggers they follow it once an owner opens the book.
    try {
        ensureChangeNotices(*db.server());
    } catch (const DbError &) {
    }
}

void createOwnBookTable(Db &db, const QString &name)
{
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
            // Reset before each row so the one prepared statement runs again with the next row's
            // values.
            st.reset();
            st.bindAll(row);
            st.exec();
        }
    }
    createLinkIndexes(db);
    tx.commit();
}
