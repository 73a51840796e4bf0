#include "data/server/PgSqlText.h"

using namespace Qt::StringLiterals;

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// A quoted text from the quote at `i`: a doubled quote inside ends and
// reopens it, which skips the same; with `backslashes`, a backslash takes
// the next character with it.
qsizetype skipString(const QString &sql, qsizetype i, bool backslashes)
{
    const QChar quote = sql.at(i);
    const qsizetype n = sql.size();
    for (qsizetype k = i + 1; k < n; ++k) {
        const QChar c = sql.at(k);
        if (backslashes && c == u'\\')
            ++k;
        else if (c == quote)
            return k + 1;
    }
    return n;
}

// /* … */ with comments inside it, as the server reads them.
qsizetype skipBlockComment(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    int depth = 0;
    for (qsizetype k = i; k < n; ++k) {
        if (sql.at(k) == u'/' && k + 1 < n && sql.at(k + 1) == u'*') {
            ++depth;
            ++k;
        } else if (sql.at(k) == u'*' && k + 1 < n && sql.at(k + 1) == u'/') {
            ++k;
            if (--depth == 0)
                return k + 1;
        }
    }
    return n;
}

// $tag$ … $tag$ from the `$` at `i`; `i` when no dollar quote starts there
// ($1 is a placeholder, a$ part of a name).
qsizetype skipDollarQuoted(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    if (i > 0 && isWordChar(sql.at(i - 1)))
        return i;
    qsizetype k = i + 1;
    if (k < n && sql.at(k).isDigit())
        return i;
    while (k < n && sql.at(k) != u'$' && (sql.at(k).isLetterOrNumber() || sql.at(k) == u'_'))
        ++k;
    if (k >= n || sql.at(k) != u'$')
        return i;
    const QString tag = sql.mid(i, k - i + 1);
    const qsizetype end = sql.indexOf(tag, k + 1);
    return end < 0 ? n : end + tag.size();
}

} // namespace

qsizetype PgSqlText::skipQuoted(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql.at(i);
    const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
    if (c == u'\'' || c == u'"')
        return skipString(sql, i, false);
    if ((c == u'E' || c == u'e') && next == u'\'' && (i == 0 || !isWordChar(sql.at(i - 1))))
        return skipString(sql, i + 1, true);
    if (c == u'-' && next == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (c == u'/' && next == u'*')
        return skipBlockComment(sql, i);
    if (c == u'$')
        return skipDollarQuoted(sql, i);
    return i;
}

QString PgSqlText::translate(const QString &sql, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int next = 1;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype stop = skipQuoted(sql, i);
        if (stop != i) {
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (sql.at(i) == u'?')
            out += u'$' + QString::number(next++);
        else
            out += sql.at(i);
        ++i;
    }
    if (count)
        *count = next - 1;
    return out;
}
