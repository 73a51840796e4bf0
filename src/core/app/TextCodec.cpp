#include "app/TextCodec.h"

#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {
// What the UTF-8 reading of a GBK text shows: a GBK Hanzi whose bytes are
// also UTF-8 reads as a character of U+0080..U+07FF (or, rarely, of a
// private or unassigned plane). These are the ones no book holds; Latin-1,
// Latin Extended-A, pinyin, modern Greek and Cyrillic letters stay plausible.
bool neverInBook(char32_t c)
{
    if (c < 0x80)
        return false;
    if (c < 0xA0)
        return true; // C1 controls
    if (c < 0x180)
        return false; // Latin-1, Latin Extended-A
    if (c < 0x250)
        return c < 0x1CD || c > 0x1DC; // Latin Extended-B, but pinyin's ǎ ǐ ǒ ǔ ǖ ǘ ǚ ǜ
    if (c < 0x370)
        return true; // IPA, modifier letters, combining marks
    if (c < 0x400)
        return c < 0x386 || c > 0x3CE; // Greek beyond the modern letters, Coptic
    if (c < 0x460)
        return false;
    if (c < 0x490)
        return true; // historic Cyrillic, Cyrillic combining marks
    if (c < 0x500)
        return false;
    if (c < 0x800)
        return true; // Cyrillic Supplement, Armenian, Hebrew, Arabic, Syriac, Thaana, NKo
    if (c >= 0xE000 && c < 0xF900)
        return true;     // private use
    return c >= 0x40000; // unassigned planes, tags, private use planes
}

enum class Letters : unsigned char { None, Latin, Greek, Cyrillic };

Letters lettersOf(char32_t c)
{
    if (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7)
        return Letters::Latin;
    if (c >= 0x370 && c < 0x400)
        return Letters::Greek;
    if (c >= 0x400 && c < 0x530)
        return Letters::Cyrillic;
    return Letters::None;
}

// What the GB18030 reading of an older book's text is made of.
bool bookLike(char32_t c)
{
    return c < 0x80 || (c >= 0x3000 && c < 0x3040) // CJK symbols and punctuation
        || (c >= 0x3400 && c < 0x4DC0) || (c >= 0x4E00 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00) // Hanzi
        || (c >= 0xFF00 && c < 0xFFF0)                                                               // full width
        || c == 0xB7 || c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x203B) // ·×÷ —‘’“”…‰※
        || c == 0x2116 || (c >= 0x2160 && c <= 0x216B) || (c >= 0x2460 && c <= 0x249B); // № Ⅻ ①⑴⒈
}

bool bookLike(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (!bookLike(c))
            return false;
    }
    return true;
}

// Strict UTF-8, in pieces; notes whether the text needs what a book never
// holds, or runs letters of two scripts together ("ŷԪ").
struct Utf8Scan {
    bool odd = false;
    Letters previous = Letters::None;

    // The count of bytes at the end that begin a sequence the next piece
    // ends (0 to 3), or -1 when the bytes are not UTF-8.
    int scan(const char *s, qsizetype n)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(s);
        const auto *end = p + n;
        while (p < end) {
            if (*p < 0x80) {
                // ASCII a word at a time: most texts are mostly ASCII.
                while (end - p >= 8) {
                    quint64 w;
                    std::memcpy(&w, p, 8);
                    if (w & 0x8080808080808080ULL)
                        break;
                    p += 8;
                }
                while (p < end && *p < 0x80)
                    ++p;
                previous = Letters::None;
                continue;
            }
            const unsigned char c = *p;
            int len;
            char32_t min;
            char32_t cp;
            if ((c & 0xE0) == 0xC0) {
                len = 2;
                min = 0x80;
                cp = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                len = 3;
                min = 0x800;
                cp = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                len = 4;
                min = 0x10000;
                cp = c & 0x07;
            } else {
                return -1;
            }
            const qsizetype have = std::min<qsizetype>(len, end - p);
            for (qsizetype i = 1; i < have; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return -1;
                cp = (cp << 6) | (p[i] & 0x3F);
            }
            if (have < len)
                return int(have);
            if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            if (neverInBook(cp))
                odd = true;
            const Letters letters = len == 2 ? lettersOf(cp) : Letters::None;
            if (letters != Letters::None && previous != Letters::None && letters != previous)
                odd = true;
            previous = letters;
            p += len;
        }
        return 0;
    }
};

QString gbText(const char *data, qsizetype len)
{
    QStringDecoder gb("GB18030");
    if (!gb.isValid())
        return QString::fromUtf8(data, len);
    return gb(QByteArrayView(data, len));
}

// True when UTF-8 reads the bytes; else `gb` holds their GB18030 reading.
bool utf8Wins(const char *data, qsizetype len, QString *gb)
{
    Utf8Scan scan;
    const bool valid = scan.scan(data, len) == 0;
    // Two bytes of valid UTF-8 are one character of U+0080..U+07FF: alone,
    // it is rather a one-Hanzi text (a surname: 陆 reads "½", 路 "·").
    if (valid && !scan.odd && len != 2)
        return true;
    *gb = gbText(data, len);
    return !valid ? false : !bookLike(*gb);
}
} // namespace

bool isAsciiText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

bool readsAsUtf8(const char *data, qsizetype len)
{
    QString gb;
    return len <= 0 || utf8Wins(data, len, &gb);
}

QString decodeLegacyText(const char *data, qsizetype len)
{
    if (!data || len <= 0)
        return QString();
    if (isAsciiText(data, len))
        return QString::fromLatin1(data, len);
    QString gb;
    if (utf8Wins(data, len, &gb))
        return QString::fromUtf8(data, len);
    return gb;
}

bool fileReadsAsUtf8(QIODevice &file, bool *readable)
{
    constexpr qsizetype kPiece = 1 << 16;
    const qint64 start = file.pos();
    *readable = true;
    QByteArray buf(kPiece + 4, Qt::Uninitialized);
    Utf8Scan scan;
    qsizetype carried = 0;
    bool valid = true;
    for (;;) {
        const qint64 n = file.read(buf.data() + carried, kPiece);
        if (n < 0) {
            *readable = false;
            break;
        }
        if (std::memchr(buf.constData() + carried, 0, size_t(n))) {
            *readable = false; // UTF-16 without a byte order mark, or no text at all
            file.seek(start);
            return false;
        }
        const qsizetype size = carried + qsizetype(n);
        const int rest = scan.scan(buf.constData(), size);
        if (rest < 0 || (n == 0 && rest > 0)) {
            valid = false;
            break;
        }
        if (n == 0)
            break;
        std::memmove(buf.data(), buf.constData() + size - rest, size_t(rest));
        carried = rest;
    }
    if (valid && !scan.odd) {
        file.seek(start);
        return true;
    }
    // Read again as GB18030: whether it can be, and whether it reads as a book's text.
    file.seek(start);
    QStringDecoder gb("GB18030");
    bool gbReadable = *readable && gb.isValid();
    bool like = true;
    while (gbReadable && !file.atEnd()) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty())
            break;
        const QString text = gb(piece);
        if (std::memchr(piece.constData(), 0, size_t(piece.size())) || text.contains(QChar::ReplacementCharacter))
            gbReadable = false;
        like = like && bookLike(text);
    }
    gbReadable = gbReadable && !gb.hasError();
    file.seek(start);
    if (valid && !(gbReadable && like))
        return true;
    *readable = gbReadable;
    return false;
}
