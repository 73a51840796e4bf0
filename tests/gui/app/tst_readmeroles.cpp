// A server book set up for an office exactly as the README says: its owner,
// a writer and a reader made with the README's own statements (read from
// README.md, so the two cannot drift apart), each logging in with a
// password. The writer uses plans, attachments, the import and 备份数据库;
// the reader is refused writes; only the owner creates tables.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "attachments/AttachmentStore.h"
#include "backup/BackupCommands.h"
#include "data/books/BookFiles.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/server/ServerPasswords.h"
#include "data/books/Schema.h"
#include "records/ContractImport.h"
#include "records/PayPlan.h"
#include "support/ScriptedPrompts.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The README's indented SQL blocks: the administrator's (CREATE ROLE …) and
// the owner's (GRANT …), each a list of statements without comments.
struct ReadmeSql {
    QStringList admin;
    QStringList owner;
};

QStringList statementsOf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line.left(line.indexOf(u"--"_s) < 0 ? line.size() : line.indexOf(u"--"_s)) + u'\n';
    QStringList out;
    for (const QString &s : text.split(u';'))
        if (!s.trimmed().isEmpty())
            out << s.simplified();
    return out;
}

ReadmeSql readmeSql()
{
    QFile f(QStringLiteral(VESK_README_PATH));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    ReadmeSql sql;
    QList<QStringList> blocks;
    QStringList block;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.startsWith(u"    "_s)) {
            block << line.mid(4);
        } else if (!line.trimmed().isEmpty() && !block.isEmpty()) {
            blocks << block;
            block.clear();
        }
    }
    for (const QStringList &b : std::as_const(blocks)) {
        if (b.first().startsWith(u"CREATE ROLE "_s) && sql.admin.isEmpty())
            sql.admin = statementsOf(b);
        else if (b.first().startsWith(u"GRANT "_s) && sql.owner.isEmpty())
            sql.owner = statementsOf(b);
    }
    return sql;
}

// The roles the README makes, in its order (owner, writer, reader).
QStringList rolesOf(const QStringList &admin)
{
    static const QRegularExpression role(u"^CREATE ROLE (\\w+) LOGIN PASSWORD '…'$"_s);
    QStringList roles;
    for (const QString &s : admin)
        if (const QRegularExpressionMatch m = role.match(s); m.hasMatch())
            roles << m.captured(1);
    return roles;
}

QString passwordOf(const QString &role) { return u"pw-%1-test"_s.arg(role); }

QString adminAddress() { return qEnvironmentVariable("VESK_PG_TEST"); }

// What pg_restore reads of a dump: its table of contents.
QString restoreList(const QString &path)
{
    QProcess restore;
    restore.start(u"pg_restore"_s, {u"--list"_s, path});
    restore.waitForFinished(60000);
    return QString::fromUtf8(restore.readAllStandardOutput() + restore.readAllStandardError());
}

} // namespace

class TestReadmeRoles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void writerUsesEverything();
    void readerIsRefusedWrites();
    void onlyTheOwnerMakesTables();
    void dumpGetsNoPasswordOnItsCommandLine();

private:
    QString address(const QString &role) const;
    void dropRoles();
    // Connects the book connection as the role, its typed password kept for the run.
    Db &openAs(const QString &role);
    QString backupFolder() const { return AppEnv::appDir() + u"DatBak/"_s; }

    ReadmeSql m_sql;
    QStringList m_roles; // owner, writer, reader
    QString m_database;
    QTemporaryDir m_dir;
};

QString TestReadmeRoles::address(const QString &role) const
{
    return adminAddress() + u" dbname=%1 user=%2"_s.arg(m_database, role);
}

void TestReadmeRoles::dropRoles()
{
    PgConnection admin(adminAddress());
    admin.exec(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_database));
    for (const QString &role : std::as_const(m_roles))
        if (admin.scalar(u"SELECT 1 FROM pg_roles WHERE rolname = ?"_s, {role}).isValid()) {
            admin.exec(u"DROP OWNED BY "_s + role);
            admin.exec(u"DROP ROLE "_s + role);
        }
}

void TestReadmeRoles::initTestCase()
{
    VESK_REQUIRE_SERVER();
    m_sql = readmeSql();
    QVERIFY2(!m_sql.admin.isEmpty() && !m_sql.owner.isEmpty(), "README.md has no role setup");
    m_roles = rolesOf(m_sql.admin);
    QCOMPARE(m_roles.size(), 3);
    for (const QString &s : std::as_const(m_sql.admin))
        if (s.startsWith(u"CREATE DATABASE "_s))
            m_database = s.section(u' ', 2, 2);
    QVERIFY(!m_database.isEmpty());
    dropRoles();

    // As the server's administrator, with test passwords; the cluster asks
    // members of vesk_password_login for theirs.
    PgConnection admin(adminAddress());
    for (QString s : std::as_const(m_sql.admin)) {
        if (const QStringList roles = rolesOf({s}); !roles.isEmpty())
            s.replace(u"'…'"_s, u"'%1'"_s.arg(passwordOf(roles.first())));
        admin.exec(s);
    }
    admin.exec(u"GRANT vesk_password_login TO "_s + m_roles.join(u", "_s));
    for (const QString &role : std::as_const(m_roles))
        ServerPasswords::remember(address(role), passwordOf(role));

    // The owner makes the book, then gives the rights.
    const QString owner = m_roles.at(0);
    {
        Db book;
        book.open(address(owner));
        createSchema(book);
    }
    PgConnection asOwner(address(owner));
    for (const QString &s : std::as_const(m_sql.owner))
        asOwner.exec(s);
}

void TestReadmeRoles::cleanupTestCase()
{
    if (!TestServer::available() || m_database.isEmpty())
        return;
    DataModule::instance().bookDb().close();
    DataModule::instance().spareDb().close();
    dropRoles();
}

void TestReadmeRoles::init()
{
    AppEnv::setAppDir(m_dir.path() + u'/');
    AppEnv::setToday(QDate(2024, 6, 15));
    appState().settings = AppSettings();
}

void TestReadmeRoles::cleanup()
{
    DataModule::instance().bookDb().close();
    QDir(backupFolder()).removeRecursively();
    AppEnv::setToday(QDate());
}

Db &TestReadmeRoles::openAs(const QString &role)
{
    Db &db = DataModule::instance().bookDb();
    BookProblem problem = BookProblem::None;
    if (!connectDataFile(db, address(role), &problem))
        qFatal("%s", qPrintable(bookProblemMessage(problem, address(role))));
    return db;
}

void TestReadmeRoles::writerUsesEverything()
{
    Db &db = openAs(m_roles.at(1));
    QVERIFY(!db.isReadOnly());
    QCOMPARE(db.scalar(u"SELECT current_user"_s).toString(), m_roles.at(1));
    db.exec(u"INSERT INTO Contract (ID, ContName, ContTotal) VALUES ('W1', '办公用品', 3000)"_s);

    // 收付款计划
    PayPlanStore plans(db);
    const qint64 first = plans.add({0, u"W1"_s, QDate(2024, 7, 1), 1000, u"首付"_s});
    plans.add({0, u"W1"_s, QDate(2024, 8, 1), 2000, QString()});
    QVERIFY(plans.update({first, u"W1"_s, QDate(2024, 7, 2), 1000, u"首付款"_s}));
    QCOMPARE(plans.installments(u"W1"_s).size(), 2);

    // An attachment, stored the server book's way.
    const QString file = m_dir.filePath(u"合同扫描.pdf"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 scanned");
    }
    qint64 attachment = 0;
    const AttachmentResult added = AttachmentStore(db).add(
        {u"W1"_s, file, u"扫描件"_s, QString(), defaultAttachmentMode(db.isServer())}, &attachment);
    QVERIFY2(added.ok(), qPrintable(added.error));
    QVERIFY(AttachmentStore(db).updateText(attachment, u"合同扫描件"_s, u"盖章"_s).ok());

    // 导入
    const QString csv = m_dir.filePath(u"import.csv"_s);
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("合同编号,合同名称,合同甲方,合同乙方,合同总价,收付类型\n"
                "N-1,维修合同,甲公司,乙公司,500,付款\nN-2,租赁合同,甲公司,丙公司,800,收款\n");
    }
    ContractImport import(db);
    QString error;
    QVERIFY2(import.open(csv, &error), qPrintable(error));
    ImportOptions options;
    options.mapping = import.matchHeader();
    const ImportSummary summary = import.run(options);
    QVERIFY2(summary.written && summary.error.isEmpty(), qPrintable(summary.text() + summary.error));
    QCOMPARE(summary.added, 2);

    // 备份数据库: pg_dump as the writer, every table read.
    ScriptedPrompts user;
    const BackupResult backup = BackupCommands::startBackup(db);
    QVERIFY2(backup.ok(), qPrintable(backup.error + user.texts().join(u'|')));
    const QString contents = restoreList(backup.path);
    for (const QString &table : {u"contract"_s, u"attachment"_s, u"veskpayplan"_s, u"classview"_s})
        QVERIFY2(contents.contains(u"TABLE DATA public "_s + table), qPrintable(contents));
    QVERIFY(contents.contains(u"FUNCTION vesk book_contains"_s));
}

void TestReadmeRoles::readerIsRefusedWrites()
{
    Db &db = openAs(m_roles.at(2));
    QVERIFY(db.isReadOnly());
    const int before = db.scalar(u"SELECT count(*) FROM Contract"_s).toInt();
    try {
        db.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('R1', '不该写入')"_s);
        QFAIL("the reader wrote a contract");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(u"服务器账本的语句没有执行成功："_s), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, PayPlanStore(db).add({0, u"W1"_s, QDate(2024, 9, 1), 1, QString()}));
    QCOMPARE(db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), before);
    // Reading is all it needs to keep a copy.
    ScriptedPrompts user;
    QVERIFY(BackupCommands::startBackup(db).ok());
}

void TestReadmeRoles::onlyTheOwnerMakesTables()
{
    // A book made before the program had plans: the owner has not opened it since.
    {
        PgConnection owner(address(m_roles.at(0)));
        owner.exec(u"DROP TABLE veskpayplan"_s);
    }
    Db &db = openAs(m_roles.at(1));
    db.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('P1', '计划')"_s);
    try {
        PayPlanStore(db).add({0, u"P1"_s, QDate(2024, 7, 1), 100, QString()});
        QFAIL("the writer made a table");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), u"服务器账本中还没有收付款计划的表，您的数据库用户不能建立它。"
                              "请账本的所有者用青杉合同管理打开一次这个账本，然后再试。"_s);
    }
    QVERIFY(!db.tableExists(PayPlanStore::tableName()));

    // The owner opens it once; the default privileges give the writer the new table.
    openAs(m_roles.at(0));
    QVERIFY(DataModule::instance().bookDb().tableExists(PayPlanStore::tableName()));
    Db &again = openAs(m_roles.at(1));
    QVERIFY(PayPlanStore(again).add({0, u"P1"_s, QDate(2024, 7, 1), 100, QString()}) > 0);
    QCOMPARE(again.scalar(u"SELECT count(*) FROM pg_indexes WHERE tablename = 'veskpayplan' "
                          "AND indexname NOT LIKE '%pkey'"_s)
                 .toInt(),
             1);
}

void TestReadmeRoles::dumpGetsNoPasswordOnItsCommandLine()
{
    // pg_dump behind a wrapper that notes the arguments it was given.
    const QString bin = m_dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    const QString noted = m_dir.filePath(u"pg_dump.args"_s);
    const QString realDump = QStandardPaths::findExecutable(u"pg_dump"_s);
    QVERIFY(!realDump.isEmpty());
    {
        QFile wrapper(bin + u"/pg_dump"_s);
        QVERIFY(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(u"#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexec '%2' \"$@\"\n"_s.arg(noted, realDump).toUtf8());
        wrapper.setPermissions(wrapper.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    // A book whose address still carries the password, as one given on a command line did.
    const QString writer = m_roles.at(1);
    Db db;
    db.open(address(writer) + u" password="_s + passwordOf(writer));
    ScriptedPrompts user;
    const BackupResult r = BackupCommands::startBackup(db);
    qputenv("PATH", path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QFile args(noted);
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QString given = QString::fromUtf8(args.readAll());
    QVERIFY2(given.contains(u"--dbname="_s) && !given.contains(passwordOf(writer)) && !given.contains(u"password="_s),
             qPrintable(given));
}

QTEST_MAIN(TestReadmeRoles)
#include "tst_readmeroles.moc"
