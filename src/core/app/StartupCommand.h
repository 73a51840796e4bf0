#pragma once
// What the command line asks of this run. The system has already split
// argv, so a data file path with blanks arrives in pieces: they are joined
// by one blank. The path is used as given (no trimming, no unquoting).

#include <QString>
#include <QStringList>

struct StartupCommand {
    enum Kind {
        NoArguments,
        CommandWord, // "createLink", "deskLink" or "startLink" (exact case)
        DataFile
    };
    Kind kind = NoArguments;
    QString word; // CommandWord
    QString path; // DataFile

    // args: the arguments after the program name.
    static StartupCommand parse(const QStringList &args);
    static bool isCommandWord(const QString &text);
};
