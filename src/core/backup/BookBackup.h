#pragma once
// Backup copies of the open book. The copy is taken through SQLite's online
// backup from the open connection, so the book stays open and the copy is
// one consistent state even while another connection writes. It is
// written to a temporary file in the backup folder, checked, and only then
// given its name; an existing file is never replaced.
//
// A server book is written by the server's pg_dump (custom format, one
// snapshot) into the same kind of file, "<database>_yymmdd….dump". Without
// pg_dump on PATH no copy is made: the server's own backup keeps such a book.
//
// Thread-safety: runs on the thread that owns the source connection.

#include <QDate>
#include <QString>
#include <functional>

class Db;

struct BackupResult {
    // NoDumpTool: a server book where pg_dump is not installed; `error` then
    // says the server's own backup applies and is no failure to report.
    // Cancelled: stopped on request, nothing left behind. DoneElsewhere:
    // another client of the server book has taken today's automatic backup.
    enum class Failure { None, NameTaken, NoDumpTool, Cancelled, DoneElsewhere, Other };

    QString path;  // full path of the copy; empty when none was made
    QString error; // why no copy was made: a Chinese sentence, then the system's detail
    Failure failure = Failure::None;

    bool ok() const { return !path.isEmpty(); }
    // No copy, for this reason.
    static BackupResult failed(const QString &error, Failure failure = Failure::Other)
    {
        BackupResult r;
        r.error = error;
        r.failure = failure;
        return r;
    }
};

class BookBackup {
public:
    enum class Suffix {
        None,  // <name>_yymmdd.vsk; fails when that name exists
        Random // <name>_yymmdd_N.vsk, N from 0 to 999; the next free N when taken
    };

    // The folder a BakPath setting names: an absolute path as it is, any
    // other value a folder under AppDir; always ending in "/". Empty, with
    // `error` set, for a Windows path (drive letter or backslashes).
    static QString folderFor(const QString &bakPath, QString *error = nullptr);

    // "<book name without its last extension>_yymmdd<suffix>.vsk".
    static QString fileName(const QString &bookPath, const QDate &day, const QString &suffix = QString());
    // "<database>_yymmdd<suffix>.dump", characters other than letters,
    // digits, "-" and "_" of the database's name made "_".
    static QString dumpName(const QString &database, const QDate &day, const QString &suffix = QString());

    // What a server book without pg_dump says instead of a copy.
    static QString serverBackupApplies();

    // Copies the book open in `book` into the folder of `bakPath`, named for
    // today. Never throws; a failure comes back with its reason.
    static BackupResult makeBackupCopy(Db &book, const QString &bakPath, Suffix suffix);
    // The same with the first random number given (tests).
    static BackupResult makeBackupCopy(Db &book, const QString &bakPath, Suffix suffix, int firstNumber);
    // The same, asking `stop` now and then (from this thread) whether to give
    // up: pg_dump is ended, a file book's copy is dropped before it is named.
    using Stop = std::function<bool()>;
    static BackupResult makeBackupCopy(Db &book, const QString &bakPath, Suffix suffix, const Stop &stop);

private:
    static BackupResult makeBackupCopy(
        Db &book, const QString &bakPath, Suffix suffix, int firstNumber, const Stop &stop);
};
