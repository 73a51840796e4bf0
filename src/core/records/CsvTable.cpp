/*
 * Reads a CSV file as numbered rows of text cells, decoding it in pieces of 64 KiB. open picks the
 * decoder from a byte order mark or, without one, by testing for UTF-8 (else GB18030). It then
 * decodes the first piece to guess the separator and rewinds with start. next parses one record
 * per call through peek, which refills m_text via fill whenever it is used up. done estimates the
 * bytes consumed so far. Only sheet 0 exists.
 */
#include "records/CsvTable.h"

#include "app/TextCodec.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kPiece = 1 << 16;
} // namespace

QChar CsvTable::detectSeparator(QStringView text)
{
    // Counts only the first line and only outside quotes; each quote toggles quoting.
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u',')
            ++comma;
        else if (c == u';')
            ++semicolon;
        else if (c == u'\t')
            ++tab;
    }
    // Tab wins when it outnumbers commas and is at least as common as semicolons; otherwise
    // semicolon when it outnumbers commas. Ties fall to comma: a;b,c;d gives ';', a;b,c gives ','.
    if (tab > comma && tab >= semicolon)
        return u'\t';
    if (semicolon > comma)
        return u';';
    return u',';
}

bool CsvTable::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    m_shown = QDir::toNativeSeparators(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = u"不能读取文件“%1”：%2"_s.arg(m_shown, m_file.errorString());
        return false;
    }
    m_name = QFileInfo(path).fileName();
    // peek looks at the first bytes without moving the file position.
    const QByteArray mark = m_file.peek(3);
    if (mark.startsWith("\xEF\xBB\xBF")) {
        m_textStart = 3;
        m_decoder = QStringDecoder(QStringConverter::Utf8);
    } else if (mark.startsWith("\xFF\xFE")) {
        m_textStart = 2;
        m_decoder = QStringDecoder(QStringConverter::Utf16LE);
    } else if (mark.startsWith("\xFE\xFF")) {
        m_textStart = 2;
        m_decoder = QStringDecoder(QStringConverter::Utf16BE);
    } else {
        m_textStart = 0;
        bool readable = false;
        const bool utf8 = fileReadsAsUtf8(m_file, &readable);
        if (!readable) {
            *error = u"不能读取文件“%1”：文件的编码不能识别。能读取的编码有 UTF-8、GB18030（GBK）"
                     "和带字节顺序标记的 UTF-16。"_s.arg(m_shown);
            return false;
        }
        m_decoder = utf8 ? QStringDecoder(QStringConverter::Utf8) : QStringDecoder("GB18030");
    }
    // start(0) seeks past the mark, so the mark is never decoded as text.
    if (!m_decoder.isValid() || !start(0, error))
        return false;
    QChar c;
    // Only the first decoded piece is scanned, and the scan stops at the first line end outside
    // quotes.
    peek(&c); // the header line is in the first piece
    m_separator = detectSeparator(m_text);
    // Rewound again, so next begins at the first line with the decoder state cleared.
    return start(0, error);
}

bool CsvTable::start(int sheet, QString *error)
{
    if (sheet != 0) {
        *error = u"不能读取文件“%1”：CSV 文件只有一个表。"_s.arg(m_name);
        return false;
    }
    // Clears any partial character left from an earlier pass before rereading from the start.
    m_decoder.resetState();
    m_text.clear();
    m_pieceStart = m_textStart;
    m_pieceBytes = 0;
    m_pos = 0;
    m_line = 0;
    if (!m_file.seek(m_textStart)) {
        *error = u"不能读取文件“%1”：%2"_s.arg(m_shown, m_file.errorString());
        return false;
    }
    return true;
}

bool CsvTable::fill()
{
    m_pieceStart = m_file.pos();
    const QByteArray piece = m_file.read(kPiece);
    m_pieceBytes = piece.size();
    if (piece.isEmpty())
        return false;
    // The decoder keeps its state, so a character split across two reads is completed from the
    // next piece.
    m_text = m_decoder(piece);
    m_pos = 0;
    return true;
}

qint64 CsvTable::done() const
{
    // The bytes of the pieces before, and of this one in the share read.
    if (m_text.isEmpty())
        return m_pieceStart + m_pieceBytes;
    // The position within this piece is converted in proportion. Example: a piece starting at
    // 65536 with 65536 bytes decoded to 60000 characters, at position 30000, gives 65536 + 32768 =
    // 98304.
    return m_pieceStart + m_pieceBytes * m_pos / m_text.size();
}

bool CsvTable::peek(QChar *c)
{
    // A loop, since a piece can decode to no characters (only part of one); false at end of file.
    while (m_pos >= m_text.size())
        if (!fill())
            return false;
    *c = m_text.at(m_pos);
    return true;
}

bool CsvTable::next(Row *row, QString *error)
{
    QChar c;
    while (peek(&c)) {
        Row current;
        // Counts records rather than physical lines, because a quoted field can hold line breaks;
        // skipped blank records are counted too.
        current.number = ++m_line;
        bool hasText = false;
        QString field;
        bool quoted = false;
        bool endOfRecord = false;
        bool tooLarge = false;
        const auto endField = [&] {
            if (!field.isEmpty())
                hasText = true;
            current.cells.append(textCell(std::move(field)));
            field = QString();
        };
        while (!endOfRecord && peek(&c)) {
            // Advanced before any look-ahead, so a peek at the next character sees the one after
            // c.
            ++m_pos;
            QChar after;
            if (quoted) {
                if (c == u'"') {
                    // Inside quotes, a doubled quote is one literal quote; a single quote closes
                    // quoting.
                    if (peek(&after) && after == u'"') {
                        field.append(u'"');
                        ++m_pos;
                    } else {
                        quoted = false;
                    }
                } else {
                    field.append(c);
                }
            } else if (c == u'"') {
                // A quote outside quoting starts quoting wherever it stands in the field.
                quoted = true;
            } else if (c == m_separator) {
                endField();
                // Set once the cells reach kMaxColumns at a separator, since another field would
                // follow.
                tooLarge = current.cells.size() >= kMaxColumns;
            } else if (c == u'\r' || c == u'\n') {
                // CRLF is consumed as one record end; a lone CR or LF also ends the record.
                if (c == u'\r' && peek(&after) && after == u'\n')
                    ++m_pos;
                endOfRecord = true;
            } else {
                field.append(c);
            }
            if (field.size() > kMaxCellLength) {
                *error = u"不能读取文件“%1”：第 %2 行有一个字段"_s.arg(m_shown).arg(current.number) + cellTooLong()
                    + u"。"_s;
                return false;
            }
            if (tooLarge) {
                *error = u"不能读取文件“%1”：第 %2 行超过 %3 列（Excel 工作表的上限）。"_s.arg(m_shown)
                             .arg(current.number)
                             .arg(kMaxColumns);
                return false;
            }
        }
        // Closes the last field, at a record end or at end of file.
        endField();
        // A record whose every cell is empty (a blank line, or separators only) is skipped and the
        // next one parsed.
        if (hasText) {
            *row = std::move(current);
            return true;
        }
    }
    // End of file: false with no error set.
    return false;
}
