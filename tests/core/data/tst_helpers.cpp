/*
 * Checks the small helpers: when execStatement refuses a statement, and how it binds values; the
 * form of newRecordId; the base-name, folder and dot-removal string helpers; and where
 * documentsDir looks. documentsDirFollowsXdg points HOME and XDG_CONFIG_HOME at a temporary folder
 * for the process and puts them back at its end.
 */
#include "data/DataHelpers.h"
#include "data/Db.h"
#include "support/TestBook.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void execStatementBlankRunsNothing_data();
    void execStatementBlankRunsNothing();
    void execStatementReportsFailure();
    void execStatementBindsQuotes();
    void newRecordIdForm();
    void fileBaseNameCases_data();
    void fileBaseNameCases();
    void dirExistsCases();
    void documentsDirFollowsXdg();
    void removeDotsCases();
};

void TestHelpers::execStatementBlankRunsNothing_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << u"   "_s;
    // Tabs, line ends and a control character count as blank too.
    QTest::newRow("control characters") << u"\t\r\n \x01"_s;
}

void TestHelpers::execStatementBlankRunsNothing()
{
    QFETCH(QString, sql);
    TestBook book;
    // A blank statement gives false on an open book and on a closed Db alike.
    QVERIFY(!execStatement(book.db, sql));
    Db closed;
    QVERIFY(!execStatement(closed, sql));
}

void TestHelpers::execStatementReportsFailure()
{
    TestBook book;
    const QString id = book.addContract({{u"ContName"_s, u"甲"_s}});
    // The ID already exists, so this insert fails on the primary key.
    QVERIFY(!execStatement(book.db, u"INSERT INTO Contract(ID, ContName) VALUES(?, ?)"_s, {id, u"乙"_s}));
    QVERIFY(!execStatement(book.db, u"UPDATE NoSuchTable SET x=1"_s));
    Db closed;
    QVERIFY(!execStatement(closed, u"SELECT 1"_s));
    // Still one contract, so the failed insert left nothing behind.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 1);
}

void TestHelpers::execStatementBindsQuotes()
{
    TestBook book;
    // Quotes and statement text that would break the SQL if pasted into it.
    const QString name = u"O'Brien's \"合同\"; DROP TABLE Contract; --"_s;
    QVERIFY(execStatement(book.db, u"INSERT INTO Contract(ID, ContName) VALUES(?, ?)"_s, {u"x"_s, name}));
    // The name reads back unchanged, and the Contract table still exists for this query, so the
    // values were bound rather than spliced in.
    QCOMPARE(book.db.scalar(u"SELECT ContName FROM Contract WHERE ID='x'"_s).toString(), name);
}

void TestHelpers::newRecordIdForm()
{
    const QString a = newRecordId();
    const QString b = newRecordId();
    QVERIFY(a != b);
    // Upper-case hexadecimal in 8-4-4-4-12 groups, with no braces.
    const QRegularExpression form(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    QVERIFY2(form.match(b).hasMatch(), qPrintable(b));
}

void TestHelpers::fileBaseNameCases_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    // The base name stops at the first dot, not the last.
    QTest::newRow("two dots") << u"合同.备份.vsk"_s << u"合同"_s;
    QTest::newRow("no dot") << u"README"_s << u"README"_s;
    // A name that starts with a dot has an empty base.
    QTest::newRow("leading dot") << u".hidden"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestHelpers::fileBaseNameCases()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(fileBaseName(name), base);
}

void TestHelpers::dirExistsCases()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"a.txt"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(dirExists(dir.path()));
    // An existing plain file does not count as a folder.
    QVERIFY(!dirExists(file));
    QVERIFY(!dirExists(dir.filePath(u"missing"_s)));
    QVERIFY(!dirExists(QString()));
}

void TestHelpers::documentsDirFollowsXdg()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u".config"_s).toUtf8());
    // The config folder must exist before user-dirs.dirs is written into it below.
    QDir().mkpath(home.filePath(u".config"_s));

    // The default folder is made when missing.
    QCOMPARE(documentsDir(), home.filePath(u"Documents"_s));
    QVERIFY(QFileInfo(home.filePath(u"Documents"_s)).isDir());

    // The XDG user-dirs entry wins, quotes and all.
    QFile dirs(home.filePath(u".config/user-dirs.dirs"_s));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // $HOME inside the quoted value stands for the HOME set above.
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    dirs.close();
    QCOMPARE(documentsDir(), home.filePath(u"文档"_s));
    // The result has no trailing separator.
    QVERIFY(!documentsDir().endsWith(u'/'));

    // An XDG_CONFIG_HOME that was unset before is unset again rather than set to empty.
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

void TestHelpers::removeDotsCases()
{
    // Every dot is removed, wherever it stands.
    QCOMPARE(removeDots(u"a.b..c."_s), u"abc"_s);
    QCOMPARE(removeDots(u"合同"_s), u"合同"_s);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
