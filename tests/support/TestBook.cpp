#include "support/TestBook.h"

#include "app/AppEnv.h"
#include "data/Schema.h"

#include <QUuid>

TestBook::TestBook(const QString &fileName)
{
    qputenv("VESKCONT_APPDIR", m_dir.path().toUtf8());
    AppEnv::setAppDir(m_dir.path());
    AppEnv::setTempDir(m_dir.filePath(QStringLiteral("tmp")));
    path = m_dir.filePath(fileName);
    db.open(path, Db::Mode::ReadWriteCreate);
    CreateSchema(db);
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
