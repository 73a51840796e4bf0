/*
 * Tokenizes UTF-8 workbook markup held in a growing buffer and reports start tags, end tags and
 * text through the three handlers given to the constructor. The caller writes bytes into space()
 * and then calls scan(), which checks an optional XML declaration once and then calls token()
 * repeatedly; token() handles comments and CDATA itself and hands everything else to text(),
 * startTag() or endTag(). Each step returns Done with the position after its token, NeedMore when
 * the buffer ends inside the token, or GiveUp. Unscanned bytes are moved to the start of the
 * buffer, where the next chunk completes them. m_where moves from Prolog to Root at the first
 * start tag and to Epilog when the stack of open names empties, and it decides which text and tags
 * are accepted.
 */
#include "records/SheetScanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names of ASCII letters only: any other name is left to expat.
bool isNameStart(char c)
{
    // Setting bit 0x20 maps 'A'..'Z' onto 'a'..'z', so one range test covers both cases; for
    // example 'Q' (0x51) becomes 'q' (0x71). Punctuation that this changes stays outside the
    // range. Bytes of 0x80 and above are negative chars and fail the test, so a name with a
    // non-ASCII letter makes the scanner give up.
    const char l = char(c | 0x20);
    return (l >= 'a' && l <= 'z') || c == '_' || c == ':';
}
// Digits, '.' and '-' may follow the first character of a name but may not start it.
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

char *skipBlanks(char *p, char *end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

// The length of the character of two or more bytes at p when it is one XML
// allows; 0 when the buffer ends within it, -1 when it is none.
int multiByteLength(const char *at, const char *end)
{
    // Works on unsigned bytes so that lead bytes compare from 0xC2 up. lo and hi bound only the
    // second byte; they are narrowed for the lead bytes whose full range would allow overlong
    // forms, surrogates or code points past U+10FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(at);
    const unsigned char c = p[0];
    int len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        // Continuation bytes, the overlong leads 0xC0 and 0xC1, and 0xF5 and above cannot start a
        // character.
        return -1;
    }
    // room counts from the lead byte, so byte i exists only while i < room. Example: a three-byte
    // lead with two bytes left gives room 2; byte 1 is checked, and at i = 2 the function returns
    // 0, so the caller waits for more input.
    const qsizetype room = end - at;
    for (int i = 1; i < len; ++i) {
        if (i >= room)
            return 0;
        if (p[i] < (i == 1 ? lo : 0x80) || p[i] > (i == 1 ? hi : 0xBF))
            return -1;
    }
    // This test runs after the loop, so p[2] is known to lie inside the buffer.
    if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)
        return -1; // U+FFFE, U+FFFF
    return len;
}

// True when [p, end) holds only characters XML allows (a carriage return
// only with `cr`: expat turns it into a line feed elsewhere).
bool validChars(const char *p, const char *end, bool cr)
{
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        // Printable ASCII, including '<' and '&', passes here. The callers use this only on
        // comment and CDATA bodies, whose end has already been found.
        if (c >= 0x20 && c < 0x80) {
            ++p;
        } else if (c == '\n' || c == '\t' || (c == '\r' && cr)) {
            ++p;
        } else if (c >= 0x80) {
            const int n = multiByteLength(p, end);
            // A character cut off at `end` counts as invalid here, because the span is already
            // complete.
            if (n <= 0)
                return false;
            p += n;
        } else {
            return false;
        }
    }
    return true;
}

// A character reference's code point as UTF-8 into `out`; its length, or 0
// for one XML does not allow.
int encode(char32_t u, char *out)
{
    // `out` needs room for four bytes. Tab, line feed, carriage return and printable ASCII take
    // one byte; other code points below 0x20 are refused on the next line.
    if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0x80)) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF || u > 0x10FFFF)
        return 0;
    // Example: U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = char(0xE0 | (u >> 12));
        out[1] = char(0x80 | ((u >> 6) & 0x3F));
        out[2] = char(0x80 | (u & 0x3F));
        return 3;
    }
    // Only code points from 0x10000 to 0x10FFFF reach here, so the lead byte is 0xF0 to 0xF4.
    out[0] = char(0xF0 | (u >> 18));
    out[1] = char(0x80 | ((u >> 12) & 0x3F));
    out[2] = char(0x80 | ((u >> 6) & 0x3F));
    out[3] = char(0x80 | (u & 0x3F));
    return 4;
}

// The reference at p ('&'): its length in the markup, with what it stands
// for in `out`/`outLen`; 0 when the buffer ends within it, -1 when it is
// none of the predefined entities or a character reference.
int reference(const char *p, const char *end, char *out, int *outLen)
{
    constexpr int kLongest = 12; // "&#x0010FFFF;"
    // The search for ';' covers only the first 12 bytes, the length of the longest reference
    // accepted. If no ';' is found and fewer than 12 bytes are left, the reference may still
    // complete; with 12 or more bytes left it cannot.
    const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(std::min<qsizetype>(end - p, kLongest))));
    if (!semi)
        return end - p < kLongest ? 0 : -1;
    // name is the text between '&' and ';', and length counts both of them; for example "&amp;"
    // gives the name "amp" and length 5.
    const std::string_view name(p + 1, size_t(semi - p - 1));
    const int length = int(semi - p + 1);
    *outLen = 1;
    if (name == "lt")
        *out = '<';
    else if (name == "gt")
        *out = '>';
    else if (name == "amp")
        *out = '&';
    else if (name == "quot")
        *out = '"';
    else if (name == "apos")
        *out = '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        // Only a lowercase 'x' marks hexadecimal. "&#X41;" is read as decimal with the digit 'X'
        // and is refused.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return -1;
        char32_t u = 0;
        for (const char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                v = (d | 0x20) - 'a' + 10;
            if (v < 0)
                return -1;
            u = u * (hex ? 16 : 10) + char32_t(v);
            // The limit is checked after every digit, so a long run of digits cannot overflow
            // char32_t; "&#x110000;" fails at its sixth digit.
            if (u > 0x10FFFF)
                return -1;
        }
        *outLen = encode(u, out);
        if (*outLen == 0)
            return -1;
    } else {
        return -1;
    }
    return length;
}

// The value of an attribute as expat gives it: references replaced, each
// tab or line feed a space. False when it holds what is left to expat.
bool decodeValue(const char *p, const char *end, std::string *out)
{
    // This is called only once startTag has the whole value, so a reference cut off by the value's
    // end (n == 0) fails in the same way as an invalid one.
    while (p < end) {
        if (*p == '&') {
            char ref[4];
            int len = 0;
            const int n = reference(p, end, ref, &len);
            if (n <= 0)
                return false;
            out->append(ref, size_t(len));
            p += n;
        } else {
            // Tab and line feed become a space, as XML attribute-value normalization requires.
            // startTag has already refused carriage returns, so none arrive here.
            out->push_back(*p == '\t' || *p == '\n' ? ' ' : *p);
            ++p;
        }
    }
    return true;
}

// memcmp() == 0 written out, for the short names of a tag.
bool sameBytes(const char *a, const char *b, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool startsWith(const char *p, const char *end, std::string_view prefix)
{
    return end - p >= qsizetype(prefix.size()) && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// True while [p, end) may still become `prefix` as more bytes come.
bool mayStartWith(const char *p, const char *end, std::string_view prefix)
{
    // Compares only the bytes that are present. For example, "<?x" checked against "<?xml " is
    // true, while "<?xml " itself is false because it is already complete.
    return end - p < qsizetype(prefix.size()) && std::memcmp(p, prefix.data(), size_t(end - p)) == 0;
}

const char *find(const char *p, const char *end, std::string_view what)
{
    const std::string_view in(p, size_t(end - p));
    // std::string_view::find keeps the search within [p, end), which need not end in a NUL.
    const size_t at = in.find(what);
    return at == std::string_view::npos ? nullptr : p + at;
}
} // namespace

// Stores the handlers and the pointer that is passed back to each of them as its first argument.
SheetScanner::SheetScanner(void *data, StartHandler start, EndHandler end, TextHandler text)
    : m_data(data), m_start(start), m_end(end), m_text(text)
{
}

// Grows m_buf so that the m_len unscanned bytes plus `size` more fit, and returns where the new
// bytes go. resize may move the buffer, so no pointer into it is kept across calls. The buffer
// never shrinks.
char *SheetScanner::space(qsizetype size)
{
    if (qsizetype(m_buf.size()) < m_len + size)
        m_buf.resize(size_t(m_len + size));
    return m_buf.data() + m_len;
}

SheetScanner::Result SheetScanner::scan(qsizetype added, bool last)
{
    // The buffer now holds the remainder from the last call followed by the new bytes. `added`
    // must not exceed the size last asked of space().
    m_len += added;
    char *const begin = m_buf.data();
    char *const end = begin + m_len;
    char *p = begin;
    // The declaration is checked only once, before anything else. m_begun stays false while only
    // part of "<?xml " has arrived, so the check repeats with the next chunk.
    if (!m_begun && p < end) {
        // When the part has ended, a partial prefix can never complete, so the scanner gives up.
        if (mayStartWith(p, end, "<?xml "))
            return last ? Result::GiveUp : Result::More;
        // "<?xml" followed by anything but a space (a tab, for example) is not handled here. It
        // goes on to token(), which gives up on "<?".
        if (startsWith(p, end, "<?xml ")) {
            char *after = nullptr;
            const Step s = declaration(p, end, &after);
            if (s == Step::GiveUp || (s == Step::NeedMore && last))
                return Result::GiveUp;
            if (s == Step::NeedMore)
                return Result::More;
            p = after;
        }
        m_begun = true;
    }
    // Tokens are taken until one needs bytes that have not arrived yet; that token's start becomes
    // the remainder.
    while (p < end) {
        char *after = nullptr;
        const Step s = token(p, end, &after);
        if (s == Step::GiveUp)
            return Result::GiveUp;
        if (s == Step::NeedMore)
            break;
        p = after;
    }
    // Moves the unfinished token to the start of the buffer. The handlers have already seen
    // everything before it, and the next space() call appends after it.
    m_len = end - p;
    if (m_len > 0)
        std::memmove(begin, p, size_t(m_len));
    if (!last)
        return Result::More;
    // When the part has ended, every byte must be consumed and the root element closed. A part
    // that ends inside an open element, after a partial tag, or without any element at all gives
    // GiveUp.
    return m_len == 0 && m_where == Where::Epilog ? Result::End : Result::GiveUp;
}

SheetScanner::Step SheetScanner::token(char *p, char *end, char **after)
{
    if (*p != '<')
        return text(p, end, after);
    // A single '<' cannot yet tell a tag from a comment or an end tag.
    if (end - p < 2)
        return Step::NeedMore;
    if (p[1] == '/')
        return endTag(p, end, after);
    if (p[1] == '!') {
        if (startsWith(p, end, "<!--")) {
            // "--" ends a comment's text and must be followed by '>'.
            const char *dashes = find(p + 4, end, "--");
            // end - dashes < 3 means the byte after "--" has not arrived yet.
            if (!dashes || end - dashes < 3)
                return Step::NeedMore;
            // A comment produces no event; its text is only checked.
            if (dashes[2] != '>' || !validChars(p + 4, dashes, true))
                return Step::GiveUp;
            *after = const_cast<char *>(dashes) + 3;
            return Step::Done;
        }
        // CDATA is accepted only inside the document element; anywhere else it falls through to
        // the GiveUp below.
        if (m_where == Where::Root && startsWith(p, end, "<![CDATA[")) {
            const char *close = find(p + 9, end, "]]>");
            if (!close)
                return Step::NeedMore;
            if (!validChars(p + 9, close, false))
                return Step::GiveUp;
            // An empty section, "<![CDATA[]]>", hands over nothing.
            if (close > p + 9)
                m_text(m_data, p + 9, int(close - (p + 9)));
            *after = const_cast<char *>(close) + 3;
            return Step::Done;
        }
        // A partial "<!--" or "<![CDATA[" waits for more bytes. Anything else after "<!", such as
        // a DOCTYPE, makes the scanner give up.
        if (mayStartWith(p, end, "<!--") || (m_where == Where::Root && mayStartWith(p, end, "<![CDATA[")))
            return Step::NeedMore;
        return Step::GiveUp;
    }
    // "<?" also arrives here, and startTag gives up on it because '?' cannot start a name.
    return startTag(p, end, after);
}

SheetScanner::Step SheetScanner::text(char *p, char *end, char **after)
{
    if (m_where != Where::Root) {
        // Outside the document element only blanks.
        char *q = skipBlanks(p, end);
        // Non-blank text before or after the document element gives up. Blanks are consumed
        // without an event.
        if (q < end && *q != '<')
            return Step::GiveUp;
        *after = q;
        return Step::Done;
    }
    // run marks the first byte not yet handed to m_text. flush hands over [run, q), so plain text
    // between references goes out in one call.
    char *q = p;
    char *run = p;
    const auto flush = [&] {
        if (q > run)
            m_text(m_data, run, int(q - run));
    };
    bool needMore = false;
    while (q < end) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '<')
            break;
        // ']' and '&' leave this fast path: ']' may start the forbidden "]]>", and '&' starts a
        // reference.
        if ((c >= 0x20 && c < 0x80 && c != '&' && c != ']') || c == '\n' || c == '\t') {
            ++q;
        } else if (c >= 0xE1 && c <= 0xEC && end - q >= 3 && (q[1] & 0xC0) == 0x80 && (q[2] & 0xC0) == 0x80) {
            q += 3; // most Hanzi, without a call
        } else if (c >= 0x80) {
            const int n = multiByteLength(q, end);
            if (n < 0)
                return Step::GiveUp;
            if (n == 0) {
                needMore = true;
                break;
            }
            q += n;
        } else if (c == ']') {
            // With fewer than three bytes, "]]>" cannot yet be told from plain text.
            if (end - q < 3) {
                needMore = true;
                break;
            }
            if (q[1] == ']' && q[2] == '>')
                return Step::GiveUp;
            ++q;
        } else if (c == '&') {
            char ref[4];
            int len = 0;
            const int n = reference(q, end, ref, &len);
            if (n < 0)
                return Step::GiveUp;
            if (n == 0) {
                needMore = true;
                break;
            }
            // The text before a reference goes out first, so the events keep document order; the
            // reference's bytes then go out in a call of their own.
            flush();
            m_text(m_data, ref, len);
            q += n;
            run = q;
        } else {
            return Step::GiveUp; // a control character or a carriage return
        }
    }
    flush();
    // Partial text is handed over with Done, so the remainder starts at the incomplete character
    // or reference. NeedMore is returned only when nothing was consumed, which stops scan() from
    // taking a token of zero length.
    if (needMore && q == p)
        return Step::NeedMore;
    *after = q;
    return Step::Done;
}

SheetScanner::Step SheetScanner::startTag(char *p, char *end, char **after)
{
    // A second root element after the first has closed gives up, as does a name that does not
    // start with an ASCII letter, '_' or ':'.
    if (m_where == Where::Epilog || !isNameStart(p[1]))
        return Step::GiveUp;
    char *const name = p + 1;
    char *q = name;
    while (q < end && isNameChar(*q))
        ++q;
    char *const nameEnd = q;
    // Pointers into m_buf are kept here, and are turned into NUL-terminated strings only once the
    // whole tag has arrived. A tag cut off at the end of a chunk therefore leaves the buffer
    // unchanged for the retry.
    struct Attribute {
        char *name, *nameEnd, *value, *valueEnd;
        qsizetype decoded; // offset in m_decoded, or -1 for the value as written
        bool decode;       // references, tabs or line feeds in it
    };
    // A tag with more than 32 attributes makes the scanner give up, leaving the part to expat.
    Attribute attrs[32];
    int count = 0;
    // m_decoded holds the decoded values of this tag only, and attribute pointers into it are
    // valid only during the m_start call.
    m_decoded.clear();
    bool empty = false;
    for (;;) {
        // blanks records where the whitespace began, so an attribute that follows a value without
        // a blank, such as a="1"b="2", is refused below.
        char *const blanks = q;
        q = skipBlanks(q, end);
        if (q >= end)
            return Step::NeedMore;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (end - q < 2)
                return Step::NeedMore;
            if (q[1] != '>')
                return Step::GiveUp;
            q += 2;
            empty = true;
            break;
        }
        if (q == blanks || !isNameStart(*q) || count == int(std::size(attrs)))
            return Step::GiveUp;
        Attribute &a = attrs[count];
        a.name = q;
        while (q < end && isNameChar(*q))
            ++q;
        a.nameEnd = q;
        q = skipBlanks(q, end);
        if (q >= end)
            return Step::NeedMore;
        if (*q != '=')
            return Step::GiveUp;
        q = skipBlanks(q + 1, end);
        if (q >= end)
            return Step::NeedMore;
        if (*q != '"' && *q != '\'')
            return Step::GiveUp;
        a.value = q + 1;
        // memchr finds the matching quote, so the other quote character may appear inside the
        // value, as in 'say "hi"'.
        a.valueEnd = static_cast<char *>(std::memchr(a.value, *q, size_t(end - a.value)));
        if (!a.valueEnd)
            return Step::NeedMore;
        q = a.valueEnd + 1;
        a.decoded = -1;
        a.decode = false;
        // A '>' inside a value is accepted; a '<' is not.
        for (const char *v = a.value; v < a.valueEnd;) {
            const auto c = static_cast<unsigned char>(*v);
            if (c >= 0x20 && c < 0x80 && c != '<' && c != '&') {
                ++v;
            } else if (c == '&' || c == '\t' || c == '\n') {
                a.decode = true; // below, once the tag is whole
                ++v;
            } else if (c >= 0x80) {
                const int n = multiByteLength(v, a.valueEnd);
                if (n <= 0)
                    return Step::GiveUp;
                v += n;
            } else {
                return Step::GiveUp; // '<', a carriage return or a control character
            }
        }
        ++count;
    }
    // A name twice in one tag is an error expat words.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (attrs[i].nameEnd - attrs[i].name == attrs[j].nameEnd - attrs[j].name &&
                sameBytes(attrs[i].name, attrs[j].name, attrs[i].nameEnd - attrs[i].name))
                return Step::GiveUp;
    // Decoded values are appended one after another, each ending in a NUL. Offsets are stored
    // rather than pointers because m_decoded may reallocate as it grows.
    for (int i = 0; i < count; ++i) {
        Attribute &a = attrs[i];
        if (a.decode) {
            a.decoded = qsizetype(m_decoded.size());
            if (!decodeValue(a.value, a.valueEnd, &m_decoded))
                return Step::GiveUp;
            m_decoded.push_back('\0');
        }
    }
    // The whole tag is here: its names and values end where they are.
    const qsizetype nameSize = nameEnd - name;
    // The NULs written below replace bytes that are already consumed: a blank or '=' after a name,
    // the closing quote after a value, and a blank, '>' or '/' after the tag name.
    m_attrs.clear();
    for (int i = 0; i < count; ++i) {
        Attribute &a = attrs[i];
        *a.nameEnd = '\0';
        *a.valueEnd = '\0';
        m_attrs.push_back(a.name);
        m_attrs.push_back(a.decoded < 0 ? a.value : m_decoded.data() + a.decoded);
    }
    m_attrs.push_back(nullptr);
    *nameEnd = '\0';
    // The first start tag moves the scanner into Root; from then on, text and CDATA are read as
    // content.
    m_where = Where::Root;
    m_start(m_data, name, m_attrs.data());
    // An empty-element tag sends its end event at once and is never pushed. When it is the root
    // element, it also closes the document.
    if (empty) {
        m_end(m_data, name);
        if (m_openSizes.empty())
            m_where = Where::Epilog;
    } else {
        // Names are stored back to back, with their lengths in m_openSizes; after <a><bc>, m_open
        // is "abc" and m_openSizes is {1, 2}.
        m_open.append(name, size_t(nameSize));
        m_openSizes.push_back(nameSize);
    }
    *after = q;
    return Step::Done;
}

SheetScanner::Step SheetScanner::endTag(char *p, char *end, char **after)
{
    char *const name = p + 2;
    // "</" alone waits for the name.
    if (name >= end)
        return Step::NeedMore;
    // An end tag with no element open gives up.
    if (!isNameStart(*name) || m_openSizes.empty())
        return Step::GiveUp;
    char *q = name;
    while (q < end && isNameChar(*q))
        ++q;
    char *const nameEnd = q;
    q = skipBlanks(q, end);
    if (q >= end)
        return Step::NeedMore;
    if (*q != '>')
        return Step::GiveUp;
    const qsizetype size = m_openSizes.back();
    // The name must equal the one pushed last, which is compared against the tail of m_open.
    // Example: with m_open "abc" and sizes {1, 2}, "</bc>" matches and "</b>" does not.
    if (nameEnd - name != size || !sameBytes(name, m_open.data() + m_open.size() - size_t(size), size))
        return Step::GiveUp;
    *nameEnd = '\0';
    m_end(m_data, name);
    m_open.resize(m_open.size() - size_t(size));
    m_openSizes.pop_back();
    // Closing the root moves the scanner to Epilog, where only blanks, comments and the end of
    // input are accepted.
    if (m_openSizes.empty())
        m_where = Where::Epilog;
    *after = q + 1;
    return Step::Done;
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?> and the shorter
// forms; any other declaration is left to expat.
SheetScanner::Step SheetScanner::declaration(char *p, char *end, char **after)
{
    // A declaration with no "?>" within 4096 bytes gives up instead of being buffered further.
    const char *close = find(p, end, "?>");
    if (!close)
        return end - p > 4096 ? Step::GiveUp : Step::NeedMore;
    // Starts at the blank after "<?xml", which startsWith has already checked.
    const char *q = p + 5;
    const char *const names[] = {"version", "encoding", "standalone"};
    int next = 0;
    for (;;) {
        const char *blanks = q;
        while (q < close && isBlank(*q))
            ++q;
        if (q == close)
            break;
        // Every pseudo-attribute must follow a blank.
        if (q == blanks)
            return Step::GiveUp;
        const char *name = q;
        while (q < close && isNameChar(*q))
            ++q;
        // version first, then encoding and standalone when there, in this order
        const std::string_view n(name, size_t(q - name));
        int k = 0;
        while (k < 3 && n != names[k])
            ++k;
        // Once a name is accepted, next holds its index while its value is checked and one more
        // afterwards, so each later name needs a higher index. Example: "encoding" first fails the
        // next == 0 test, and "version" twice fails k < next.
        if (k == 3 || k < next || (next == 0 && k != 0))
            return Step::GiveUp;
        next = k;
        while (q < close && isBlank(*q))
            ++q;
        if (q == close || *q != '=')
            return Step::GiveUp;
        ++q;
        while (q < close && isBlank(*q))
            ++q;
        if (q == close || (*q != '"' && *q != '\''))
            return Step::GiveUp;
        const char quote = *q++;
        // The value must end before "?>".
        const char *valueEnd = static_cast<const char *>(std::memchr(q, quote, size_t(close - q)));
        if (!valueEnd)
            return Step::GiveUp;
        std::string value(q, size_t(valueEnd - q));
        q = valueEnd + 1;
        if (next == 0 && value != "1.0")
            return Step::GiveUp;
        if (next == 1) {
            // Setting bit 0x20 lowers ASCII letters, so "UTF-8" and "utf-8" both pass; '-' and '8'
            // already have that bit.
            for (char &c : value)
                c = char(c | 0x20);
            if (value != "utf-8")
                return Step::GiveUp;
        }
        if (next == 2 && value != "yes" && value != "no")
            return Step::GiveUp;
        ++next;
    }
    // A declaration without any pseudo-attribute, such as "<?xml ?>", gives up.
    if (next == 0)
        return Step::GiveUp;
    *after = const_cast<char *>(close) + 2;
    return Step::Done;
}
