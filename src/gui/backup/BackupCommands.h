#pragma once
// The backup commands behind the backup dialog and the due check: they
// change the in-memory settings, make the copy and say the outcome through
// Prompts. BakCount goes back to 0 only when a copy exists.
//
// Thread-safety: GUI thread only.

#include "backup/BookBackup.h"

#include <QString>

class Db;
class QWidget;

class BackupCommands {
public:
    // BakPath that "默    认" restores.
    static QString defaultPath();
    // "我的文档": the documents folder followed by "/vadudev", created when
    // missing. Returns the folder.
    static QString documentsPath();

    // "应用参数": BakDays, BakAuto and BakPath into memory and Config.ini,
    // then "设置成功。" (or why Config.ini was not written).
    static void applyParams(int days, bool automatic, const QString &path);

    // "开始备份" after its "应用参数": a copy under the plain name; when
    // that name is taken and the user agrees, one under a free random name.
    // The copy is made on a thread and a connection of its own, with a
    // progress window over `parent` whose 取消 stops it without a file.
    static BackupResult startBackup(Db &book, QWidget *parent = nullptr);

    // The due check's copy under a free random name, without questions. Of
    // the clients of a server book, only the first to find it due on a day
    // makes it (the day is kept in the book, BackupDay); the others come
    // back with Failure::DoneElsewhere and count it as made.
    static BackupResult autoBackup(Db &book, QWidget *parent = nullptr);
    // The status bar text after an automatic backup.
    static QString autoBackupStatus(const BackupResult &result);

    // A copy exists: the count starts again and today becomes the day of
    // the last backup, kept in Config.ini at once.
    static void noteBackupMade();

    // "浏览路径": shows the backup folder in the file manager when it exists.
    static void showFolder(const QString &bakPath);
};
