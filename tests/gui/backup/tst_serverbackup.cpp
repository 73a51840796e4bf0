// 备份数据库 on a server book: pg_dump's file where it is installed, the
// server's own backup where it is not.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "backup/BackupCommands.h"
#include "data/Db.h"
#include "data/books/Schema.h"
#include "data/server/PgConnection.h"
#include "support/HeldLock.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskWindow.h"
#include "support/TestServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What pg_restore reads of a file: its table of contents, or why it cannot.
struct Contents {
    int code = -1;
    QString text;
};

Contents restoreList(const QString &path)
{
    QProcess restore;
    restore.start(u"pg_restore"_s, {u"--list"_s, path});
    if (!restore.waitForFinished(60000))
        return {};
    return {restore.exitCode(), QString::fromUtf8(restore.readAllStandardOutput() + restore.readAllStandardError())};
}

} // namespace

class TestServerBackup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dumpOfTheBook();
    void secondDumpOfTheDay();
    void failedDumpSaysWhy();
    void withoutPgDump_data();
    void withoutPgDump();
    void heldBackWhileWindowServes_data();
    void heldBackWhileWindowServes();
    void oneAutomaticBackupADay();

private:
    QString folder() const { return AppEnv::appDir() + u"DatBak/"_s; }
    QStringList leftInFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_appDir;
    std::unique_ptr<TestServer> m_server;
    Db m_book;
    QByteArray m_path;
};

void TestServerBackup::init()
{
    VESK_REQUIRE_SERVER();
    m_path = qgetenv("PATH");
    AppEnv::setAppDir(m_appDir.path() + u'/');
    AppEnv::setToday(QDate(2014, 9, 18));
    appState().settings = AppSettings();
    appState().settings.bakCount = 7;
    m_server = std::make_unique<TestServer>();
    m_book.open(m_server->uri(), Db::Mode::ReadWriteCreate);
    createSchema(m_book);
    m_book.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('C1', '采购合同')"_s);
}

void TestServerBackup::cleanup()
{
    qputenv("PATH", m_path);
    AppEnv::setToday(QDate());
    m_book.close();
    m_server.reset();
    QDir(folder()).removeRecursively();
}

void TestServerBackup::dumpOfTheBook()
{
    ScriptedPrompts user;
    const BackupResult r = BackupCommands::startBackup(m_book);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.path, folder() + m_server->name() + u"_140918.dump"_s);
    QCOMPARE(user.texts(), QStringList{u"备份的文件名为:%1"_s.arg(r.path)});
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    QCOMPARE(appState().settings.bakCount, 0);
    QCOMPARE(leftInFolder(), QStringList{QFileInfo(r.path).fileName()});
    const Contents contents = restoreList(r.path);
    QCOMPARE(contents.code, 0);
    QVERIFY2(contents.text.contains(u"TABLE DATA public contract"_s), qPrintable(contents.text));
    QVERIFY(contents.text.contains(u"TRIGGER public contract vesk_book_changed"_s));
    QVERIFY(contents.text.contains(u"FUNCTION vesk book_contains"_s));
}

void TestServerBackup::secondDumpOfTheDay()
{
    ScriptedPrompts user;
    QVERIFY(BackupCommands::startBackup(m_book).ok());
    user.clear();
    // The due check's copy: a free numbered name, the first untouched.
    const BackupResult r = BackupCommands::autoBackup(m_book);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(QRegularExpression(u"^%1_140918_\\d{1,3}\\.dump$"_s.arg(m_server->name()))
                .match(QFileInfo(r.path).fileName())
                .hasMatch());
    QCOMPARE(BackupCommands::autoBackupStatus(r), u"自动备份成功!路径为:%1"_s.arg(r.path));
    QCOMPARE(leftInFolder().size(), 2);
    QCOMPARE(restoreList(r.path).code, 0);
    QCOMPARE(user.shown.size(), 0);
}

void TestServerBackup::failedDumpSaysWhy()
{
    // A role that may read the contracts but not the attachments: pg_dump
    // stops at the table it may not read.
    const QString role = u"vesk_dump_%1"_s.arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    m_book.exec(u"CREATE ROLE %1 LOGIN"_s.arg(role));
    m_book.exec(u"GRANT SELECT ON contract TO %1"_s.arg(role));
    {
        Db limited;
        limited.open(m_server->conninfo() + u" user="_s + role);
        ScriptedPrompts user;
        const BackupResult r = BackupCommands::startBackup(limited);
        QVERIFY(!r.ok());
        QCOMPARE(user.shown.size(), 1);
        QVERIFY2(user.lastText().startsWith(u"备份失败：pg_dump 没有写完服务器账本的备份。"_s), qPrintable(user.lastText()));
        QVERIFY2(user.lastText().contains(u"permission denied"_s), qPrintable(user.lastText()));
        QCOMPARE(user.last()->icon, PromptIcon::Error);
        QCOMPARE(appState().settings.bakCount, 7);
        QCOMPARE(leftInFolder(), QStringList());
    }
    m_book.exec(u"DROP OWNED BY %1"_s.arg(role));
    m_book.exec(u"DROP ROLE %1"_s.arg(role));
}

void TestServerBackup::withoutPgDump_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::newRow("开始备份") << false;
    QTest::newRow("due check") << true;
}

void TestServerBackup::withoutPgDump()
{
    QFETCH(bool, automatic);
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    ScriptedPrompts user;
    const BackupResult r = automatic ? BackupCommands::autoBackup(m_book) : BackupCommands::startBackup(m_book);
    QVERIFY(!r.ok());
    QCOMPARE(r.failure, BackupResult::Failure::NoDumpTool);
    const QString said = u"这台电脑没有安装 pg_dump，不能在这里备份服务器账本。服务器账本由服务器自己的备份保存，"
                         "请向服务器的管理员询问。"_s;
    if (automatic) {
        QCOMPARE(BackupCommands::autoBackupStatus(r), said);
        QCOMPARE(user.shown.size(), 0);
    } else {
        QCOMPARE(user.texts(), QStringList{said});
        QCOMPARE(user.last()->icon, PromptIcon::Information);
    }
    QCOMPARE(appState().settings.bakCount, 7);
    QVERIFY(!QFileInfo::exists(folder()));
}

void TestServerBackup::heldBackWhileWindowServes_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("another user lets go") << false;
    QTest::newRow("取消 while held back") << true;
}

// Another user's lock holds pg_dump back; the window's own timer still
// runs, lets the lock go or presses 取消.
void TestServerBackup::heldBackWhileWindowServes()
{
    QFETCH(bool, cancel);
    ScriptedPrompts user;
    HeldLock lock(m_server->conninfo(), u"LOCK TABLE contract IN ACCESS EXCLUSIVE MODE"_s);
    bool acted = false;
    cancelOrLetGoWhenShown(
        this, cancel, [&] { lock.release(); }, &acted);
    const BackupResult r = BackupCommands::startBackup(m_book);
    QVERIFY(acted);
    if (cancel) {
        QCOMPARE(r.failure, BackupResult::Failure::Cancelled);
        QCOMPARE(user.texts(), QStringList{u"备份已取消，没有写入备份文件。"_s});
        QCOMPARE(user.last()->icon, PromptIcon::Information);
        QCOMPARE(appState().settings.bakCount, 7);
        QCOMPARE(leftInFolder(), QStringList());
    } else {
        QVERIFY(lock.releasedInTime());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(leftInFolder(), QStringList{QFileInfo(r.path).fileName()});
        QCOMPARE(restoreList(r.path).code, 0);
    }
}

// Two clients find the automatic backup due at once: the first takes the
// day in the book and is held back in pg_dump by another user's lock, the
// second finds the day taken meanwhile. A day without a copy is given back.
void TestServerBackup::oneAutomaticBackupADay()
{
    ScriptedPrompts user;
    Db other;
    other.open(m_server->uri());
    const QString elsewhere = u"服务器账本今天已由其他用户自动备份，这台电脑不再备份。"_s;
    BackupResult second;
    std::optional<HeldLock> lock(
        std::in_place, m_server->conninfo(), u"LOCK TABLE contract IN ACCESS EXCLUSIVE MODE"_s);
    whenTaskWindowShows(this, [&](QWidget *) {
        second = BackupCommands::autoBackup(other);
        lock->release();
    });
    const BackupResult first = BackupCommands::autoBackup(m_book);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QVERIFY(lock->releasedInTime());
    lock.reset();
    QCOMPARE(second.failure, BackupResult::Failure::DoneElsewhere);
    QCOMPARE(BackupCommands::autoBackupStatus(second), elsewhere);
    QCOMPARE(leftInFolder(), QStringList{QFileInfo(first.path).fileName()});
    QCOMPARE(m_book.scalar(u"SELECT Value FROM VeskBookState WHERE Name = 'BackupDay'"_s).toString(), u"2014-09-18"_s);
    // Counted as made: the schedule starts again on this computer too.
    QCOMPARE(appState().settings.bakCount, 0);
    QCOMPARE(user.shown.size(), 0);

    // The next day: a client without pg_dump makes no copy and gives the day
    // back, so the next client to find it due makes it.
    AppEnv::setToday(QDate(2014, 9, 19));
    {
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8());
        QCOMPARE(BackupCommands::autoBackup(other).failure, BackupResult::Failure::NoDumpTool);
        qputenv("PATH", m_path);
    }
    const BackupResult next = BackupCommands::autoBackup(m_book);
    QVERIFY2(next.ok(), qPrintable(next.error));
    QCOMPARE(BackupCommands::autoBackup(other).failure, BackupResult::Failure::DoneElsewhere);
    QCOMPARE(leftInFolder().size(), 2);
}

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
