#pragma once
// The statements of both kinds of book are written with `?` for each
// value, as SQLite takes them; the server numbers its placeholders.

#include <QString>

class PgSqlText {
public:
    // `?` outside quoted texts and comments becomes $1, $2, … in order;
    // nothing else changes. Skipped whole: '…' strings ('' inside), E'…'
    // strings (backslash escapes), "…" names, dollar-quoted bodies
    // ($$…$$, $tag$…$tag$), -- comments and /* */ comments, nested.
    static QString translate(const QString &sql, int *count = nullptr);
    // Where the quoted text or comment starting at `i` ends (one past it);
    // `i` itself when none starts there.
    static qsizetype skipQuoted(const QString &sql, qsizetype i);
};
