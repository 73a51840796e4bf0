#pragma once
// Which contract book is open: choosing one at start-up, opening and
// creating books from the File menu, and the password check before a
// book is used. Core decides; the dialogs behind BookDialogs only collect
// what the user chose. GUI thread only.

#include <QDateTime>
#include <QString>
#include <functional>

class Db;

// What the start dialog OpenBookDialog returned.
struct OpenChoice {
    enum Kind { Quit, OpenExisting, CreateNew, ConnectServer };
    Kind kind = Quit;
    QString path; // with ".vsk" for CreateNew
};

// What the connect dialog ServerBookDialog returned: a server book's
// settings (empty ones left to libpq's defaults) and a typed password, which
// is kept in memory for this run only.
struct ServerBookChoice {
    bool accepted = false;
    QString service;
    QString host;
    QString port;
    QString database;
    QString user;
    QString sslMode;
    QString password;
};

// What NewBookDialog returned; accepted only after checkNewBookPasswords.
struct NewBookChoice {
    bool accepted = false;
    QString path;
    QString password;
    QString hint;
};

// The dialogs of this unit. The Qt ones are in gui/data/QtBookDialogs.h;
// tests answer them from a script.
class BookDialogs {
public:
    virtual ~BookDialogs() = default;
    // Start dialog: open a file, name a new file, connect to a server book
    // (its dialog follows, connectServer), or quit.
    virtual OpenChoice chooseBook() = 0;
    // New-book dialog for a path ("firsttime" shows the default first
    // file). 确定 runs checkNewBookPasswords and stays open while it
    // refuses.
    virtual NewBookChoice newBook(const QString &path) = 0;
    // Password prompt. 确定 closes only when checkLogin(storedPword,
    // typed); returns true then, false when cancelled.
    virtual bool login(const QString &hint, const QString &path, const QString &storedPword) = 0;
    // Change-password dialog on a book. 确定 runs applyPasswordChange and
    // closes on Saved; returns true then, false when cancelled.
    virtual bool changePassword(Db &db) = 0;
    // "连接服务器账本..." dialog, its fields filled from `initial`.
    virtual ServerBookChoice connectServer(const ServerBookChoice &initial) = 0;
};

// Why a file could not be used as a book. A server book: ServerRefused (the
// server's words follow in the message), NeedsPassword (none was given).
enum class BookProblem { None, Missing, NotDatabase, NotBook, CannotOpen, ServerRefused, NeedsPassword };

// The marker of CurrentFile while no book was ever chosen.
QString firstTimeMarker();
// documentsDir + "/myCont.vsk" (AppDir when there is no documents folder).
QString defaultFirstFile();
// ".vsk" appended unless the text ".vsk" occurs anywhere in the path.
QString withBookExtension(const QString &path);
// File dialog filter for books.
QString bookFileFilter();
// The name used instead of an existing path: "<name>_mmddss<ext>" of the
// time given, and when that exists too, "_2", "_3", ... before the
// extension. Never names an existing file.
QString datedBookName(const QString &path, const QDateTime &when);

// Points a connection (the book connection or the spare connection) at a book and announces its
// caption. A file whose folder or file is marked read-only opens
// read-only. False when the file is missing, not an SQLite database or
// has no Contract table; the connection then stays as it was. No message.
// A server address connects to that server book.
bool connectDataFile(Db &conn, const QString &path, BookProblem *problem = nullptr);
// Said once when a book is opened that another running copy has open.
QString bookInUseMessage(const QString &path);
// The message for a file refused by connectDataFile.
QString bookProblemMessage(BookProblem problem, const QString &path);

enum class LoginResult { Allowed, Refused };

// Asks for the password of the book on conn when it has one. Refused when
// the login is cancelled or the SysUser table cannot be read.
LoginResult loginToBook(Db &conn, BookDialogs &dialogs);

struct CreateOutcome {
    enum Status {
        Created,        // a new book, on the book connection
        OpenedExisting, // 是 on an existing file whose password passed, on the book connection
        Refused,        // 是 on an existing file whose password was refused
        Failed          // not created; the message naming the path was shown
    };
    Status status = Failed;
    QString path; // the path actually used
    bool ok() const { return status == Created || status == OpenedExisting; }
};
// Creates a book (schema, seed rows, password) and points the book connection at it.
// The book is built under a temporary name in the same folder and renamed,
// so a failure leaves no file and the book connection as it was. An existing path asks
// whether to open it (是) or make a date-suffixed name (否).
CreateOutcome createDataFile(const QString &path, const QString &password, const QString &hint,
                             BookDialogs &dialogs);

// Start-up without a usable command-line path: remembered file, first
// run, or the start dialog. True when a book is open on the book connection and
// CurrentFile names it; false when the main window must close.
bool chooseDataFile(BookDialogs &dialogs);
// Start-up with a command-line path: opens it when it exists (password
// refused: message, false); otherwise, or when it is no book, as
// chooseDataFile. A server address's password is taken out first
// (commandLineBook): the address is remembered and shown without it.
bool openStartupFile(const QString &path, BookDialogs &dialogs);

// File menu "打开合同数据库...": true when another book is now open (the
// caller then runs openLists).
bool openBookCommand(BookDialogs &dialogs);
// The same for a path chosen otherwise (a book dropped on the main window).
bool openBookFile(const QString &path, BookDialogs &dialogs);
// File menu "新建合同数据库...": true when a new or existing book is now
// open (the caller then runs openLists).
bool newBookCommand(BookDialogs &dialogs);
// The address of a server book (a libpq conninfo; never the password), and
// the settings read back from one.
QString serverAddressOf(const ServerBookChoice &choice);
ServerBookChoice serverChoiceOf(const QString &address);
// What the server dialog offers when no server was chosen before: this
// computer's server on the usual port, as this computer's user.
ServerBookChoice defaultServerChoice();
// File menu "连接服务器账本...": true when a server book is now open (the
// caller then runs openLists). An empty database gets a new book when the
// user agrees.
bool connectServerCommand(BookDialogs &dialogs);

// File menu "修改密码...": true when the password was changed.
bool changePasswordCommand(BookDialogs &dialogs);

// Run once on the first start, before the default first file is used
// (the desktop subsystem writes the file association there).
void setFirstRunHook(std::function<void()> hook);
