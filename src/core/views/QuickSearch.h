#pragma once
// Quick search: one text from the contract toolbar's search box, looked for
// in every field that VIEWCFG marks for searching. The typed text is always a
// bound value; "%" and "_" in it act as LIKE's wildcards, and nothing escapes.
//
// Thread-safety: runs on the thread that owns the Db (the GUI thread).

#include "data/ListQuery.h"

#include <QString>
#include <QStringList>

class Db;

// Fields of `table` that quick search looks at: the VIEWCFG rows marked
// IsSeach with ValueType 1, in SeachTaxis order, each checked against the
// table's real columns (a name that is no column of the table is left out)
// and spelled as the table spells it. Throws DbError.
QStringList searchFields(Db &db, const QString &table);

// The OR of one "book_contains(<field>, ?)" test per search field (the
// field's text LIKE '%<text>%', no escape character), with the text
// as the value once per field: "(book_contains(A, ?) OR book_contains(B, ?) )".
// An empty text gives an empty condition; no search field gives "0 = 1".
// Throws DbError.
ListQuery buildSearchCondition(Db &db, const QString &table, const QString &text);

// The search box text without leading and trailing blanks (and control
// characters).
QString trimSearchText(const QString &text);

// The statement a click of "查询" gives the contract list: with an empty
// (or blank) box the current list statement unchanged, else every contract
// below `level` that the search condition finds. The result becomes the
// current list statement. Throws DbError.
ListQuery quickSearchStatement(Db &db, const QString &boxText, int level, const ListQuery &current);
