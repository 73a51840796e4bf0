#pragma once
// A tokenizer for the markup of workbook parts as spreadsheet programs
// write it: elements, attributes, text with the predefined entities and
// character references, comments and CDATA sections, in UTF-8. It hands
// over the events expat would, a few times faster on a large sheet.
// Whatever it does not know or finds wrong (a DOCTYPE, a processing
// instruction, a carriage return, bad UTF-8, a tag that does not match)
// makes it give up; the caller then reads the part again with expat, which
// reads the rest of XML and words the error of a bad part.
//
// Thread-safety: one thread at a time.

#include <QtGlobal>
#include <string>
#include <vector>

class SheetScanner {
public:
    // As expat's: names and attributes are NUL-terminated, the attributes
    // name, value, name, value, ..., null.
    using StartHandler = void (*)(void *data, const char *name, const char **attrs);
    using EndHandler = void (*)(void *data, const char *name);
    using TextHandler = void (*)(void *data, const char *text, int len);
    enum class Result { More, End, GiveUp };

    SheetScanner(void *data, StartHandler start, EndHandler end, TextHandler text);

    // Room for the next `size` bytes of the part, handed over with scan().
    char *space(qsizetype size);
    // Scans the `added` bytes written into space() with what was left of
    // the last ones; `last` once the part has ended.
    Result scan(qsizetype added, bool last);

private:
    enum class Step { Done, NeedMore, GiveUp };
    enum class Where { Prolog, Root, Epilog };
    Step token(char *p, char *end, char **after);
    Step text(char *p, char *end, char **after);
    Step startTag(char *p, char *end, char **after);
    Step endTag(char *p, char *end, char **after);
    Step declaration(char *p, char *end, char **after);

    void *m_data;
    StartHandler m_start;
    EndHandler m_end;
    TextHandler m_text;
    std::vector<char> m_buf;
    qsizetype m_len = 0; // bytes in m_buf not scanned yet
    bool m_begun = false;
    Where m_where = Where::Prolog;
    std::string m_open;                 // the names of the open elements, one after the other
    std::vector<qsizetype> m_openSizes; // their lengths
    std::vector<const char *> m_attrs;
    std::string m_decoded; // attribute values with references or blanks to turn into spaces
};
