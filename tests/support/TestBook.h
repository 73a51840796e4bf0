#pragma once
// A fresh contract book made by createSchema in a temporary folder, with
// AppDir pointed at that folder so no test touches the real home.

#include "data/Db.h"

#include <QTemporaryDir>

class TestBook {
public:
    explicit TestBook(const QString &fileName = QStringLiteral("test.vsk"));
    ~TestBook();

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

private:
    QTemporaryDir m_dir;
};

// Rewrites every text of the open book as GBK bytes (an "older book").
// Throws DbError.
void convertBookTextsToGbk(Db &db);
