#pragma once
// Where attachments live and what they are called: the attachment folder,
// the path of a stored AttName, the extension, title and size texts shown
// when adding, and the private folder of extracted copies.
//
// Thread-safety: pure functions over AppEnv; GUI thread.

#include <QString>

class AttachmentPaths {
public:
    // AppEnv::appDir() + "attachment/".
    static QString attachmentDir();

    // The file an AttName of modes 0-2 refers to: an absolute path as it
    // is; a name carrying a drive letter or backslashes (a book written
    // on Windows) cannot exist here and gives an empty text,
    // unless a file of that very name is in the attachment folder; any
    // other name is a file in the attachment folder. Blanks at the ends
    // are removed unless the untrimmed path names an existing file.
    static QString resolve(const QString &attName);

    // From the last dot, dot included; empty when the name has none.
    static QString extension(const QString &fileName);
    // The default title: the file name up to its first dot.
    static QString title(const QString &fileName);
    // The size display text: bytes / 1024 rounded, thousands separated by
    // "," and " KB" after it ("%.0n KB"), whatever the locale.
    static QString sizeText(qint64 bytes);
    // sizeText of a file's size; 0 KB when it cannot be read.
    static QString fileSizeText(const QString &path);

    // The user's private folder for extracted copies, created 0700 under
    // AppEnv::tempDir() and checked to be ours. Empty with a reason in
    // *error when it cannot be had.
    static QString privateDir(QString *error);
    // The name of an extracted copy without its unique part: "vesk_",
    // the first three characters of the text before the first dot of
    // title + extension, then (after the unique part) "." and the rest.
    // Returns {prefix, suffix} with unsafe characters replaced.
    static std::pair<QString, QString> extractedNameParts(const QString &title, const QString &extension);
};
