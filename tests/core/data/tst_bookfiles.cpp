#include "app/AppEnv.h"
#include "data/books/BookLock.h"
#include "app/ObjectNames.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/books/BookFiles.h"
#include "data/DataHelpers.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "data/books/Schema.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QLockFile>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {
const QString kStartRefused = u"当前输入的密码不正确，程序将关闭。"_s;
const QString kMenuRefused = u"密码错误不能被打开"_s;
const QString kExists = u"当前文件已经存在，是否要打开此文件,或者新建另一文件名？\n"
                        "\"是\"则打开此文件,\"否\"则新建另一个文件名以日期结尾"_s;
const QString kEmptyPassword = u"当前密码为空，这样可以直接打开数据。"_s;

QString captionOf(const QString &path) { return QFileInfo(path).fileName() + u" - 青杉合同管理"_s; }

OpenChoice openExisting(const QString &path) { return {OpenChoice::OpenExisting, path}; }
OpenChoice openNew(const QString &path) { return {OpenChoice::CreateNew, path}; }

// A temporary AppDir, home and documents folder; books made by our own
// schema code.
class Env {
public:
    Env()
    {
        app = m_dir.filePath(u"app"_s);
        home = m_dir.filePath(u"home"_s);
        docs = home + u"/Documents"_s;
        QDir().mkpath(app);
        QDir().mkpath(home + u"/.config"_s);
        qputenv("VESKCONT_APPDIR", app.toUtf8());
        AppEnv::setAppDir(app);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + u"/.config"_s).toUtf8());
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString makeBook(const QString &file, const QString &password = QString(), const QString &hint = QString(),
                     int contracts = 0)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        Db db;
        db.open(file, Db::Mode::ReadWriteCreate);
        createSchema(db);
        storePassword(db, password, hint);
        for (int i = 0; i < contracts; ++i)
            db.exec(u"INSERT INTO Contract(ID, ContName) VALUES(?, ?)"_s, {newRecordId(), u"合同%1"_s.arg(i)});
        return file;
    }

    static int contracts(const QString &file)
    {
        Db db;
        db.open(file, Db::Mode::ReadOnly);
        return db.scalar(u"SELECT count(*) FROM Contract"_s).toInt();
    }

    QString app, home, docs;

private:
    QTemporaryDir m_dir;
};

Db &bookDb() { return DataModule::instance().bookDb(); }

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestBookFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bookExtension_data();
    void bookExtension();
    void datedBookNameCases();
    void connectRefusesNonBooks_data();
    void connectRefusesNonBooks();
    void opensDefensively();

    void firstRunOpensExistingDefault();
    void firstRunDefaultPasswordRefused();
    void firstRunCreatesDefault();
    void firstRunCreateWithoutPassword();
    void firstRunCancelled();
    void rememberedFileOpens();
    void rememberedFileRefused();
    void rememberedNotABookFallsBackToStartDialog_data();
    void rememberedNotABookFallsBackToStartDialog();
    void startDialogQuit();
    void startDialogOpenRefusedClosesSilently();
    void startDialogNewBook();
    void startDialogNewBookCancelled();
    void startDialogCreateFailureChoosesAgain();
    void startupFileFromCommandLine();

    void newBookCommandCases();
    void newBookCommandCancelled();
    void existingFileAnsweredYes();
    void existingFileAnsweredYesWrongPassword();
    void existingFileAnsweredNo();
    void createFailureKeepsPreviousBook_data();
    void createFailureKeepsPreviousBook();

    void diskFullLeavesNothing();
    void openBookCommandCases();
    void openBookCommandWrongPassword();
    void openBookCommandRefusesNonBook();
    void readOnlyBook();
    void bookOpenInAnotherCopy();
    void olderBookGainsLinkIndexes();
    void quotesInPaths();

private:
    int m_hookRuns = 0;
};

void TestBookFiles::init()
{
    bookDb().close();
    DataModule::instance().spareDb().close();
    DataModule::instance().restoreCaption(QString());
    appState().currentFile.clear();
    AppEnv::setNow({});
    m_hookRuns = 0;
    setFirstRunHook([this] { ++m_hookRuns; });
}

void TestBookFiles::cleanup()
{
    bookDb().close();
    DataModule::instance().spareDb().close();
    setFirstRunHook({});
}

void TestBookFiles::bookExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::newRow("no extension") << u"/d/合同"_s << u"/d/合同.vsk"_s;
    QTest::newRow("has it") << u"/d/a.vsk"_s << u"/d/a.vsk"_s;
    QTest::newRow("followed by letters") << u"/d/a.vskold"_s << u"/d/a.vskold"_s;
    QTest::newRow("in the folder") << u"/d.vsk/a"_s << u"/d.vsk/a"_s;
    QTest::newRow("other extension") << u"/d/a.db"_s << u"/d/a.db.vsk"_s;
}

void TestBookFiles::bookExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QCOMPARE(withBookExtension(typed), path);
}

void TestBookFiles::datedBookNameCases()
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2024, 9, 18), QTime(10, 15, 23));
    const QString book = dir.filePath(u"myCont.vsk"_s);
    QCOMPARE(datedBookName(book, when), dir.filePath(u"myCont_091823.vsk"_s));
    // The dated name repeats within a day: the next free one is taken.
    writeFile(dir.filePath(u"myCont_091823.vsk"_s), "x");
    QCOMPARE(datedBookName(book, when), dir.filePath(u"myCont_091823_2.vsk"_s));
    writeFile(dir.filePath(u"myCont_091823_2.vsk"_s), "x");
    QCOMPARE(datedBookName(book, when), dir.filePath(u"myCont_091823_3.vsk"_s));
    QCOMPARE(datedBookName(dir.filePath(u"a.b.vsk"_s), when), dir.filePath(u"a.b_091823.vsk"_s));
}

void TestBookFiles::connectRefusesNonBooks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << u"missing"_s << int(BookProblem::Missing) << u"文件“%1”不存在。"_s;
    QTest::newRow("text file") << u"text"_s << int(BookProblem::NotDatabase)
                               << u"文件“%1”不是合同数据库文件（不是SQLite数据库），不能打开。"_s;
    QTest::newRow("sqlite without Contract") << u"sqlite"_s << int(BookProblem::NotBook)
                                             << u"文件“%1”不是合同数据库文件（其中没有合同表），不能打开。"_s;
    QTest::newRow("empty file") << u"empty"_s << int(BookProblem::NotBook)
                                << u"文件“%1”不是合同数据库文件（其中没有合同表），不能打开。"_s;
    QTest::newRow("folder") << u"folder"_s << int(BookProblem::Missing) << u"文件“%1”不存在。"_s;
    QTest::newRow("damaged book") << u"damaged"_s << int(BookProblem::NotDatabase)
                                  << u"文件“%1”不是合同数据库文件（不是SQLite数据库），不能打开。"_s;
}

void TestBookFiles::connectRefusesNonBooks()
{
    QFETCH(QString, kind);
    QFETCH(int, problem);
    QFETCH(QString, message);
    Env env;
    const QString good = env.makeBook(env.path(u"good.vsk"_s));
    QVERIFY(connectDataFile(bookDb(), good));
    const QString bad = env.path(u"bad.vsk"_s);
    if (kind == u"text")
        writeFile(bad, QByteArray("这不是数据库\n").repeated(200));
    else if (kind == u"empty")
        writeFile(bad, QByteArray());
    else if (kind == u"folder")
        QDir().mkpath(bad);
    else if (kind == u"sqlite") {
        Db db;
        db.open(bad, Db::Mode::ReadWriteCreate);
        db.exec(u"CREATE TABLE Other(x)"_s);
    } else if (kind == u"damaged") {
        // A real book whose pages after the first are overwritten: the header
        // and the schema read fine, the tables do not.
        env.makeBook(bad);
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray header = f.read(100);
        const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
        QVERIFY(f.size() > pageSize);
        f.seek(pageSize);
        f.write(QByteArray(int(f.size() - pageSize), '\x5a'));
    }
    QSignalSpy captions(&DataModule::instance(), &DataModule::captionChanged);
    BookProblem got = BookProblem::None;
    QVERIFY(!connectDataFile(bookDb(), bad, &got));
    QCOMPARE(int(got), problem);
    QCOMPARE(bookProblemMessage(got, bad), message.arg(bad));
    // The connection and the caption stay with the good book; nothing is made.
    QCOMPARE(bookDb().path(), good);
    QCOMPARE(captions.count(), 0);
    if (kind == u"missing")
        QVERIFY(!QFileInfo::exists(bad));
}

void TestBookFiles::opensDefensively()
{
    Env env;
    const QString good = env.makeBook(env.path(u"good.vsk"_s));
    QVERIFY(connectDataFile(bookDb(), good));
    QCOMPARE(bookDb().scalar(u"PRAGMA trusted_schema"_s).toInt(), 0);
    // Plain SQL cannot rewrite the schema of an open book.
    bookDb().exec(u"PRAGMA writable_schema=ON"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, bookDb().exec(u"UPDATE sqlite_master SET sql=sql WHERE name='Contract'"_s));
}

void TestBookFiles::firstRunOpensExistingDefault()
{
    Env env;
    const QString first = env.makeBook(env.docs + u"/myCont.vsk"_s, {}, {}, 2);
    QCOMPARE(defaultFirstFile(), first);
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    QSignalSpy captions(&DataModule::instance(), &DataModule::captionChanged);
    QSignalSpy opened(&DataModule::instance(), &DataModule::bookOpened);
    QVERIFY(chooseDataFile(dialogs));
    QCOMPARE(dialogs.calls, QStringList());
    QCOMPARE(user.texts(), QStringList());
    QCOMPARE(m_hookRuns, 1);
    QCOMPARE(appState().currentFile, first);
    QCOMPARE(bookDb().path(), first);
    QCOMPARE(captions.last().at(0).toString(), u"myCont.vsk - 青杉合同管理"_s);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.last().at(0).toString(), first);
}

void TestBookFiles::firstRunDefaultPasswordRefused()
{
    Env env;
    env.makeBook(env.docs + u"/myCont.vsk"_s, u"pw"_s, u"hint"_s);
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.logins = {u"PW"_s, std::nullopt};
    QVERIFY(!chooseDataFile(dialogs));
    QCOMPARE(user.texts(), (QStringList{u"当前输入的密码不正确，请重新输入。"_s, kStartRefused}));
    QCOMPARE(user.last()->caption, QString());
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    QVERIFY(!bookDb().isOpen());
}

void TestBookFiles::firstRunCreatesDefault()
{
    Env env;
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"p'w"_s, u"p'w"_s, u"it's"_s)};
    QSignalSpy opened(&DataModule::instance(), &DataModule::bookOpened);
    QVERIFY(chooseDataFile(dialogs));
    const QString first = env.docs + u"/myCont.vsk"_s;
    QCOMPARE(dialogs.calls, QStringList{u"TFCreateNew firsttime"_s});
    QCOMPARE(user.texts(), QStringList());
    QCOMPARE(appState().currentFile, first);
    QCOMPARE(bookDb().path(), first);
    QCOMPARE(DataModule::instance().caption(), u"myCont.vsk - 青杉合同管理"_s);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(bookDb().scalar(u"SELECT VerNumber FROM DBVer"_s).toInt(), kBookVersion);
    const StoredPassword stored = readStoredPassword(bookDb());
    QVERIFY(passwordMatches(stored.pword, u"p'w"_s));
    QCOMPARE(stored.hint, u"it's"_s);
    QCOMPARE(filesIn(env.docs), QStringList{u"myCont.vsk"_s});
}

void TestBookFiles::firstRunCreateWithoutPassword()
{
    Env env;
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"a"_s, u"A"_s), ScriptedBookDialogs::newBookAnswer({}, {}, u"h"_s)};
    QVERIFY(chooseDataFile(dialogs));
    QCOMPARE(user.texts(), (QStringList{u"两次输入的密码不相同，请重新输入。"_s, kEmptyPassword}));
    QCOMPARE(bookDb().scalar(u"SELECT count(*) FROM SysUser"_s).toInt(), 0);
}

void TestBookFiles::firstRunCancelled()
{
    Env env;
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::cancelNewBook()};
    QVERIFY(!chooseDataFile(dialogs));
    QCOMPARE(appState().currentFile, u"firsttime"_s);
    QCOMPARE(user.texts(), QStringList());
    QVERIFY(!QFileInfo::exists(env.docs + u"/myCont.vsk"_s));
}

void TestBookFiles::rememberedFileOpens()
{
    Env env;
    const QString book = env.makeBook(env.path(u"书 one.vsk"_s), u"secret"_s, u"提示"_s);
    QVERIFY(saveRememberedFile(book));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.logins = {u"secret"_s};
    QVERIFY(chooseDataFile(dialogs));
    QCOMPARE(dialogs.calls, QStringList{u"TFLogin 提示|"_s + book});
    QCOMPARE(user.texts(), QStringList());
    QCOMPARE(m_hookRuns, 0);
    QCOMPARE(appState().currentFile, book);
    QCOMPARE(DataModule::instance().caption(), u"书 one.vsk - 青杉合同管理"_s);
}

void TestBookFiles::rememberedFileRefused()
{
    Env env;
    const QString book = env.makeBook(env.path(u"a.vsk"_s), u"secret"_s);
    QVERIFY(saveRememberedFile(book));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.logins = {std::nullopt};
    QVERIFY(!chooseDataFile(dialogs));
    QCOMPARE(user.texts(), QStringList{kStartRefused});
    // The refused file stays the remembered one.
    QCOMPARE(appState().currentFile, book);
}

void TestBookFiles::rememberedNotABookFallsBackToStartDialog_data()
{
    QTest::addColumn<bool>("sqlite");
    QTest::newRow("not a database") << false;
    QTest::newRow("database without Contract") << true;
}

void TestBookFiles::rememberedNotABookFallsBackToStartDialog()
{
    QFETCH(bool, sqlite);
    Env env;
    const QString bad = env.path(u"bad.vsk"_s);
    if (sqlite) {
        Db db;
        db.open(bad, Db::Mode::ReadWriteCreate);
        db.exec(u"CREATE TABLE SysUser(x)"_s);
    } else {
        writeFile(bad, "PK\x03\x04 a zip file, not a book");
    }
    const QString good = env.makeBook(env.path(u"good.vsk"_s));
    QVERIFY(saveRememberedFile(bad));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.opens = {openExisting(bad), openExisting(good)};
    QVERIFY(chooseDataFile(dialogs));
    const QString message = bookProblemMessage(sqlite ? BookProblem::NotBook : BookProblem::NotDatabase, bad);
    QCOMPARE(user.texts(), (QStringList{message, message}));
    QCOMPARE(user.shown.first().icon, PromptIcon::Warning);
    QCOMPARE(dialogs.calls, (QStringList{ObjectNames::TFOpen, ObjectNames::TFOpen}));
    QCOMPARE(appState().currentFile, good);
    QCOMPARE(bookDb().path(), good);
}

void TestBookFiles::startDialogQuit()
{
    Env env;
    QVERIFY(saveRememberedFile(env.path(u"gone.vsk"_s)));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.opens = {OpenChoice{}};
    QVERIFY(!chooseDataFile(dialogs));
    QCOMPARE(dialogs.calls, QStringList{ObjectNames::TFOpen});
    QCOMPARE(user.texts(), QStringList());
    QVERIFY(!bookDb().isOpen());
}

void TestBookFiles::startDialogOpenRefusedClosesSilently()
{
    Env env;
    const QString book = env.makeBook(env.path(u"a.vsk"_s), u"pw"_s);
    QVERIFY(saveRememberedFile(QString()));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.opens = {openExisting(book)};
    dialogs.logins = {std::nullopt};
    QVERIFY(!chooseDataFile(dialogs));
    QCOMPARE(user.texts(), QStringList());
}

void TestBookFiles::startDialogNewBook()
{
    Env env;
    const QString wanted = env.path(u"new/sub/合同.vsk"_s); // folders made as needed
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    QVERIFY(saveRememberedFile(QString()));
    dialogs.opens = {openNew(wanted)};
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"x"_s, u"x"_s)};
    QVERIFY(chooseDataFile(dialogs));
    QCOMPARE(dialogs.calls, (QStringList{ObjectNames::TFOpen, u"TFCreateNew "_s + wanted}));
    QCOMPARE(appState().currentFile, wanted);
    QCOMPARE(bookDb().path(), wanted);
    QCOMPARE(bookDb().scalar(u"SELECT count(*) FROM VIEWCFG"_s).toInt(), 42);
}

void TestBookFiles::startDialogNewBookCancelled()
{
    Env env;
    QVERIFY(saveRememberedFile(QString()));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.opens = {openNew(env.path(u"n.vsk"_s))};
    dialogs.newBooks = {ScriptedBookDialogs::cancelNewBook()};
    QVERIFY(!chooseDataFile(dialogs));
    QVERIFY(!QFileInfo::exists(env.path(u"n.vsk"_s)));
}

void TestBookFiles::startDialogCreateFailureChoosesAgain()
{
    Env env;
    writeFile(env.path(u"plain"_s), "a file where a folder should be");
    const QString impossible = env.path(u"plain/a.vsk"_s);
    const QString good = env.makeBook(env.path(u"good.vsk"_s));
    QVERIFY(saveRememberedFile(QString()));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.opens = {openNew(impossible), openExisting(good)};
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"x"_s, u"x"_s)};
    QVERIFY(chooseDataFile(dialogs));
    QCOMPARE(user.texts(), QStringList{u"无法创建合同数据库文件“%1”。\n文件夹“%2”不能创建。"_s.arg(impossible, env.path(u"plain"_s))});
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QCOMPARE(dialogs.calls.size(), 3);
    QCOMPARE(appState().currentFile, good);
}

void TestBookFiles::startupFileFromCommandLine()
{
    Env env;
    const QString book = env.makeBook(env.path(u"cmd line.vsk"_s), u"pw"_s);
    {
        ScriptedPrompts user;
        ScriptedBookDialogs dialogs;
        dialogs.logins = {u"pw"_s};
        QVERIFY(openStartupFile(book, dialogs));
        QCOMPARE(appState().currentFile, book);
        QCOMPARE(bookDb().path(), book);
    }
    {
        ScriptedPrompts user;
        ScriptedBookDialogs dialogs;
        dialogs.logins = {std::nullopt};
        QVERIFY(!openStartupFile(book, dialogs));
        QCOMPARE(user.texts(), QStringList{kStartRefused});
    }
    {
        // A path that names no file: the normal choice (no Config.ini: first run).
        ScriptedPrompts user;
        ScriptedBookDialogs dialogs;
        dialogs.newBooks = {ScriptedBookDialogs::cancelNewBook()};
        QVERIFY(!openStartupFile(u"\""_s + book + u"\""_s, dialogs));
        QCOMPARE(dialogs.calls, QStringList{u"TFCreateNew firsttime"_s});
    }
}

void TestBookFiles::newBookCommandCases()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    QVERIFY(connectDataFile(bookDb(), old));
    appState().currentFile = old;
    ScriptedPrompts user;
    user.answer(env.path(u"新书"_s));
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"pw"_s, u"pw"_s, u"h"_s)};
    QSignalSpy opened(&DataModule::instance(), &DataModule::bookOpened);
    QVERIFY(newBookCommand(dialogs));
    const QString made = env.path(u"新书.vsk"_s);
    QCOMPARE(user.shown.first().kind, u"saveFile"_s);
    QCOMPARE(user.shown.first().text, u"*.vsk (*.vsk)"_s);
    QCOMPARE(dialogs.calls, QStringList{u"TFCreateNew "_s + made});
    QCOMPARE(appState().currentFile, made);
    QCOMPARE(bookDb().path(), made);
    QCOMPARE(DataModule::instance().caption(), captionOf(made));
    QCOMPARE(opened.count(), 1);
    QVERIFY(passwordMatches(readStoredPassword(bookDb()).pword, u"pw"_s));
    // Nothing but the books in the folder: no scratch file left.
    QCOMPARE(filesIn(env.path(QString())).filter(u".tmp"_s), QStringList());
}

void TestBookFiles::newBookCommandCancelled()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    QVERIFY(connectDataFile(bookDb(), old));
    appState().currentFile = old;
    ScriptedPrompts user;
    user.cancel();
    user.answer(env.path(u"b"_s));
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::cancelNewBook()};
    QVERIFY(!newBookCommand(dialogs)); // save dialog cancelled
    QVERIFY(dialogs.calls.isEmpty());
    QVERIFY(!newBookCommand(dialogs)); // NewBookDialog cancelled
    QCOMPARE(dialogs.calls, QStringList{u"TFCreateNew "_s + env.path(u"b.vsk"_s)});
    QCOMPARE(appState().currentFile, old);
    QCOMPARE(bookDb().path(), old);
    QVERIFY(!QFileInfo::exists(env.path(u"b.vsk"_s)));
}

void TestBookFiles::existingFileAnsweredYes()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    const QString existing = env.makeBook(env.path(u"there.vsk"_s), u"mine"_s, u"my hint"_s, 3);
    QVERIFY(connectDataFile(bookDb(), old));
    ScriptedPrompts user;
    user.answer(existing).answer(true);
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"typed"_s, u"typed"_s, u"typed hint"_s)};
    dialogs.logins = {u"mine"_s};
    QVERIFY(newBookCommand(dialogs));
    QCOMPARE(user.shown.at(1).kind, u"askYesNo"_s);
    QCOMPARE(user.shown.at(1).text, kExists);
    QCOMPARE(user.shown.at(1).caption, QString());
    QCOMPARE(user.shown.at(1).icon, PromptIcon::Information);
    QCOMPARE(user.shown.size(), 2);
    QCOMPARE(dialogs.calls.last(), u"TFLogin my hint|"_s + existing);
    QCOMPARE(appState().currentFile, existing);
    QCOMPARE(bookDb().path(), existing);
    // Opened as it was: no schema written, the typed password not applied.
    QCOMPARE(Env::contracts(existing), 3);
    const StoredPassword stored = readStoredPassword(bookDb());
    QVERIFY(passwordMatches(stored.pword, u"mine"_s));
    QCOMPARE(stored.hint, u"my hint"_s);
}

void TestBookFiles::existingFileAnsweredYesWrongPassword()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    const QString existing = env.makeBook(env.path(u"there.vsk"_s), u"mine"_s);
    QVERIFY(connectDataFile(bookDb(), old));
    appState().currentFile = old;
    ScriptedPrompts user;
    user.answer(existing).answer(true);
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer({}, {})};
    dialogs.logins = {std::nullopt};
    QVERIFY(!newBookCommand(dialogs));
    QCOMPARE(user.texts().mid(1), (QStringList{kEmptyPassword, kExists, kMenuRefused}));
    QCOMPARE(bookDb().path(), old);
    QCOMPARE(appState().currentFile, old);
    QCOMPARE(DataModule::instance().caption(), captionOf(old));
}

void TestBookFiles::existingFileAnsweredNo()
{
    Env env;
    const QString existing = env.makeBook(env.path(u"myCont.vsk"_s), {}, {}, 4);
    const QByteArray before = [&] {
        QFile f(existing);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    writeFile(env.path(u"myCont_091823.vsk"_s), "made earlier the same day");
    AppEnv::setNow(QDateTime(QDate(2024, 9, 18), QTime(10, 15, 23)));
    ScriptedPrompts user;
    user.answer(existing).answer(false);
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"p"_s, u"p"_s)};
    QVERIFY(newBookCommand(dialogs));
    const QString made = env.path(u"myCont_091823_2.vsk"_s);
    QCOMPARE(appState().currentFile, made);
    QCOMPARE(bookDb().path(), made);
    QCOMPARE(DataModule::instance().caption(), u"myCont_091823_2.vsk - 青杉合同管理"_s);
    QVERIFY(passwordMatches(readStoredPassword(bookDb()).pword, u"p"_s));
    // Neither the asked-for file nor the earlier dated one was touched.
    QFile f(existing);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QFile earlier(env.path(u"myCont_091823.vsk"_s));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("made earlier the same day"));
}

void TestBookFiles::createFailureKeepsPreviousBook_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder is a file") << u"plain/new.vsk"_s << u"文件夹“%1”不能创建。"_s;
    QTest::newRow("read-only folder") << u"locked/new.vsk"_s << u"文件夹不能写入。"_s;
    QTest::newRow("folder that cannot exist") << u"/proc/veskcont-no/new.vsk"_s << u"文件夹“%1”不能创建。"_s;
}

void TestBookFiles::createFailureKeepsPreviousBook()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    Env env;
    writeFile(env.path(u"plain"_s), "x");
    QDir().mkpath(env.path(u"locked"_s));
    QVERIFY(QFile::setPermissions(env.path(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner));
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    QVERIFY(connectDataFile(bookDb(), old));
    appState().currentFile = old;
    const QString target = where.startsWith(u'/') ? where : env.path(where);
    ScriptedPrompts user;
    user.answer(target);
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"p"_s, u"p"_s)};
    QSignalSpy opened(&DataModule::instance(), &DataModule::bookOpened);
    QVERIFY(!newBookCommand(dialogs));
    const QString folder = QFileInfo(target).absolutePath();
    const QString why = reason.contains(u"%1"_s) ? reason.arg(folder) : reason;
    QCOMPARE(user.texts().mid(1), QStringList{u"无法创建合同数据库文件“%1”。\n%2"_s.arg(target, why)});
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(filesIn(env.path(u"locked"_s)), QStringList());
    QCOMPARE(bookDb().path(), old);
    QCOMPARE(appState().currentFile, old);
    QCOMPARE(opened.count(), 0);
    QFile::setPermissions(env.path(u"locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestBookFiles::diskFullLeavesNothing()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    QVERIFY(connectDataFile(bookDb(), old));
    appState().currentFile = old;
    const QString target = env.path(u"full/new.vsk"_s);
    ScriptedPrompts user;
    user.answer(target);
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"p"_s, u"p"_s)};

    // A file size limit makes every write past 8 KB fail as on a full disk.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8192;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool made = newBookCommand(dialogs);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!made);
    QCOMPARE(user.texts().mid(1), QStringList{u"无法创建合同数据库文件“%1”。\n写入文件时出错，磁盘可能已满。"_s.arg(target)});
    QCOMPARE(filesIn(env.path(u"full"_s)), QStringList());
    QCOMPARE(bookDb().path(), old);
    QCOMPARE(appState().currentFile, old);
}

void TestBookFiles::openBookCommandCases()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    const QString other = env.makeBook(env.path(u"other.vsk"_s), u"pw"_s, u"h"_s, 1);
    QVERIFY(connectDataFile(bookDb(), old));
    {
        ScriptedPrompts user;
        user.cancel();
        ScriptedBookDialogs dialogs;
        QVERIFY(!openBookCommand(dialogs));
        QVERIFY(dialogs.calls.isEmpty());
        QCOMPARE(bookDb().path(), old);
    }
    ScriptedPrompts user;
    user.answer(other);
    ScriptedBookDialogs dialogs;
    dialogs.logins = {u"pw"_s};
    QSignalSpy opened(&DataModule::instance(), &DataModule::bookOpened);
    QVERIFY(openBookCommand(dialogs));
    QCOMPARE(user.shown.first().kind, u"openFile"_s);
    QCOMPARE(user.texts(), QStringList{u"*.vsk (*.vsk)"_s});
    QCOMPARE(appState().currentFile, other);
    QCOMPARE(bookDb().path(), other);
    QCOMPARE(DataModule::instance().caption(), captionOf(other));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(bookDb().scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 1);
}

void TestBookFiles::openBookCommandWrongPassword()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    const QString other = env.makeBook(env.path(u"other.vsk"_s), u"pw"_s, u"h"_s);
    QVERIFY(connectDataFile(bookDb(), old));
    appState().currentFile = old;
    ScriptedPrompts user;
    user.answer(other);
    ScriptedBookDialogs dialogs;
    dialogs.logins = {u"PW"_s, std::nullopt};
    QSignalSpy captions(&DataModule::instance(), &DataModule::captionChanged);
    QVERIFY(!openBookCommand(dialogs));
    QCOMPARE(user.texts().mid(1), (QStringList{u"当前输入的密码不正确，请重新输入。"_s, kMenuRefused}));
    QCOMPARE(user.last()->caption, QString());
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    // The window showed the tested file while asking, then the old one again.
    QCOMPARE(captions.count(), 2);
    QCOMPARE(captions.last().at(0).toString(), captionOf(old));
    QCOMPARE(bookDb().path(), old);
    QCOMPARE(appState().currentFile, old);
}

void TestBookFiles::openBookCommandRefusesNonBook()
{
    Env env;
    const QString old = env.makeBook(env.path(u"old.vsk"_s));
    const QString text = env.path(u"notes.vsk"_s);
    writeFile(text, "just some notes, long enough to be no SQLite header at all.......");
    QVERIFY(connectDataFile(bookDb(), old));
    ScriptedPrompts user;
    user.answer(text).answer(env.path(u"missing.vsk"_s));
    ScriptedBookDialogs dialogs;
    QVERIFY(!openBookCommand(dialogs));
    QVERIFY(!openBookCommand(dialogs));
    QCOMPARE(user.texts(), (QStringList{u"*.vsk (*.vsk)"_s, bookProblemMessage(BookProblem::NotDatabase, text),
                                        u"*.vsk (*.vsk)"_s,
                                        bookProblemMessage(BookProblem::Missing, env.path(u"missing.vsk"_s))}));
    QVERIFY(!QFileInfo::exists(env.path(u"missing.vsk"_s)));
    QCOMPARE(bookDb().path(), old);
    QCOMPARE(DataModule::instance().caption(), captionOf(old));
    QVERIFY(dialogs.calls.isEmpty());
}

void TestBookFiles::readOnlyBook()
{
    Env env;
    const QString book = env.makeBook(env.path(u"ro.vsk"_s), {}, {}, 2);
    QVERIFY(QFile::setPermissions(book, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ScriptedPrompts user;
    user.answer(book);
    ScriptedBookDialogs dialogs;
    QVERIFY(openBookCommand(dialogs));
    QCOMPARE(user.texts().mid(1), QStringList{u"文件“%1”是只读的，只能查看，不能保存修改。"_s.arg(book)});
    QVERIFY(bookDb().isReadOnly());
    QCOMPARE(bookDb().scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 2);
    QVERIFY(!execStatement(bookDb(), u"DELETE FROM Contract"_s));
    QCOMPARE(Env::contracts(book), 2);
    QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
}

void TestBookFiles::bookOpenInAnotherCopy()
{
    Env env;
    const QString book = env.makeBook(env.path(u"shared.vsk"_s), {}, {});
    QVERIFY(saveRememberedFile(book));
    {
        // Another running copy holds the book: said once, and the book is used.
        QLockFile other(BookLock::lockPathFor(book));
        QVERIFY(other.tryLock(0));
        ScriptedPrompts user;
        ScriptedBookDialogs dialogs;
        QVERIFY(chooseDataFile(dialogs));
        QCOMPARE(user.texts(), QStringList{bookInUseMessage(book)});
        QCOMPARE(appState().currentFile, book);
        DataModule::instance().bookLock().release();
    }
    // A copy that died left its lock behind: taken over without a word.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile dead(BookLock::lockPathFor(book));
        dead.tryLock(0);
        _exit(0);
    }
    QVERIFY(child > 0);
    waitpid(child, nullptr, 0);
    QVERIFY(QFile::exists(BookLock::lockPathFor(book)));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    QVERIFY(chooseDataFile(dialogs));
    QCOMPARE(user.texts(), QStringList());
    QVERIFY(DataModule::instance().bookLock().isHeld());
    DataModule::instance().bookLock().release();
}

namespace {
int indexCount(const QString &file)
{
    Db db;
    db.open(file, Db::Mode::ReadOnly);
    return db.scalar(u"SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"_s).toInt();
}
} // namespace

void TestBookFiles::olderBookGainsLinkIndexes()
{
    Env env;
    const QString book = env.makeBook(env.path(u"old.vsk"_s), {}, {}, 2);
    {
        Db db;
        db.open(book);
        for (const char *name : {"idxTradeContID", "idxAttachmentContID", "idxClassRecordCID"})
            db.exec(u"DROP INDEX "_s + QLatin1String(name));
    }
    // Read-only: used as it is.
    QVERIFY(QFile::setPermissions(book, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(connectDataFile(bookDb(), book));
    QCOMPARE(bookDb().scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 2);
    bookDb().close();
    QCOMPARE(indexCount(book), 0);
    // Writable: the indexes are added.
    QVERIFY(QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(connectDataFile(bookDb(), book));
    bookDb().close();
    QCOMPARE(indexCount(book), 3);
}

void TestBookFiles::quotesInPaths()
{
    Env env;
    const QString folder = env.path(u"O'Brien \"合同\" 'x'"_s);
    ScriptedPrompts user;
    user.answer(folder + u"/it's \"mine\""_s);
    ScriptedBookDialogs dialogs;
    dialogs.newBooks = {ScriptedBookDialogs::newBookAnswer(u"a'b\"c"_s, u"a'b\"c"_s, u"'; DROP TABLE SysUser; --"_s)};
    QVERIFY(newBookCommand(dialogs));
    const QString made = folder + u"/it's \"mine\".vsk"_s;
    QCOMPARE(bookDb().path(), made);
    QCOMPARE(DataModule::instance().caption(), u"it's \"mine\".vsk - 青杉合同管理"_s);
    bookDb().close();

    ScriptedPrompts again;
    again.answer(made);
    ScriptedBookDialogs dialogs2;
    dialogs2.logins = {u"a'b\"c"_s};
    QVERIFY(openBookCommand(dialogs2));
    QCOMPARE(dialogs2.calls, QStringList{u"TFLogin '; DROP TABLE SysUser; --|"_s + made});
    QCOMPARE(again.texts(), QStringList{u"*.vsk (*.vsk)"_s});
}

QTEST_GUILESS_MAIN(TestBookFiles)
#include "tst_bookfiles.moc"
