/*
 * Reads the sheets of an .xlsx workbook row by row from the zip archive, using minizip's unzip
 * API. open() reads the workbook part, its relationships and the styles with QXmlStreamReader, and
 * the shared strings with SheetScanner, falling back to expat, filling m_sheets, m_shared and
 * m_dateStyles. start() then opens one sheet, and next() hands out its rows, calling feedSheet()
 * to inflate one chunk at a time into a SheetParse. Only one archive entry is open at a time:
 * openEntry() resets the per-entry counters and flags, and inflate(), pull() and xmlFailure() all
 * read from that entry and count the inflated bytes against a cap. A sheet is scanned first; if
 * the scanner gives up, the entry is read again by expat, skipping the rows already handed out.
 */
#include "records/XlsxTable.h"

#include "records/SheetScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <expat.h>
#include <new>
#include <optional>
#include <unzip.h>

using namespace Qt::StringLiterals;

namespace {
// The number of bytes inflated per read; m_chunk and every space() request have this size.
constexpr int kChunk = 1 << 16;

// What one part may inflate to. The markup of real parts compresses 5 to
// 50 times, a zip bomb's a thousand times; small parts of much repeated
// markup (a styles part with thousands of equal formats) may go further,
// hence the floor. Sheets are read as they inflate but the shared strings
// are kept: the cap bounds the time and the memory one part can take, and
// still lets a workbook of a million rows through.
constexpr qint64 kInflateRatio = 100;
// Examples: a part stored in 2 MB may inflate to 200 MB, one stored in 10 KB still gets the 16 MB
// floor, and one stored in 50 MB is held to 1 GB.
constexpr qint64 kInflateFloor = qint64(16) << 20;
constexpr qint64 kInflateMost = qint64(1) << 30;
// UTF-8 takes at most 3 bytes for each UTF-16 unit: a text of more bytes is too long.
constexpr qsizetype kMaxCellBytes = 3 * ImportTable::kMaxCellLength;

// The local name of an attribute, whatever namespace prefix the writer chose.
QStringView attribute(const QXmlStreamAttributes &attrs, QStringView name)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == name)
            return a.value();
    // An absent attribute gives an empty view, which toInt() reads as 0 and toString() as an empty
    // string.
    return {};
}

// "BC12" -> 54 (zero-based column); -1 without letters.
int columnOfReference(const char *ref)
{
    // Letters are read as a bijective base-26 number: "BC" is 2 × 26 + 3 = 55, and subtracting one
    // at the end gives 54. The first digit (the row) stops the loop, and more than three letters
    // give -1.
    int col = 0;
    int letters = 0;
    for (const char *c = ref; *c; ++c) {
        const char u = *c;
        if (u >= 'A' && u <= 'Z')
            col = col * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            col = col * 26 + (u - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// 54 -> "BC".
QString columnLetters(int column)
{
    QString letters;
    // c runs over one-based values: (c - 1) % 26 picks the last letter and (c - 1) / 26 drops it.
    // For 54, c = 55 gives 'C', then c = 2 gives 'B', then c = 0 stops.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

// An element or attribute name without its prefix, as a writer may choose any.
// Written out: called a few times for every cell, where a call of strchr
// costs more than the short names take.
const char *localName(const char *name)
{
    for (const char *c = name; *c; ++c)
        if (*c == ':')
            return c + 1;
    return name;
}

// strcmp(name, literal) == 0, for the short names of the parts.
template <size_t N>
bool named(const char *name, const char (&literal)[N])
{
    // Compares N bytes including the literal's NUL, so the whole name must match: named("row",
    // "r") fails at the second byte. The loop stops at the first mismatch, so it never reads past
    // a shorter name's NUL.
    for (size_t i = 0; i < N; ++i)
        if (name[i] != literal[i])
            return false;
    return true;
}

// A relationship target beside xl/workbook.xml as an archive path.
QString entryOfTarget(const QString &target)
{
    // Targets are relative to xl/ unless they start with '/': "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "/xl/styles.xml" gives "xl/styles.xml". cleanPath resolves
    // ".." segments.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(u"xl/"_s + target);
}

QString numberText(double value)
{
    // Whole values below 1e15 in magnitude print without a fraction or an exponent, so 3.0 becomes
    // "3". Other values print with 15 significant digits, so 0.1 becomes "0.1".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// A whole number of up to 15 digits without a sign or a leading zero, as
// amounts and dates are written: its value, its digits its numberText().
// Most number cells, read without the general conversion both ways.
std::optional<qint64> plainWholeNumber(QByteArrayView text)
{
    // These limits keep the digits as written equal to numberText() of the value: "007" would
    // print as "7", and 16 digits reach the 1e15 limit where numberText() changes format.
    if (text.isEmpty() || text.size() > 15 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}
} // namespace

// The rows of a sheet as expat hands over its elements, chunk by chunk.
struct XlsxTable::SheetParse {
    enum class Type { Number, Shared, Inline, Text, Boolean };

    // `scan` false reads with expat alone.
    SheetParse(const XlsxTable &table, bool scan) : table(table), parser(XML_ParserCreate(nullptr))
    {
        // A parser that could not be created is reported as std::bad_alloc.
        if (!parser)
            throw std::bad_alloc();
        // Expat and the scanner call the same static handlers with this object as data, so the row
        // state below is built the same way whichever reader produces the events.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &SheetParse::startElement, &SheetParse::endElement);
        XML_SetCharacterDataHandler(parser, &SheetParse::characters);
        if (scan)
            scanner.emplace(this, &SheetParse::startElement, &SheetParse::endElement, &SheetParse::characters);
    }
    ~SheetParse() { XML_ParserFree(parser); }
    SheetParse(const SheetParse &) = delete;
    SheetParse &operator=(const SheetParse &) = delete;


    static void startElement(void *data, const XML_Char *name, const XML_Char **attrs)
    {
        auto &p = *static_cast<SheetParse *>(data);
        const char *local = localName(name);
        // A cell counts only inside a row. Its attributes r (reference), s (style index) and t
        // (type) are recognized by one-letter local names.
        if (local[0] == 'c' && local[1] == 0 && p.inRow) {
            int ref = -1;
            p.style = -1;
            p.type = Type::Number;
            for (const XML_Char **a = attrs; *a; a += 2) {
                const char *n = localName(a[0]);
                // Attributes whose local name is not a single character are skipped.
                if (n[0] == 0 || n[1] != 0)
                    continue;
                const char *v = a[1];
                if (n[0] == 'r') {
                    ref = columnOfReference(v);
                } else if (n[0] == 's') {
                    // A style that is not a number gives 0 from toInt().
                    p.style = QByteArrayView(v).toInt();
                } else if (n[0] == 't') {
                    if (named(v, "s"))
                        p.type = Type::Shared;
                    else if (named(v, "inlineStr"))
                        p.type = Type::Inline;
                    else if (named(v, "b"))
                        p.type = Type::Boolean;
                    else if (!named(v, "n"))
                        p.type = Type::Text; // str, e, d
                }
            }
            // A cell without a reference, or whose reference has no letters, takes the column
            // after the previous cell. column is -1 at the start of each row, so the first such
            // cell is column 0.
            p.column = ref >= 0 ? ref : p.column + 1;
            p.value.resize(0); // keeps its room: clear() would free it for every cell
        } else if (named(local, "v") || (named(local, "t") && p.phonetic == 0)) {
            p.inValue = true;
        } else if (named(local, "rPh")) {
            ++p.phonetic;
        } else if (named(local, "row")) {
            QByteArrayView r;
            for (const XML_Char **a = attrs; *a; a += 2)
                if (named(localName(a[0]), "r"))
                    r = QByteArrayView(a[1]);
            // A row without r takes the number after the previous row; after row 7, an unnumbered
            // row is row 8.
            p.current.number = r.isEmpty() ? p.lastRow + 1 : r.toInt();
            p.lastRow = p.current.number;
            p.inRow = true;
            p.column = -1;
            // Reserves room for the widest row seen so far, so most rows fill their cells without
            // reallocating.
            p.current.cells.reserve(p.width);
        }
    }

    static void endElement(void *data, const XML_Char *name)
    {
        auto &p = *static_cast<SheetParse *>(data);
        const char *local = localName(name);
        if (named(local, "v") || named(local, "t")) {
            p.inValue = false;
        } else if (named(local, "rPh")) {
            --p.phonetic;
        } else if (local[0] == 'c' && local[1] == 0 && p.inRow && p.column >= 0 && p.column < kMaxColumns) {
            p.endCell();
        } else if (named(local, "row")) {
            p.inRow = false;
            // Rows without any text are never queued. While skip is positive, rows with text are
            // dropped instead, because after a fall-back to expat the scanner has already handed
            // them out.
            if (p.hasText && p.skip > 0) {
                --p.skip;
            } else if (p.hasText) {
                p.width = std::max(p.width, int(p.current.cells.size()));
                p.rows.push_back(std::move(p.current));
            }
            // current is reset after the move so that the next row starts empty.
            p.current = Row();
            p.hasText = false;
        }
    }

    static void characters(void *data, const XML_Char *s, int len)
    {
        auto &p = *static_cast<SheetParse *>(data);
        if (!p.inValue)
            return;
        // Once a value passes kMaxCellBytes, the error is recorded and the value stops growing;
        // the later bytes are dropped.
        if (p.value.size() + len > kMaxCellBytes)
            p.cellTooLong();
        else
            p.value.append(s, len);
    }

    void cellTooLong()
    {
        // Only the first error is kept, so the message names the first cell that was too long.
        // next() reports it once the rows already queued have been handed out.
        if (error.isEmpty())
            error = table.failure(u"工作表“%1”的单元格 %2%3 "_s.arg(table.m_sheets.at(table.m_sheetIndex).name,
                                                                  columnLetters(column))
                                      .arg(current.number) +
                                  ImportTable::cellTooLong() + u"。"_s);
    }

    void endCell()
    {
        Cell cell;
        switch (type) {
        case Type::Shared:
            // An index outside m_shared gives an empty text from value(), and the cell is then
            // dropped below as empty.
            cell = textCell(table.m_shared.value(value.toInt()));
            break;
        case Type::Boolean:
            cell = textCell(value == "1" ? u"TRUE"_s : u"FALSE"_s);
            break;
        case Type::Number: {
            bool ok = false;
            const std::optional<qint64> whole = plainWholeNumber(value);
            const double n = whole ? double(*whole) : value.toDouble(&ok);
            if (whole || (ok && std::isfinite(n))) {
                cell = textCell(whole ? QString::fromLatin1(value) : numberText(n));
                cell.isNumber = true;
                cell.number = n;
                // isDate looks up the cell's style index in m_dateStyles; a style outside that
                // list counts as not a date.
                cell.isDate = style >= 0 && style < table.m_dateStyles.size() && table.m_dateStyles.at(style);
            } else {
                cell = textCell(QString::fromUtf8(value));
            }
            break;
        }
        default:
            cell = textCell(QString::fromUtf8(value));
            break;
        }
        if (cell.text.isEmpty())
            return;
        // The length is counted in UTF-16 units. The byte cap in characters() is three times this
        // limit, so a text can fit the bytes and still be too long.
        if (cell.text.size() > kMaxCellLength)
            cellTooLong();
        hasText = true;
        // Cells in between are left default, so a cell's index in the row equals its column.
        if (current.cells.size() <= column)
            current.cells.resize(column + 1);
        current.cells[column] = std::move(cell);
    }

    const XlsxTable &table;
    XML_Parser parser;
    std::optional<SheetScanner> scanner; // until it gives up
    size_t handedOut = 0; // rows taken by next()
    size_t skip = 0;      // rows with text not to hand out again
    std::deque<Row> rows; // read, not yet handed out
    Row current;
    bool inRow = false;
    bool hasText = false;
    bool inValue = false;
    int column = -1;
    int style = -1;
    int phonetic = 0;
    int lastRow = 0;
    int width = 0; // the widest row so far
    Type type = Type::Number;
    QByteArray value; // the cell's text as UTF-8
    bool finished = false; // the parser had the end of the part
    QString error;         // set once the rest cannot be read
};

XlsxTable::XlsxTable() = default;

XlsxTable::~XlsxTable()
{
    // The sheet parse, which refers to this table, is dropped before the entry and the archive are
    // closed.
    m_sheet.reset();
    closeEntry();
    if (m_zip)
        unzClose(m_zip);
}

QString XlsxTable::failure(const QString &detail) const
{
    return u"不能读取工作簿“%1”：%2"_s.arg(QDir::toNativeSeparators(m_path), detail);
}

QString XlsxTable::xmlFailure()
{
    return xmlFailure(m_xml.lineNumber(), m_xml.errorString());
}

QString XlsxTable::xmlFailure(qint64 line, const QString &detail)
{
    // Damaged data may first read as bad XML: the checksum at the end tells.
    while (m_entryOpen && !m_zipBroken) {
        const int n = unzReadCurrentFile(m_zip, m_chunk.data(), kChunk);
        if (n < 0)
            m_zipBroken = true;
        else if (n == 0 || !inflated(n))
            break;
    }
    if (m_tooLarge)
        return failure(u"%1 解压后超过了允许的大小（压缩数据的 100 倍，至少 16 MB，至多 1 GB），"
                       "文件可能是恶意构造的。"_s.arg(m_entry));
    // Closing after reading to the end is where a checksum mismatch shows.
    if (m_entryOpen && unzCloseCurrentFile(m_zip) != UNZ_OK)
        m_zipBroken = true;
    m_entryOpen = false;
    // Damaged data takes precedence over the XML error in the message.
    if (m_zipBroken)
        return failure(u"%1 的压缩数据已损坏。"_s.arg(m_entry));
    return failure(u"%1 第 %2 行不是正确的 XML（%3）。"_s.arg(m_entry).arg(line).arg(detail));
}

bool XlsxTable::open(const QString &path, QString *error)
{
    m_path = path;
    // The file size bounds the compressed size an entry may claim in openEntry().
    m_fileSize = QFileInfo(path).size();
    const QByteArray name = QFile::encodeName(path);
    m_zip = unzOpen64(name.constData());
    if (!m_zip) {
        *error = failure(QFileInfo::exists(path) ? u"文件不是 .xlsx 工作簿，或者已经损坏。"_s : u"文件不存在。"_s);
        return false;
    }
    m_chunk.resize(kChunk);
    return readWorkbook(error);
}

bool XlsxTable::openEntry(const QString &entry, QString *error)
{
    // Only one entry is open at a time, and every per-entry counter and flag starts over.
    closeEntry();
    m_entry = entry;
    m_xml.clear();
    m_entryEnd = false;
    m_zipBroken = false;
    m_tooLarge = false;
    m_done = 0;
    m_total = 0;
    const QByteArray name = entry.toUtf8();
    unz_file_info64 info{};
    // The third argument, 1, asks minizip for a case-sensitive name match.
    if (unzLocateFile(m_zip, name.constData(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(m_zip) != UNZ_OK) {
        *error = failure(u"文件中没有 %1。"_s.arg(entry));
        return false;
    }
    m_entryOpen = true;
    m_total = qint64(info.uncompressed_size);
    // The compressed size as stated, but no more than the file holds.
    const qint64 compressed = std::min(qint64(info.compressed_size), m_fileSize);
    // Example: an entry stated as 1 MB compressed may inflate to 100 MB. A stated size larger than
    // the file is first cut to the file size.
    m_cap = std::clamp(compressed * kInflateRatio, kInflateFloor, kInflateMost);
    return true;
}

bool XlsxTable::inflated(int n)
{
    // m_done counts the bytes inflated from this entry. Passing m_cap marks the entry too large
    // and closes it.
    m_done += n;
    if (m_done <= m_cap)
        return true;
    m_tooLarge = true;
    closeEntry();
    return false;
}

void XlsxTable::closeEntry()
{
    if (m_entryOpen && m_zip)
        unzCloseCurrentFile(m_zip);
    m_entryOpen = false;
}

QXmlStreamReader::TokenType XlsxTable::pull()
{
    for (;;) {
        // readNext() reports PrematureEndOfDocumentError when it runs out of data, and only then
        // is another chunk inflated. Once the entry has ended, that error is returned as it is.
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t != QXmlStreamReader::Invalid || m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError ||
            m_entryEnd)
            return t;
        const int n = unzReadCurrentFile(m_zip, m_chunk.data(), kChunk);
        if (n < 0) {
            m_zipBroken = true;
            m_entryEnd = true;
            closeEntry();
            return QXmlStreamReader::Invalid;
        }
        // After a good close, the loop runs once more so that readNext() can report EndDocument,
        // or the premature end as a real error.
        if (n == 0) {
            m_entryEnd = true;
            // A checksum that does not match is found only at the end.
            if (unzCloseCurrentFile(m_zip) != UNZ_OK)
                m_zipBroken = true;
            m_entryOpen = false;
            if (m_zipBroken)
                return QXmlStreamReader::Invalid;
            continue;
        }
        if (!inflated(n)) {
            m_entryEnd = true;
            return QXmlStreamReader::Invalid;
        }
        m_xml.addData(QByteArray::fromRawData(m_chunk.constData(), n));
    }
}

bool XlsxTable::readWorkbook(QString *error)
{
    struct Listed {
        QString name;
        QString rel;
    };
    QList<Listed> listed;
    if (!openEntry(u"xl/workbook.xml"_s, error))
        return false;
    // Collects each sheet's name and relationship id, and the date1904 flag, from the workbook
    // part.
    for (QXmlStreamReader::TokenType t = pull(); t != QXmlStreamReader::EndDocument; t = pull()) {
        if (t == QXmlStreamReader::Invalid) {
            *error = xmlFailure();
            return false;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attrs = m_xml.attributes();
        if (m_xml.name() == u"sheet") {
            listed.append({attribute(attrs, u"name").toString(), attribute(attrs, u"id").toString()});
        } else if (m_xml.name() == u"workbookPr") {
            const QStringView flag = attribute(attrs, u"date1904");
            m_1904 = flag == u"1" || flag == u"true";
        }
    }
    QHash<QString, QString> targets;
    QString sharedEntry = u"xl/sharedStrings.xml"_s;
    QString stylesEntry = u"xl/styles.xml"_s;
    QString ignored;
    // The relationships part is optional, and without it the default paths are used. Once it is
    // open, however, bad XML in it fails the whole open().
    if (openEntry(u"xl/_rels/workbook.xml.rels"_s, &ignored)) {
        for (QXmlStreamReader::TokenType t = pull(); t != QXmlStreamReader::EndDocument; t = pull()) {
            if (t == QXmlStreamReader::Invalid) {
                *error = xmlFailure();
                return false;
            }
            if (t != QXmlStreamReader::StartElement || m_xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes attrs = m_xml.attributes();
            const QString target = entryOfTarget(attribute(attrs, u"Target").toString());
            const QStringView type = attribute(attrs, u"Type");
            targets.insert(attribute(attrs, u"Id").toString(), target);
            if (type.endsWith(u"/sharedStrings"))
                sharedEntry = target;
            else if (type.endsWith(u"/styles"))
                stylesEntry = target;
        }
    }
    for (int i = 0; i < listed.size(); ++i) {
        // Without relationships the sheets are where every writer puts them.
        const QString entry = targets.value(listed.at(i).rel, u"xl/worksheets/sheet%1.xml"_s.arg(i + 1));
        m_sheets.append({listed.at(i).name, entry});
    }
    if (m_sheets.isEmpty()) {
        *error = failure(u"工作簿中没有工作表。"_s);
        return false;
    }
    // Shared strings are read before styles, and a failure in either stops open().
    return readSharedStrings(sharedEntry, error) && readStyles(stylesEntry, error);
}

bool XlsxTable::readSharedStrings(const QString &entry, QString *error)
{
    QString ignored;
    if (!openEntry(entry, &ignored))
        return true; // a workbook of inline strings has none
    // Excel keeps every text of a sheet here: as large as a sheet, and read
    // as a sheet is, by the scanner and, when it gives up, by expat.
    struct Strings {
        QStringList &list;
        QByteArray text; // UTF-8
        bool inText = false;
        int phonetic = 0;
        qsizetype tooLong = -1; // the index of a text too long for a cell

        static void start(void *data, const XML_Char *name, const XML_Char **)
        {
            auto &p = *static_cast<Strings *>(data);
            const char *local = localName(name);
            // Each si starts a new text. The rich-text runs t inside it are joined, and runs
            // inside rPh are skipped.
            if (named(local, "si"))
                p.text.resize(0);
            else if (named(local, "t"))
                p.inText = p.phonetic == 0;
            else if (named(local, "rPh"))
                ++p.phonetic;
        }
        static void end(void *data, const XML_Char *name)
        {
            auto &p = *static_cast<Strings *>(data);
            const char *local = localName(name);
            if (named(local, "si")) {
                // A text is appended at every si end, so its index matches the one cells refer to,
                // even when the text was cut short.
                p.list.append(QString::fromUtf8(p.text));
                // A text within the byte cap can still exceed kMaxCellLength in UTF-16 units.
                if (p.list.constLast().size() > kMaxCellLength && p.tooLong < 0)
                    p.tooLong = p.list.size() - 1;
            } else if (named(local, "t"))
                p.inText = false;
            else if (named(local, "rPh"))
                --p.phonetic;
        }
        static void characters(void *data, const XML_Char *s, int len)
        {
            auto &p = *static_cast<Strings *>(data);
            if (!p.inText)
                return;
            // Past kMaxCellBytes the text stops growing and the first such index is recorded. That
            // index is list.size() because the si being read has not been appended yet.
            if (p.text.size() + len <= kMaxCellBytes)
                p.text.append(s, len);
            else if (p.tooLong < 0)
                p.tooLong = p.list.size();
        }
    } strings{m_shared, QByteArray(), false, 0};
    // Checked after every chunk, so a text that is too long stops the read early; the partial list
    // is then cleared.
    const auto tooLong = [&] {
        if (strings.tooLong < 0)
            return false;
        *error = failure(u"%1 中的第 %2 个文本"_s.arg(entry).arg(strings.tooLong + 1) + cellTooLong() + u"。"_s);
        m_shared.clear();
        return true;
    };
    {
        SheetScanner scanner(&strings, &Strings::start, &Strings::end, &Strings::characters);
        for (;;) {
            // The entry inflates straight into the scanner's buffer, and n == 0 marks the last
            // call.
            const int n = inflate(scanner.space(kChunk), error);
            if (n < 0)
                return false;
            const SheetScanner::Result r = scanner.scan(n, n == 0);
            if (tooLong())
                return false;
            if (r == SheetScanner::Result::End)
                return true;
            // By the time the scanner gives up, its events have filled m_shared in part, so the
            // whole entry is read again below.
            if (r == SheetScanner::Result::GiveUp)
                break;
        }
    }
    // From the start again.
    m_shared.clear();
    strings.text.clear();
    strings.inText = false;
    strings.phonetic = 0;
    // Reopening sets the inflated-byte count back to zero, so the second read gets the full cap
    // again.
    if (!openEntry(entry, error))
        return false;
    // The unique_ptr frees the parser on every return.
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              &XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    XML_SetUserData(parser.get(), &strings);
    XML_SetElementHandler(parser.get(), &Strings::start, &Strings::end);
    XML_SetCharacterDataHandler(parser.get(), &Strings::characters);
    QString failed;
    // feed() returns false both at the entry's end, with failed left empty, and on an error, with
    // failed set.
    while (feed(parser.get(), &failed)) {
        if (tooLong())
            return false;
    }
    // The last chunk may also have set tooLong.
    if (tooLong())
        return false;
    if (failed.isEmpty())
        return true;
    *error = failed;
    return false;
}

bool XlsxTable::readStyles(const QString &entry, QString *error)
{
    QString ignored;
    if (!openEntry(entry, &ignored))
        return true; // no styles: no dates
    // codes maps custom numFmtId values to their format codes. xfFormats lists the numFmtId of
    // each cellXfs entry in order, so a cell's style index s selects one of them.
    QHash<int, QString> codes;
    bool inCellXfs = false;
    QList<int> xfFormats;
    for (QXmlStreamReader::TokenType t = pull(); t != QXmlStreamReader::EndDocument; t = pull()) {
        if (t == QXmlStreamReader::Invalid) {
            *error = xmlFailure();
            return false;
        }
        // xf elements outside cellXfs are not cell styles and are skipped.
        if (t == QXmlStreamReader::EndElement && m_xml.name() == u"cellXfs")
            inCellXfs = false;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attrs = m_xml.attributes();
        if (m_xml.name() == u"numFmt")
            codes.insert(attribute(attrs, u"numFmtId").toInt(), attribute(attrs, u"formatCode").toString());
        else if (m_xml.name() == u"cellXfs")
            inCellXfs = true;
        else if (inCellXfs && m_xml.name() == u"xf")
            xfFormats.append(attribute(attrs, u"numFmtId").toInt());
    }
    for (int id : std::as_const(xfFormats))
        m_dateStyles.append(isDateFormat(id, codes.value(id)));
    return true;
}

bool XlsxTable::isDateFormat(int numFmtId, const QString &code)
{
    // Without a custom code, only the built-in ids 14 to 22 and 45 to 47 count as dates.
    if (code.isEmpty())
        return (numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47);
    // Only what the format shows counts: not quoted text, escaped
    // characters, [colours and conditions] or fill and padding characters.
    QString shown;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // An unclosed quote or bracket hides the rest of the code.
            i = end < 0 ? code.size() : end;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after '\\', '_' or '*' is skipped.
            ++i;
        } else {
            shown.append(c.toLower());
        }
    }
    // Any y or d makes the format a date. An m counts only without h or s beside it, since with
    // them it reads as minutes. Examples: "yyyy-mm-dd" and "mmm" are dates, while "h:mm" and
    // "0.00" are not.
    if (shown.contains(u'y') || shown.contains(u'd'))
        return true;
    return shown.contains(u'm') && !shown.contains(u'h') && !shown.contains(u's');
}

QStringList XlsxTable::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name;
    return names;
}

bool XlsxTable::start(int sheet, QString *error)
{
    // Any sheet being read is dropped first, so a failed start leaves no sheet and next() returns
    // false.
    m_sheet.reset();
    if (sheet < 0 || sheet >= m_sheets.size()) {
        *error = failure(u"没有第 %1 个工作表。"_s.arg(sheet + 1));
        return false;
    }
    m_doneBefore = 0;
    if (!openEntry(m_sheets.at(sheet).entry, error))
        return false;
    m_sheetIndex = sheet;
    // Every sheet is scanned first; expat takes over only when the scanner gives up.
    m_sheet = std::make_unique<SheetParse>(*this, true);
    return true;
}

bool XlsxTable::next(Row *row, QString *error)
{
    if (!m_sheet)
        return false;
    // Chunks are fed until a row is queued. Rows already queued go out before an error or the end
    // is reported.
    while (m_sheet->rows.empty()) {
        if (!m_sheet->error.isEmpty()) {
            *error = m_sheet->error;
            return false;
        }
        if (m_sheet->finished)
            return false;
        feedSheet();
    }
    *row = std::move(m_sheet->rows.front());
    m_sheet->rows.pop_front();
    // handedOut tells a fall-back how many rows with text to skip.
    ++m_sheet->handedOut;
    return true;
}

void XlsxTable::feedSheet()
{
    SheetParse &p = *m_sheet;
    // After a fall-back, expat reads one chunk per call; feed() returning false means the end, or
    // an error with p.error set.
    if (!p.scanner) {
        if (!feed(p.parser, &p.error))
            p.finished = true;
        return;
    }
    const int n = inflate(p.scanner->space(kChunk), &p.error);
    if (n < 0) {
        p.finished = true;
        return;
    }
    // n == 0 tells the scanner that the part has ended.
    switch (p.scanner->scan(n, n == 0)) {
    case SheetScanner::Result::More:
        break;
    case SheetScanner::Result::End:
        p.finished = true;
        break;
    case SheetScanner::Result::GiveUp: {
        // Read again from the start by expat, past the rows handed out.
        const size_t handedOut = p.handedOut;
        // Keeps the largest byte count reached before reopening, since openEntry() sets m_done
        // back to zero.
        m_doneBefore = std::max(m_doneBefore, m_done);
        m_sheet = std::make_unique<SheetParse>(*this, false);
        m_sheet->handedOut = m_sheet->skip = handedOut;
        if (!openEntry(m_sheets.at(m_sheetIndex).entry, &m_sheet->error))
            m_sheet->finished = true;
        break;
    }
    }
}

int XlsxTable::inflate(char *into, QString *error)
{
    // A read from a closed entry is treated as a failure.
    const int n = m_entryOpen ? unzReadCurrentFile(m_zip, into, kChunk) : -1;
    if (n < 0) {
        m_zipBroken = true;
        closeEntry();
        *error = xmlFailure(0, QString());
        return -1;
    }
    // A zero-length read still goes through inflated(0), which cannot pass the cap, and 0 is
    // returned to mark the end.
    if (n == 0) {
        // A checksum that does not match is found only at the end.
        m_entryOpen = false;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK) {
            m_zipBroken = true;
            *error = xmlFailure(0, QString());
            return -1;
        }
    }
    if (!inflated(n)) {
        *error = xmlFailure(0, QString());
        return -1;
    }
    return n;
}

bool XlsxTable::feed(XML_ParserStruct *parser, QString *error)
{
    const int n = inflate(m_chunk.data(), error);
    if (n < 0)
        return false;
    // XML_Parse is told the input is final on the zero-length last chunk, so expat reports an
    // unclosed document at that point.
    if (XML_Parse(parser, m_chunk.constData(), n, n == 0) == XML_STATUS_ERROR) {
        *error = xmlFailure(qint64(XML_GetCurrentLineNumber(parser)),
                            QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))));
        return false;
    }
    // True while more data may follow.
    return n > 0;
}

QDate XlsxTable::dateOf(double serial) const
{
    // 2958465 is 9999-12-31, the last day a workbook shows.
    if (!std::isfinite(serial) || serial < (m_1904 ? 0 : 1) || serial > 2958465)
        return QDate();
    // Example: in the 1900 system, serial 2 is 1900-01-01. In the 1904 system, serial 0 is
    // 1904-01-01.
    const QDate epoch = m_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // floor drops the time of day, so 45000.75 gives the same date as 45000.
    return epoch.addDays(qint64(std::floor(serial)));
}
