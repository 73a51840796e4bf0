#pragma once
// A fresh contract book made by createSchema in a temporary folder, with
// AppDir pointed at that folder so no test touches the real home.
// With VESK_TEST_DRIVER=server (the tests ctest runs a second time, labelled
// postgres) the book is a database of its own on the test server instead,
// and `path` its address: the same test then runs on the server driver.

#include "data/Db.h"

#include <QHash>
#include <QTemporaryDir>
#include <memory>

class TestServer;

class TestBook {
public:
    explicit TestBook(const QString &fileName = QStringLiteral("test.vsk"));
    ~TestBook();

    // Whether this run's books are server books (VESK_TEST_DRIVER=server).
    static bool onServer();

    Db db;
    QString path;
    QString dir() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Adds a contract with the given column values (ID made when missing);
    // returns its ID.
    QString addContract(const QVariantMap &columns);

    // Rewrites every text of the book as GBK bytes, as earlier versions of
    // the program stored them (an "older book").
    void convertTextsToGbk();

    // Makes the book refuse a change with `message`, in either kind of book:
    // a trigger `name` BEFORE `event` ("DELETE ON Contract", "UPDATE OF
    // DisplayWidth ON VIEWCFG") for each row where `when` holds (written with
    // old./new.; empty for every row). allowWrites drops it again.
    void refuseWrites(const QString &name, const QString &event, const QString &message, const QString &when = {});
    void allowWrites(const QString &name);
    // What a DbError says of such a refusal.
    static QString refusal(const QString &message);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestServer> m_server;
    QHash<QString, QString> m_triggerTables;
};

// For a test of what only a file book has (its bytes, its file, GBK texts):
// skipped in the server run.
#define VESK_FILE_BOOK_ONLY()                                                                                          \
    do {                                                                                                               \
        if (TestBook::onServer())                                                                                      \
            QSKIP("a file book's own behaviour");                                                                      \
    } while (false)

// Rewrites every text of the open book as GBK bytes (an "older book").
// Throws DbError.
void convertBookTextsToGbk(Db &db);
