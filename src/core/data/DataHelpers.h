#pragma once
// Small shared routines: one statement with a success flag, record
// identifiers, and file-name and folder routines. No state; GUI thread
// or any thread with its own Db.

#include <QString>
#include <QVariantList>

class Db;

// Runs one statement with bound values. A text that is empty after
// trimming blanks and control characters is not run. False on any
// failure; no message is shown.
bool execStatement(Db &db, const QString &sql, const QVariantList &values = {});

// Whether the contract still has its row, then held against deletion
// until the caller's transaction ends: a row written for it (a payment,
// an installment, an attachment) in that transaction cannot be left
// without its contract by another user deleting it meanwhile. Throws DbError.
bool lockContract(Db &db, const QString &contractId);

// A new GUID: 36 upper-case hexadecimal characters in groups 8-4-4-4-12,
// without braces.
QString newRecordId();

// The part of a file name before its first "."; the whole name when it
// has none.
QString fileBaseName(const QString &fileName);

// True when the path names an existing directory.
bool dirExists(const QString &path);

// The user's documents folder (XDG), created when missing, without a
// trailing separator; empty when it cannot be determined.
QString documentsDir();

// Where file dialogs start: the open book's folder, else the documents folder.
QString dialogFolder();

// The text with every "." removed.
QString removeDots(const QString &text);
