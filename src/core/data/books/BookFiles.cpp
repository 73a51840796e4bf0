/*
 * Opens, creates and switches the contract book the program works on, either an SQLite file or a
 * server book named by a connection address. connectDataFile opens and checks a book on a given Db
 * and hands it over only on success. The start-up paths and the menu commands build on it, check
 * the password with loginToBook and make the book current with finishOpening. Switching away from
 * an open book is tried first on the spare connection, so a refused password leaves the open book
 * in place. New files are built under a scratch name and then renamed.
 */
#include "data/books/BookFiles.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "app/Settings.h"
#include "data/books/CommandLineBook.h"
#include "data/DataHelpers.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "data/server/PgConnection.h"
#include "data/server/ServerAddress.h"
#include "data/server/ServerPasswords.h"
#include "data/books/Schema.h"
#include "data/server/ServerSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
// Run in chooseDataFile on a first run, before the default file is looked for; it is empty until
// setFirstRunHook sets it.
std::function<void()> g_firstRunHook;

// Told when a password is refused during start-up, after which the program ends; kMenuRefused is
// the menu commands' message, after which the open book stays as it was.
const QString kStartRefused = u"当前输入的密码不正确，程序将关闭。"_s;
const QString kMenuRefused = u"密码错误不能被打开"_s;

Prompts &prompts() { return Prompts::current(); }

// The server's words of the last refused server connection, for its message.
QString g_serverError;

bool isServer(const QString &path) { return ServerAddress::isServerAddress(path); }

// A remembered or given book that may be tried: a server is tried as it is.
bool bookMayExist(const QString &path) { return isServer(path) || QFileInfo::exists(path); }

// The typed password of a server that asked for one, kept for this run.
bool askServerPassword(const QString &address)
{
    // A cancelled prompt gives false and remembers nothing; otherwise the typed text, even an
    // empty one, is remembered for the address before true is returned.
    const std::optional<QString> typed = prompts().inputText(
        u"连接服务器账本"_s, u"服务器账本“%1”的密码："_s.arg(ServerAddress::displayName(address)), QString(), true);
    if (!typed)
        return false;
    ServerPasswords::remember(address, *typed);
    return true;
}

// connectDataFile, asking once for a server's password when it wants one.
bool connectAsking(Db &conn, const QString &path, BookProblem *problem)
{
    // problem must not be null here, since it is read. Only a NeedsPassword refusal leads to a
    // prompt; any other problem, or a cancelled prompt, returns false with *problem as the first
    // attempt set it.
    if (connectDataFile(conn, path, problem))
        return true;
    if (*problem != BookProblem::NeedsPassword || !askServerPassword(path))
        return false;
    if (connectDataFile(conn, path, problem))
        return true;
    ServerPasswords::remember(path, QString()); // a wrong password is not tried again
    return false;
}

// A file or folder the user marked read-only is used read-only, even by
// a user (root) whom the system would let write anyway.
bool markedReadOnly(const QFileInfo &fi)
{
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !fi.isWritable() || !(fi.permissions() & anyWrite);
}

// Makes the book on the book connection the current one.
void finishOpening(const QString &path)
{
    // currentFile is set first for either kind of book, and announceOpened is the last step on
    // both paths.
    appState().currentFile = path;
    if (isServer(path)) {
        // Several users share a server book: no lock, the server's rights decide.
        DataModule::instance().bookLock().release();
        if (DataModule::instance().bookDb().isReadOnly())
            prompts().inform(u"服务器账本“%1”只能查看，不能保存修改：您的数据库用户没有修改合同的权限。"_s.arg(
                ServerAddress::bookTitle(path)));
        DataModule::instance().announceOpened(path);
        return;
    }
    if (DataModule::instance().bookDb().isReadOnly())
        prompts().inform(u"文件“%1”是只读的，只能查看，不能保存修改。"_s.arg(path));
    // A lock already held elsewhere only warns: the file book is still opened.
    if (!DataModule::instance().bookLock().acquire(path))
        prompts().inform(bookInUseMessage(path));
    DataModule::instance().announceOpened(path);
}

// Opened: the book is current. Refused: its password was refused. Unusable: it could not be used
// and a warning was shown.
enum class Switch { Opened, Refused, Unusable };

// Tests a book on the spare connection and switches the book connection to it when its password
// passes; the caption and the book connection stay as they were otherwise. An unusable
// file has been reported.
Switch testThenSwitch(const QString &path, BookDialogs &dialogs)
{
    DataModule &dm = DataModule::instance();
    // connectDataFile announces a book only when it succeeds, so the caption needs putting back
    // only after the spare connection has taken the new book.
    const QString oldCaption = dm.caption();
    BookProblem problem = BookProblem::None;
    if (!connectAsking(dm.spareDb(), path, &problem)) {
        prompts().warn(bookProblemMessage(problem, path));
        return Switch::Unusable;
    }
    if (loginToBook(dm.spareDb(), dialogs) == LoginResult::Refused) {
        dm.restoreCaption(oldCaption);
        return Switch::Refused;
    }
    // The book connection is opened only after the password passed on the spare one;
    // connectDataFile leaves conn untouched on failure, so the open book survives this failure
    // too.
    if (!connectDataFile(dm.bookDb(), path, &problem)) {
        dm.restoreCaption(oldCaption);
        prompts().warn(bookProblemMessage(problem, path));
        return Switch::Unusable;
    }
    finishOpening(path);
    return Switch::Opened;
}

// Start-up: the book connection is pointed straight at the file.
Switch openAtStart(const QString &path, BookDialogs &dialogs)
{
    // No book is open yet, so the password is checked on the book connection itself, which is
    // closed again on refusal.
    Db &bookDb = DataModule::instance().bookDb();
    BookProblem problem = BookProblem::None;
    if (!connectAsking(bookDb, path, &problem)) {
        prompts().warn(bookProblemMessage(problem, path));
        return Switch::Unusable;
    }
    if (loginToBook(bookDb, dialogs) == LoginResult::Refused) {
        bookDb.close();
        return Switch::Refused;
    }
    finishOpening(path);
    return Switch::Opened;
}

QString createFailureReason(const DbError &e)
{
    // The low byte of an extended SQLite code is its primary code, so SQLITE_IOERR_WRITE (778 = 10
    // + 3×256) lands on SQLITE_IOERR (10).
    switch (e.code() & 0xff) {
    case SQLITE_FULL: return u"磁盘空间不足。"_s;
    case SQLITE_IOERR: return u"写入文件时出错，磁盘可能已满。"_s;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY: return u"文件夹不能写入。"_s;
    default: return u"数据库错误：%1"_s.arg(e.message());
    }
}

void reportCreateFailure(const QString &path, const QString &reason)
{
    prompts().error(u"无法创建合同数据库文件“%1”。\n%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

// A hidden name in the folder of path that names no file yet.
QString scratchName(const QString &path)
{
    const QFileInfo fi(path);
    for (;;) {
        // For a target myCont.vsk the name looks like .myCont.vsk.00a3f1c2.tmp: a random 32-bit
        // value as eight zero-padded hex digits, drawn again until the name is unused. It lies in
        // the target's own folder, so the later rename stays within that folder.
        const QString name = u".%1.%2.tmp"_s.arg(fi.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                     QLatin1Char('0'));
        const QString candidate = QDir(fi.absolutePath()).filePath(name);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void removeScratch(const QString &scratch)
{
    QFile::remove(scratch);
    // SQLite's rollback journal beside the file, which can be left behind when building stopped
    // part way.
    QFile::remove(scratch + u"-journal"_s);
}

// How a step of the start-up ends.
enum class Start { Opened, Closed, ChooseAgain };

// The new-book dialog at start-up. A refused password on an existing file
// closes the program; a failure that was reported lets the user choose again.
Start createAtStart(const QString &suggested, BookDialogs &dialogs)
{
    // The suggested path only seeds the dialog. currentFile takes the path the user accepted
    // before the file is made. createDataFile has already reported every failure other than a
    // refused password.
    const NewBookChoice made = dialogs.newBook(suggested);
    if (!made.accepted)
        return Start::Closed;
    appState().currentFile = made.path;
    const CreateOutcome out = createDataFile(made.path, made.password, made.hint, dialogs);
    if (out.ok())
        return Start::Opened;
    if (out.status == CreateOutcome::Refused) {
        prompts().inform(kStartRefused);
        return Start::Closed;
    }
    return Start::ChooseAgain;
}

// The start dialog until a book is open or the user quits.
bool startDialog(BookDialogs &dialogs)
{
    AppState &st = appState();
    for (;;) {
        const OpenChoice choice = dialogs.chooseBook();
        if (choice.kind == OpenChoice::Quit)
            return false;
        // Connected, the server book is opened as a chosen file is; otherwise
        // (cancelled, refused, reported) the start dialog comes back.
        if (choice.kind == OpenChoice::ConnectServer) {
            if (connectServerCommand(dialogs))
                return true;
            continue;
        }
        st.currentFile = choice.path;
        if (choice.kind == OpenChoice::CreateNew) {
            const Start made = createAtStart(choice.path, dialogs);
            if (made == Start::ChooseAgain)
                continue;
            return made == Start::Opened;
        }
        // A refused password ends the start-up with false; an unusable book has been warned about,
        // and the dialog comes back.
        switch (openAtStart(choice.path, dialogs)) {
        case Switch::Opened: return true;
        case Switch::Refused: return false;
        case Switch::Unusable: continue;
        }
    }
}

// First run, or a remembered file that exists.
Start openRemembered(const QString &path, BookDialogs &dialogs)
{
    // A refused password is told with kStartRefused and closes the program; an unusable book,
    // already warned about, sends the caller on to the start dialog.
    switch (openAtStart(path, dialogs)) {
    case Switch::Opened: return Start::Opened;
    case Switch::Refused: prompts().inform(kStartRefused); return Start::Closed;
    case Switch::Unusable: break;
    }
    return Start::ChooseAgain;
}
} // namespace

// A remembered file equal to this marks a first run; it is also the suggested name for the first
// new-book dialog.
QString firstTimeMarker() { return u"firsttime"_s; }

QString defaultFirstFile()
{
    // Falls back to the program's folder when documentsDir() gives an empty string.
    QString dir = documentsDir();
    if (dir.isEmpty())
        dir = QDir::cleanPath(AppEnv::appDir());
    return dir + u"/myCont.vsk"_s;
}

QString withBookExtension(const QString &path)
{
    return path.contains(u".vsk"_s) ? path : path + u".vsk"_s;
}

QString bookFileFilter() { return u"*.vsk (*.vsk)"_s; }


// Example: /d/myCont.vsk at month 03, day 07, second 09 gives stem myCont and
// /d/myCont_030709.vsk. If that exists, /d/myCont_030709_2.vsk is tried, then _3 and so on. A name
// with no dot keeps its whole name as stem and gets no extension.
QString datedBookName(const QString &path, const QDateTime &when)
{
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = lastDot < 0 ? QString() : name.mid(lastDot);
    const QString stem = ext.isEmpty() ? name : name.left(name.indexOf(ext));
    const QString dated = stem + u"_"_s + when.toString(u"MMdd"_s) + when.toString(u"ss"_s);
    const QDir dir = fi.absoluteDir();
    QString candidate = dir.filePath(dated + ext);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(u"%1_%2%3"_s.arg(dated).arg(n).arg(ext));
    return candidate;
}

bool connectDataFile(Db &conn, const QString &path, BookProblem *problem)
{
    // problem may be null. Every failure goes through fail, and conn is assigned only at the very
    // end of a success, so after any failure conn still holds what it held before.
    auto fail = [problem](BookProblem p) {
        if (problem)
            *problem = p;
        return false;
    };
    if (problem)
        *problem = BookProblem::None;
    if (isServer(path)) {
        Db db;
        try {
            db.open(path);
            // A server without a Contract table is not a book; g_serverError is left alone, since
            // bookProblemMessage has its own text for NotBook.
            if (!db.tableExists(u"Contract"_s))
                return fail(BookProblem::NotBook);
            // The owner brings the book up to this version; a failure there
            // leaves it as it was, still usable.
            if (!db.isReadOnly()) {
                try {
                    prepareServerBook(*db.server());
                } catch (const DbError &) {
                }
            }
        } catch (const DbError &e) {
            // Kept for bookProblemMessage, which shows it for every server problem except None,
            // NotBook and NeedsPassword. A failing tableExists lands here as well and is counted
            // as a refusal.
            g_serverError = e.message();
            return fail(PgConnection::needsPassword(e) ? BookProblem::NeedsPassword : BookProblem::ServerRefused);
        }
        conn = std::move(db);
        DataModule::instance().announceBook(path);
        return true;
    }
    const QFileInfo fi(path);
    if (!fi.isFile())
        return fail(BookProblem::Missing);
    // A read-only folder counts as well, since SQLite writes its rollback journal beside the file.
    const bool readOnly = markedReadOnly(fi) || markedReadOnly(QFileInfo(fi.absolutePath()));
    // A damaged file is refused as what it is: not a usable book.
    auto failWith = [&fail](const DbError &e) {
        const int rc = e.code() & 0xff;
        return fail(rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? BookProblem::NotDatabase : BookProblem::CannotOpen);
    };
    Db db;
    try {
        db.open(path, readOnly ? Db::Mode::ReadOnly : Db::Mode::ReadWrite);
        // Opening alone need not read the file; this query reads the schema, so a file that is no
        // database fails here and is sorted by failWith.
        db.scalar(u"SELECT count(*) FROM sqlite_master"_s);
    } catch (const DbError &e) {
        return failWith(e);
    }
    try {
        if (!db.tableExists(u"Contract"_s))
            return fail(BookProblem::NotBook);
        // Reads the first page of the contract table, where damage shows first.
        db.scalar(u"SELECT ID FROM Contract LIMIT 1"_s);
    } catch (const DbError &e) {
        return failWith(e);
    }
    if (!readOnly) {
        // Books made by earlier versions have no indexes; they only speed
        // things up, so a book that refuses them (locked) is used without.
        try {
            createLinkIndexes(db);
        } catch (const DbError &) {
        }
    }
    // Only after every check does the connection replace conn, and only then is the book
    // announced.
    conn = std::move(db);
    DataModule::instance().announceBook(path);
    return true;
}

QString bookProblemMessage(BookProblem problem, const QString &path)
{
    // For a server, problems without a text of their own (ServerRefused, Missing, NotDatabase,
    // CannotOpen) show the server's last error. For a file, ServerRefused and NeedsPassword share
    // the generic cannot-open text. None gives an empty string in both cases.
    if (isServer(path)) {
        const QString name = ServerAddress::bookTitle(path);
        switch (problem) {
        case BookProblem::NotBook: return u"服务器账本“%1”中没有合同表，不能打开。"_s.arg(name);
        case BookProblem::NeedsPassword: return u"没有输入密码，服务器账本“%1”没有连接。"_s.arg(name);
        case BookProblem::None: return QString();
        default: return g_serverError;
        }
    }
    const QString p = QDir::toNativeSeparators(path);
    switch (problem) {
    case BookProblem::None: break;
    case BookProblem::Missing: return u"文件“%1”不存在。"_s.arg(p);
    case BookProblem::NotDatabase: return u"文件“%1”不是合同数据库文件（不是SQLite数据库），不能打开。"_s.arg(p);
    case BookProblem::NotBook: return u"文件“%1”不是合同数据库文件（其中没有合同表），不能打开。"_s.arg(p);
    case BookProblem::CannotOpen:
    case BookProblem::ServerRefused:
    case BookProblem::NeedsPassword: return u"无法打开文件“%1”。"_s.arg(p);
    }
    return QString();
}

QString bookInUseMessage(const QString &path)
{
    return u"文件“%1”已在另一个青杉合同管理窗口中打开。两处同时修改时，请先刷新再修改。"_s.arg(QDir::toNativeSeparators(path));
}

LoginResult loginToBook(Db &conn, BookDialogs &dialogs)
{
    // An unreadable password record counts as a refusal, and a book with no password set is
    // entered without asking. Otherwise the login dialog decides, given the stored hint, the
    // book's path and the stored password.
    StoredPassword stored;
    try {
        stored = readStoredPassword(conn);
    } catch (const DbError &) {
        return LoginResult::Refused;
    }
    if (!stored.isSet())
        return LoginResult::Allowed;
    return dialogs.login(stored.hint, conn.path(), stored.pword) ? LoginResult::Allowed : LoginResult::Refused;
}

CreateOutcome createDataFile(const QString &path, const QString &password, const QString &hint,
                             BookDialogs &dialogs)
{
    CreateOutcome out;
    // out.path may change to a dated name below. out.status is set only on the existing-file
    // branch and on success, so every other return keeps the status CreateOutcome starts with.
    out.path = path;
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath();
    if (!dirExists(folder) && !QDir().mkpath(folder)) {
        reportCreateFailure(path, u"文件夹“%1”不能创建。"_s.arg(QDir::toNativeSeparators(folder)));
        return out;
    }
    // Yes opens the existing file through the spare connection and maps Opened, Refused and
    // Unusable onto the outcome. No builds the new book under datedBookName's unused name in the
    // same folder.
    if (fi.exists()) {
        const bool openIt = prompts().askYesNo(u"当前文件已经存在，是否要打开此文件,或者新建另一文件名？\n"
                                               "\"是\"则打开此文件,\"否\"则新建另一个文件名以日期结尾"_s,
                                               QString(), PromptIcon::Information, false);
        if (openIt) {
            switch (testThenSwitch(path, dialogs)) {
            case Switch::Opened: out.status = CreateOutcome::OpenedExisting; break;
            case Switch::Refused: out.status = CreateOutcome::Refused; break;
            case Switch::Unusable: out.status = CreateOutcome::Failed; break;
            }
            return out;
        }
        out.path = datedBookName(path, AppEnv::now());
    }
    // Checked once the final name is known, so a read-only folder is reported before any scratch
    // file is made.
    if (markedReadOnly(QFileInfo(folder))) {
        reportCreateFailure(out.path, u"文件夹不能写入。"_s);
        return out;
    }

    // Built under a scratch name and renamed, so no half-made book is left
    // behind and an existing file is never replaced.
    const QString scratch = scratchName(out.path);
    try {
        Db db;
        db.open(scratch, Db::Mode::ReadWriteCreate);
        createSchema(db);
        // The password goes into the scratch database too, so the renamed file already carries it.
        storePassword(db, password, hint);
        db.close();
    } catch (const DbError &e) {
        removeScratch(scratch);
        reportCreateFailure(out.path, createFailureReason(e));
        return out;
    }
    // On failure the scratch file and its journal are removed, so the folder holds nothing new.
    if (!QFile::rename(scratch, out.path)) {
        removeScratch(scratch);
        reportCreateFailure(out.path, u"文件不能改名保存。"_s);
        return out;
    }
    BookProblem problem = BookProblem::None;
    // The new book goes straight onto the book connection without loginToBook. If it cannot be
    // opened, the failure is reported and the renamed file stays on disk.
    if (!connectDataFile(DataModule::instance().bookDb(), out.path, &problem)) {
        reportCreateFailure(out.path, bookProblemMessage(problem, out.path));
        return out;
    }
    finishOpening(out.path);
    out.status = CreateOutcome::Created;
    return out;
}

bool chooseDataFile(BookDialogs &dialogs)
{
    AppState &st = appState();
    st.currentFile = readRememberedFile();
    // On a first run, an existing default file is opened like a remembered one. Otherwise the
    // new-book dialog is shown with the marker as its suggestion.
    if (st.currentFile == firstTimeMarker()) {
        if (g_firstRunHook)
            g_firstRunHook();
        const QString first = defaultFirstFile();
        if (QFileInfo::exists(first)) {
            st.currentFile = first;
            switch (openRemembered(first, dialogs)) {
            case Start::Opened: return true;
            case Start::Closed: return false;
            case Start::ChooseAgain: return startDialog(dialogs);
            }
        }
        st.currentFile = firstTimeMarker();
        switch (createAtStart(firstTimeMarker(), dialogs)) {
        case Start::Opened: return true;
        case Start::Closed: return false;
        case Start::ChooseAgain: break;
        }
        st.currentFile = firstTimeMarker(); // nothing made: the next start is a first run again
        return startDialog(dialogs);
    }
    // A remembered book is tried only when it is set and is either a server address or an existing
    // file. Any other case, or an unusable book, leads to the start dialog.
    if (!st.currentFile.isEmpty() && bookMayExist(st.currentFile)) {
        switch (openRemembered(st.currentFile, dialogs)) {
        case Start::Opened: return true;
        case Start::Closed: return false;
        case Start::ChooseAgain: break;
        }
    }
    return startDialog(dialogs);
}

bool openStartupFile(const QString &argument, BookDialogs &dialogs)
{
    QTextStream err(stderr);
    const QString path = commandLineBook(argument, err);
    appState().currentFile = path;
    // A path that is neither a server address nor an existing file falls back to the ordinary
    // start-up, which sets currentFile again from the remembered book.
    if (!bookMayExist(path))
        return chooseDataFile(dialogs);
    switch (openRemembered(path, dialogs)) {
    case Start::Opened: return true;
    case Start::Closed: return false;
    case Start::ChooseAgain: break;
    }
    return startDialog(dialogs);
}

bool openBookCommand(BookDialogs &dialogs)
{
    const QString path = prompts().openFile(u"打开合同数据库"_s, AppEnv::appDir(), bookFileFilter());
    // An empty path from the dialog means it was cancelled, and gives false.
    return !path.isEmpty() && openBookFile(path, dialogs);
}

bool openBookFile(const QString &path, BookDialogs &dialogs)
{
    switch (testThenSwitch(path, dialogs)) {
    case Switch::Opened: return true;
    // A refused password here only informs the user; the book that was open stays current.
    case Switch::Refused: prompts().inform(kMenuRefused); return false;
    case Switch::Unusable: return false;
    }
    return false;
}

bool newBookCommand(BookDialogs &dialogs)
{
    const QString name = prompts().saveFile(u"新建合同数据库"_s, AppEnv::appDir(), bookFileFilter());
    if (name.isEmpty())
        return false;
    // The extension is added before the new-book dialog, and the path that dialog accepts is the
    // one created.
    const NewBookChoice made = dialogs.newBook(withBookExtension(name));
    if (!made.accepted)
        return false;
    const CreateOutcome out = createDataFile(made.path, made.password, made.hint, dialogs);
    // A refusal can come only from opening an existing file of that name.
    if (out.status == CreateOutcome::Refused)
        prompts().inform(kMenuRefused);
    return out.ok();
}

QString serverAddressOf(const ServerBookChoice &c)
{
    return ServerAddress::conninfoOf({{u"service"_s, c.service},
                                     {u"host"_s, c.host},
                                     {u"port"_s, c.port},
                                     {u"dbname"_s, c.database},
                                     {u"user"_s, c.user},
                                     {u"sslmode"_s, c.sslMode}});
}

ServerBookChoice serverChoiceOf(const QString &address)
{
    ServerBookChoice c;
    // Keys the address holds beyond these six are skipped, because value() gives a null pointer
    // for a key not in the hash.
    const QHash<QString, QString *> fields = {{u"service"_s, &c.service}, {u"host"_s, &c.host},
                                              {u"port"_s, &c.port},       {u"dbname"_s, &c.database},
                                              {u"user"_s, &c.user},       {u"sslmode"_s, &c.sslMode}};
    for (const auto &[key, value] : ServerAddress::settingsOf(address))
        if (QString *field = fields.value(key))
            *field = value;
    return c;
}

ServerBookChoice defaultServerChoice()
{
    ServerBookChoice initial;
    initial.host = u"localhost"_s;
    // 5432 is PostgreSQL's default port.
    initial.port = u"5432"_s;
    // Empty when USER is not set.
    initial.user = qEnvironmentVariable("USER");
    initial.sslMode = u"prefer"_s;
    return initial;
}

bool connectServerCommand(BookDialogs &dialogs)
{
    const QString current = appState().currentFile;
    // The dialog starts from the open server book's settings, or from defaults when the current
    // book is a file or there is none.
    const ServerBookChoice initial = isServer(current) ? serverChoiceOf(current) : defaultServerChoice();
    const ServerBookChoice chosen = dialogs.connectServer(initial);
    if (!chosen.accepted)
        return false;
    const QString address = serverAddressOf(chosen);
    // Remembered before the probe connects, even when empty.
    ServerPasswords::remember(address, chosen.password);
    // A database without a book gets one when the user agrees.
    try {
        Db probe;
        try {
            probe.open(address);
        } catch (const DbError &e) {
            // Only a password demand is retried, once, after a prompt. A cancelled prompt or any
            // other error is rethrown to the outer catch, which reports it.
            if (!PgConnection::needsPassword(e) || !askServerPassword(address))
                throw;
            probe.open(address);
        }
        // A book is created in an empty server database only for a user who may write and who
        // agrees; createSchema then takes its server path.
        if (!probe.tableExists(u"Contract"_s)) {
            if (probe.isReadOnly()) {
                prompts().warn(u"服务器数据库“%1”中没有合同账本，您的数据库用户也不能新建。"_s.arg(
                    ServerAddress::bookTitle(address)));
                return false;
            }
            if (!prompts().askYesNo(u"服务器数据库“%1”中还没有合同账本。是否在其中新建一个？"_s.arg(
                                        ServerAddress::bookTitle(address)),
                                    QString(), PromptIcon::Question, true))
                return false;
            createSchema(probe);
        }
    } catch (const DbError &e) {
        prompts().fail(u"无法连接服务器账本。"_s, e.message());
        return false;
    }
    // The probe goes out of scope with the try block. The book is then opened through openBookFile
    // like any other, password check included.
    return openBookFile(address, dialogs);
}

bool changePasswordCommand(BookDialogs &dialogs)
{
    Db &db = DataModule::instance().bookDb();
    if (!db.isOpen())
        return false;
    if (db.isReadOnly()) {
        prompts().inform(u"文件“%1”是只读的，不能修改密码。"_s.arg(db.path()));
        return false;
    }
    // Success is told only when the dialog reports the password changed.
    if (!dialogs.changePassword(db))
        return false;
    prompts().inform(u"密码修改成功。"_s);
    return true;
}

void setFirstRunHook(std::function<void()> hook) { g_firstRunHook = std::move(hook); }
