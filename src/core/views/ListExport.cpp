/*
 * Writes an ExportSource's captions and rows as an xlsx workbook, an HTML table or tab-separated
 * text, and builds the matching file names and dialog filters. Text and HTML are built up in
 * Output's buffer and written in pieces of about a megabyte through a QSaveFile, which replaces
 * the target only on commit. For xlsx, this thread reads the cells and packs them into SheetBatch
 * groups of 256 rows. SheetQueue passes the batches to a second thread, which alone calls
 * libxlsxwriter until it is joined; the workbook is closed after the join. Each failure surfaces
 * as an ExportError with the same message, and progress goes through report.
 */
#include "views/ListExport.h"
#include "data/BookSchema.h"

#include "i18n/ComponentTexts.h"
#include "views/ExportSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QDate>
#include <xlsxwriter.h>

#include <dlfcn.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

ExportError::ExportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {
// Progress callbacks fire every 2000 rows and on the last row, so a 4500-row list reports at 2000,
// 4000 and 4500.
constexpr int kProgressStep = 2000;
// The buffer is written out once it reaches 1 MiB. Output reserves 64 KiB more, so the row that
// crosses the mark usually fits without a reallocation.
constexpr qsizetype kFlushBytes = 1 << 20;
constexpr qsizetype kMaxXlsxString = 32767; // bytes we hand over; the sheet's own limit is in characters

// Each creation or write failure ends here, so callers see one ExportError message whichever step
// failed.
[[noreturn]] void cannotCreate()
{
    throw ExportError(componentText("scxCantCreateExportOutputFile"));
}

// A null progress function is skipped. The last row always reports, and the writers call this
// again once the file is complete, so the final value can arrive twice. With zero rows the call
// (0, 0) still fires, because 0 is a multiple of the step.
void report(const ExportProgress &progress, int done, int total)
{
    if (progress && (done % kProgressStep == 0 || done == total))
        progress(done, total);
}

// Text files and HTML are written through a QSaveFile in large pieces.
class Output {
public:
    // A file that can't be opened throws at once, before any row is read.
    explicit Output(const QString &path) : m_file(path)
    {
        // When QSaveFile can't create its temporary file beside the target, it writes straight
        // into the target instead of failing.
        m_file.setDirectWriteFallback(true);
        if (!m_file.open(QIODevice::WriteOnly))
            cannotCreate();
        buffer.reserve(kFlushBytes + 64 * 1024);
    }
    // This is called after each row, so flushes fall on row boundaries and the buffer can run past
    // the threshold by one row.
    void maybeFlush()
    {
        if (buffer.size() >= kFlushBytes)
            flush();
    }
    void flush()
    {
        // A short write counts as a failure. The buffer is cleared only after all of it has gone
        // to the file.
        if (!buffer.isEmpty() && m_file.write(buffer) != buffer.size())
            cannotCreate();
        buffer.clear();
    }
    // Until commit the target keeps its old content. If an exception leaves before this point, the
    // QSaveFile destructor discards the partial output.
    void commit()
    {
        flush();
        if (!m_file.commit())
            cannotCreate();
    }
    // The buffer is public so the writers can append to it directly; they must call maybeFlush
    // themselves.
    QByteArray buffer;

private:
    QSaveFile m_file;
};

// A cell must stay on its line and in its column.
void flattenFrom(QByteArray &out, qsizetype from)
{
    // Only bytes from the given offset onward are touched, so tabs and newlines already in the
    // buffer survive. Each tab, LF or CR in the cell becomes one space, which keeps the byte count
    // unchanged.
    char *p = out.data();
    for (qsizetype i = from; i < out.size(); ++i)
        if (p[i] == '\t' || p[i] == '\n' || p[i] == '\r')
            p[i] = ' ';
}

// Writes the captions as the first line, then one line per row with the cells joined by tabs. Each
// caption and cell is flattened right after it is appended, starting at the offset recorded just
// before.
void writeText(const ExportSource &src, const QString &path, const ExportProgress &progress)
{
    Output out(path);
    const int cols = src.columnCount();
    const int rows = src.rowCount();
    for (int c = 0; c < cols; ++c) {
        if (c)
            out.buffer += '\t';
        const qsizetype at = out.buffer.size();
        out.buffer += src.caption(c).toUtf8();
        flattenFrom(out.buffer, at);
    }
    out.buffer += '\n';
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c)
                out.buffer += '\t';
            const qsizetype at = out.buffer.size();
            // The source appends its UTF-8 text straight into the output buffer, which avoids a
            // copy per cell.
            src.appendText(r, c, out.buffer);
            flattenFrom(out.buffer, at);
        }
        out.buffer += '\n';
        out.maybeFlush();
        report(progress, r + 1, rows);
    }
    out.commit();
    report(progress, rows, rows);
}

// Unchanged stretches between special characters are copied with single appends. For a<b, the run
// "a" is copied, then "&lt;", then "b" after the loop. LF becomes a line-break tag and CR is
// dropped, so CRLF yields one break.
void appendEscaped(QByteArray &out, const char *p, qsizetype n)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char *rep = nullptr;
        switch (p[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        case '\'': rep = "&#39;"; break;
        case '\n': rep = "<br>"; break;
        case '\r': rep = ""; break;
        default: continue;
        }
        out.append(p + run, i - run);
        out.append(rep);
        run = i + 1;
    }
    out.append(p + run, n - run);
}

// Builds a complete UTF-8 page with the file's base name as its title, a header row of captions
// and one table row per source row. All text passes through appendEscaped.
void writeHtml(const ExportSource &src, const QString &path, const ExportProgress &progress)
{
    Output out(path);
    const int cols = src.columnCount();
    const int rows = src.rowCount();
    // completeBaseName keeps inner dots, so list.v2.html gives list.v2.
    const QString title = QFileInfo(path).completeBaseName();
    QByteArray &b = out.buffer;
    b += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    const QByteArray t = title.toUtf8();
    appendEscaped(b, t.constData(), t.size());
    b += "</title>\n<style>\ntable{border-collapse:collapse}\n"
         "th,td{border:1px solid #808080;padding:2px 4px;vertical-align:top}\n"
         "th{background:#e8e8e8}\ntd.n{text-align:right;white-space:nowrap}\n</style>\n"
         "</head>\n<body>\n<table>\n<thead>\n<tr>";
    // The vector has at least one element, so it isn't empty when there are no columns; only
    // indices below cols are read.
    std::vector<bool> numeric(size_t(cols > 0 ? cols : 1));
    for (int c = 0; c < cols; ++c) {
        // Every column kind other than text is right-aligned and kept on one line through the n
        // class.
        numeric[size_t(c)] = src.kind(c) != ExportSource::Kind::Text;
        b += "<th>";
        const QByteArray cap = src.caption(c).toUtf8();
        appendEscaped(b, cap.constData(), cap.size());
        b += "</th>";
    }
    b += "</tr>\n</thead>\n<tbody>\n";
    QByteArray cell;
    for (int r = 0; r < rows; ++r) {
        b += "<tr>";
        for (int c = 0; c < cols; ++c) {
            b += numeric[size_t(c)] ? "<td class=\"n\">" : "<td>";
            // The cell is gathered in its own buffer first because it has to be escaped before it
            // enters the output.
            cell.clear();
            src.appendText(r, c, cell);
            appendEscaped(b, cell.constData(), cell.size());
            b += "</td>";
        }
        b += "</tr>\n";
        out.maybeFlush();
        report(progress, r + 1, rows);
    }
    b += "</tbody>\n</table>\n</body>\n</html>\n";
    out.commit();
    report(progress, rows, rows);
}

// Cuts UTF-8 text to at most n bytes without splitting a character.
void cutUtf8(QByteArray &s, qsizetype n)
{
    // Backs off over continuation bytes (10xxxxxx) at the cut point so the cut lands on a lead
    // byte. With two ASCII bytes followed by a three-byte character and n = 3, byte 3 is a
    // continuation byte, so n drops to 2 and only the two ASCII bytes remain.
    if (s.size() <= n)
        return;
    while (n > 0 && (static_cast<unsigned char>(s.at(n)) & 0xC0) == 0x80)
        --n;
    s.truncate(n);
}

// "YYYY-MM-DD" (a time of day after it is dropped) as a spreadsheet date.
// Read digit by digit: this runs for every date cell of a long list.
bool parseDate(const QByteArray &text, lxw_datetime *out)
{
    // The text needs at least ten bytes, with dashes at positions 4 and 7; anything after the
    // tenth byte is ignored.
    if (text.size() < 10 || text.at(4) != '-' || text.at(7) != '-')
        return false;
    // Only ASCII digits are accepted. Any other byte returns false and leaves the target
    // untouched.
    auto number = [&](int from, int count, int *value) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = text.at(i);
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    };
    int y, m, d;
    // QDate::isValid rejects months outside 1 to 12 and days that don't exist in their month, leap
    // years included, so such text stays a text cell.
    if (!number(0, 4, &y) || !number(5, 2, &m) || !number(8, 2, &d) || !QDate::isValid(y, m, d))
        return false;
    *out = lxw_datetime{y, m, d, 0, 0, 0.0};
    return true;
}

// The list's name as a sheet name: at most 31 characters, none of []:*?/\.
QByteArray sheetName(const QString &title)
{
    // Forbidden characters are removed rather than replaced. The name is then cut to 31 characters
    // and trimmed, so a cut that ends on a space leaves no trailing blank. If nothing remains, the
    // default name is used.
    QString name;
    for (QChar c : title)
        if (!QStringView(u"[]:*?/\\").contains(c))
            name += c;
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = u"Sheet1"_s;
    return name.toUtf8();
}

// One cell on its way to the sheet; texts are kept in their batch.
struct SheetCell {
    enum Kind : quint8 { Number, Money, Date, Text };
    lxw_row_t row;
    lxw_col_t col;
    Kind kind;
    double number;   // the value; a date as yyyymmdd
    qsizetype text;  // offset of the NUL-terminated text in the batch
};

// Holds up to kRowsPerBatch rows. Texts are referred to by offset, not by pointer, because
// appending to texts can move its storage.
struct SheetBatch {
    std::vector<SheetCell> cells;
    QByteArray texts;
};
// Together with the queue limit of four, this caps how many rows sit in memory between the two
// threads.
constexpr int kRowsPerBatch = 256;

// Batches from the reading thread to the writing one; a few ahead at most.
class SheetQueue {
public:
    void push(SheetBatch &&batch)
    {
        std::unique_lock lock(m_mutex);
        // Blocks the reader while four batches are waiting, which bounds memory when the library
        // writes more slowly than the source is read.
        m_changed.wait(lock, [this] { return m_batches.size() < 4; });
        m_batches.push_back(std::move(batch));
        // One condition variable serves both sides, so each change wakes all waiters and each
        // waiter rechecks its own predicate.
        m_changed.notify_all();
    }
    // False once closed and empty.
    bool pop(SheetBatch &batch)
    {
        std::unique_lock lock(m_mutex);
        // Batches queued before close are still handed out. False comes only once the queue is
        // both closed and drained, so no rows are lost at shutdown.
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_closed; });
        if (m_batches.empty())
            return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }
    // The Join guard calls this after the last push, or when an exception leaves; it wakes a
    // writer that is waiting on an empty queue.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SheetBatch> m_batches;
    bool m_closed = false;
};

// Uses libxlsxwriter's constant-memory mode, in which rows must arrive in ascending order. The
// header row goes in first on this thread, then the writer thread takes batches in FIFO order,
// which keeps the data rows ascending.
void writeXlsx(const ExportSource &src, const QString &path, const ExportProgress &progress)
{
    // The library only opens the file when the workbook is closed; find out
    // now whether it can be created at all.
    {
        QFile probe(path);
        const bool existed = probe.exists();
        // ReadWrite creates a missing file, so a bad directory or a missing permission fails here
        // before any row is read. A file created by the probe is removed again; an existing one is
        // left as it was.
        if (!probe.open(QIODevice::ReadWrite))
            cannotCreate();
        probe.close();
        if (!existed)
            probe.remove();
    }
    // encodeName turns the path into the local 8-bit form that the C library expects.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        cannotCreate();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName(src.title()).constData());
    lxw_format *header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    lxw_format *money = workbook_add_format(wb);
    // The format has two sections, positive then negative, each with grouped thousands and two
    // decimals.
    format_set_num_format(money, "\"\xEF\xBF\xA5\"#,##0.00;\"\xEF\xBF\xA5\"-#,##0.00");
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");

    const int cols = src.columnCount();
    const int rows = src.rowCount();
    std::vector<ExportSource::Kind> kinds(size_t(cols > 0 ? cols : 1));
    for (int c = 0; c < cols; ++c) {
        kinds[size_t(c)] = src.kind(c);
        // Source widths are in pixels. Dividing by 7 approximates character units, with a floor of
        // 2, so a 140-pixel column becomes 20.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(2.0, src.widthPixels(c) / 7.0), nullptr);
    }
    // A header that stays in view and filters, as a spreadsheet user expects.
    worksheet_freeze_panes(ws, 1, 0);
    // The filter range runs from header row 0 down to row rows, which is the last data row because
    // data starts at row 1.
    if (cols > 0)
        worksheet_autofilter(ws, 0, 0, lxw_row_t(rows), lxw_col_t(cols - 1));
    QByteArray text;
    for (int c = 0; c < cols; ++c) {
        text = src.caption(c).toUtf8();
        cutUtf8(text, kMaxXlsxString);
        worksheet_write_string(ws, 0, lxw_col_t(c), text.constData(), header);
    }
    // Two threads share the work: this one reads the list (the source lives
    // here), the other hands the cells to the library, which writes them out.
    SheetQueue queue;
    // The lambda captures locals by reference, and the Join guard below ends the thread before
    // they go away. Between the thread's start and its join, only this thread calls into the
    // workbook.
    std::thread writer([&] {
        SheetBatch b;
        while (queue.pop(b)) {
            for (const SheetCell &cell : b.cells) {
                switch (cell.kind) {
                case SheetCell::Number:
                case SheetCell::Money:
                    worksheet_write_number(ws, cell.row, cell.col, cell.number,
                                           cell.kind == SheetCell::Money ? money : nullptr);
                    break;
                case SheetCell::Date: {
                    // Unpacks the yyyymmdd value: for Y*10000+M*100+D, dividing by 10000 gives Y,
                    // dividing by 100 and taking mod 100 gives M, and mod 100 gives D.
                    const int ymd = int(cell.number);
                    lxw_datetime date{ymd / 10000, ymd / 100 % 100, ymd % 100, 0, 0, 0.0};
                    worksheet_write_datetime(ws, cell.row, cell.col, &date, dateFormat);
                    break;
                }
                case SheetCell::Text:
                    // The offset points at a NUL-terminated copy inside this batch's texts, which
                    // stays alive until the next pop overwrites b.
                    worksheet_write_string(ws, cell.row, cell.col, b.texts.constData() + cell.text, nullptr);
                    break;
                }
            }
        }
    });
    {
        // Ends the writer however this block is left.
        struct Join {
            SheetQueue &queue;
            std::thread &writer;
            // This also runs when appendText or number throws, so the writer is never left waiting
            // and the thread is joined before the exception propagates.
            ~Join()
            {
                queue.close();
                writer.join();
            }
        } join{queue, writer};
        SheetBatch batch;
        for (int r = 0; r < rows; ++r) {
            // Data starts at sheet row 1 because row 0 holds the captions.
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < cols; ++c) {
                const ExportSource::Kind k = kinds[size_t(c)];
                double d;
                // When number() can't supply a value for a numeric column, the cell falls through
                // to the text path, so it still appears, as text.
                if ((k == ExportSource::Kind::Number || k == ExportSource::Kind::Money) && src.number(r, c, &d)) {
                    batch.cells.push_back({row, lxw_col_t(c),
                                           k == ExportSource::Kind::Money ? SheetCell::Money : SheetCell::Number, d, 0});
                    continue;
                }
                text.resize(0); // keeps its capacity: no allocation per cell
                src.appendText(r, c, text);
                // Empty cells are skipped, not written as empty strings.
                if (text.isEmpty())
                    continue;
                lxw_datetime date;
                // Date text that fails parseDate is kept as text below.
                if (k == ExportSource::Kind::Date && parseDate(text, &date)) {
                    batch.cells.push_back({row, lxw_col_t(c), SheetCell::Date,
                                           double(date.year * 10000 + date.month * 100 + date.day), 0});
                    continue;
                }
                cutUtf8(text, kMaxXlsxString);
                // The offset is taken before appending, so it points at the first byte of this
                // text.
                batch.cells.push_back({row, lxw_col_t(c), SheetCell::Text, 0, batch.texts.size()});
                // Copying one byte past size() relies on the terminator that QByteArray keeps
                // after its data, which gives the writer a C string.
                batch.texts.append(text.constData(), text.size() + 1); // with its NUL
            }
            // Every 256 rows the batch moves to the writer. A fresh SheetBatch replaces the
            // moved-from one, so the next rows start in an empty batch.
            if ((r + 1) % kRowsPerBatch == 0) {
                queue.push(std::move(batch));
                batch = SheetBatch();
            }
            report(progress, r + 1, rows);
        }
        // Sends the final partial batch. It is empty when rows is a multiple of 256, and the
        // writer then just loops over no cells.
        queue.push(std::move(batch));
    }
    // Only now, with the writer joined, does the library build the package at the given path.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        // A half-written workbook is removed so that no broken file stays behind.
        QFile::remove(path);
        cannotCreate();
    }
    report(progress, rows, rows);
}
} // namespace

// A value outside the three known formats writes nothing and throws nothing.
void exportList(const ExportSource &source, ExportFormat format, const QString &path, const ExportProgress &progress)
{
    switch (format) {
    case ExportFormat::Excel: writeXlsx(source, path, progress); break;
    case ExportFormat::Html: writeHtml(source, path, progress); break;
    case ExportFormat::Text: writeText(source, path, progress); break;
    }
}

// Text, and any unlisted value, falls through to txt.
QString exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Excel: return u"xlsx"_s;
    case ExportFormat::Html: return u"html"_s;
    case ExportFormat::Text: break;
    }
    return u"txt"_s;
}

QString exportDialogFilter(ExportFormat format)
{
    const QString pattern = u"*."_s + exportExtension(format);
    return pattern + u" ("_s + pattern + u')';
}

// Keeps the directory part exactly as typed and swaps only the last extension, so
// out/archive.tar.gz becomes out/archive.tar.xlsx for Excel. A name whose only dot comes first,
// such as .notes, is kept whole and becomes .notes.txt for Text. A bare "." is replaced by just
// the extension.
QString exportFileName(const QString &chosen, ExportFormat format)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    else if (dot == 0 && name.size() == 1)
        name.clear();
    name += u'.' + exportExtension(format);
    // The directory is cut by length from the chosen string rather than taken from QFileInfo's
    // path, so separators and relative parts stay unchanged and an empty directory stays empty.
    const QString dir = chosen.left(chosen.size() - info.fileName().size());
    return dir + name;
}

// libxlsxwriter zips the workbook's parts through minizip at zlib's default
// level, which took most of a large export's time. This process asks for the
// fastest level instead: the file is somewhat larger and opens the same in
// every reader. Defined in the program, it comes before minizip's own and
// passes every call on to it.
extern "C" __attribute__((visibility("default"))) int zipOpenNewFileInZip4_64(
    void *file, const char *filename, const void *zipfi, const void *extraLocal, unsigned sizeExtraLocal,
    const void *extraGlobal, unsigned sizeExtraGlobal, const char *comment, int method, int level, int raw,
    int windowBits, int memLevel, int strategy, const char *password, unsigned long crcForCrypting,
    unsigned long versionMadeBy, unsigned long flagBase, int zip64)
{
    using Open = int (*)(void *, const char *, const void *, const void *, unsigned, const void *, unsigned,
                         const char *, int, int, int, int, int, int, const char *, unsigned long, unsigned long,
                         unsigned long, int);
    // RTLD_NEXT finds the next definition of this symbol after this object, which is minizip's
    // own. The lookup runs once and its result is kept for later calls.
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    if (!next)
        return -104; // ZIP_INTERNALERROR: no minizip to pass the call to
    constexpr int deflated = 8, defaultLevel = -1, fastest = 1; // Z_DEFLATED, Z_DEFAULT_COMPRESSION, Z_BEST_SPEED
    // Only deflate at the default level is changed; stored entries and explicitly chosen levels
    // pass through untouched.
    if (method == deflated && level == defaultLevel)
        level = fastest;
    return next(file, filename, zipfi, extraLocal, sizeExtraLocal, extraGlobal, sizeExtraGlobal, comment, method,
                level, raw, windowBits, memLevel, strategy, password, crcForCrypting, versionMadeBy, flagBase, zip64);
}
