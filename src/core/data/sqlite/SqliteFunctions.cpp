#include "data/sqlite/SqliteFunctions.h"

#include "app/TextCodec.h"

#include <QByteArray>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace {

// book_text(x): the UTF-8 form of a text, so comparisons and LIKE give the
// same result on an older book whose texts are GBK bytes. Anything that is
// not text, and text that reads as UTF-8 (TextCodec decides), comes back
// unchanged.
void bookTextFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if (readsAsUtf8(p, n)) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const QByteArray utf8 = decodeLegacyText(p, n).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// The searched text of book_contains, folded once per statement.
struct Needle {
    std::string folded;
    bool hasLetters = false;
    // "%" and "_" typed into the search act as LIKE's wildcards; the
    // pattern is '%text%', matched by SQLite's own LIKE.
    std::string likePattern;
};

bool containsFolded(std::string_view hay, const Needle &needle)
{
    const std::string_view n = needle.folded;
    if (n.empty())
        return true;
    if (hay.size() < n.size())
        return false;
    if (!needle.hasLetters)
        return memmem(hay.data(), hay.size(), n.data(), n.size()) != nullptr;
    const size_t last = hay.size() - n.size();
    for (size_t i = 0; i <= last; ++i) {
        if (foldAscii(hay[i]) != n[0])
            continue;
        size_t k = 1;
        while (k < n.size() && foldAscii(hay[i + k]) == n[k])
            ++k;
        if (k == n.size())
            return true;
    }
    return false;
}

// book_contains(x, text): whether book_text(x) LIKE '%text%', without an
// escape character, in one call: letters A-Z match either case as LIKE's
// do, and a UTF-8 value is searched as it is stored. Text without a
// wildcard is a plain substring search.
void bookContainsFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const Needle *needle = static_cast<const Needle *>(sqlite3_get_auxdata(ctx, 1));
    Needle made;
    if (!needle) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
        made.folded.assign(t ? t : "", size_t(sqlite3_value_bytes(argv[1])));
        if (made.folded.find_first_of("%_") != std::string::npos)
            made.likePattern = '%' + made.folded + '%';
        for (char &c : made.folded) {
            made.hasLetters = made.hasLetters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            c = foldAscii(c);
        }
        needle = &made;
        // Kept for the next rows of the statement while the text stays the same.
        sqlite3_set_auxdata(ctx, 1, new Needle(made), [](void *p) { delete static_cast<Needle *>(p); });
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    if (!p) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    std::string_view hay(p, size_t(n));
    QByteArray decoded;
    if (!readsAsUtf8(p, n)) {
        decoded = decodeLegacyText(p, n).toUtf8();
        hay = std::string_view(decoded.constData(), size_t(decoded.size()));
    }
    if (!needle->likePattern.empty()) {
        // sqlite3_strlike reads up to a NUL: the value is copied when it is not one already.
        const std::string value(hay);
        sqlite3_result_int(ctx, sqlite3_strlike(needle->likePattern.c_str(), value.c_str(), 0) == 0 ? 1 : 0);
        return;
    }
    sqlite3_result_int(ctx, containsFolded(hay, *needle) ? 1 : 0);
}
} // namespace

void registerBookFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "book_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               bookTextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "book_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, bookContainsFunction, nullptr, nullptr, nullptr);
}
