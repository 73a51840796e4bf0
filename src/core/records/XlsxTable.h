#pragma once
// A workbook (.xlsx) for the import, read with minizip: the sheet names,
// the 1904 flag, the shared strings and which cell styles show dates are
// read on open; a sheet is then inflated in chunks and parsed as it
// comes, so a large sheet is never held whole. A sheet and the shared
// strings go through SheetScanner, and through expat (a few times faster
// than QXmlStreamReader) when the scanner gives up; the small parts stay
// with QXmlStreamReader. A part may inflate to 100 times its compressed
// size (at least 16 MB, at most 1 GB) and a cell hold 32767 characters:
// a file past that is refused as soon as it is, so its memory stays
// bounded by those caps.
//
// Thread-safety: one thread at a time.

#include "records/ImportTable.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <deque>
#include <memory>

struct XML_ParserStruct;

class XlsxTable : public ImportTable {
public:
    XlsxTable();
    ~XlsxTable() override;
    XlsxTable(const XlsxTable &) = delete;
    XlsxTable &operator=(const XlsxTable &) = delete;

    // False with `error` ("不能读取工作簿…" and the detail) when the file is
    // no readable workbook.
    bool open(const QString &path, QString *error);

    QStringList sheetNames() const override;
    bool start(int sheet, QString *error) override;
    bool next(Row *row, QString *error) override;
    qint64 done() const override { return std::max(m_done, m_doneBefore); }
    qint64 total() const override { return m_total; }
    QDate dateOf(double serial) const override;

    // True for a number format that shows a date: the built-in ids 14-22
    // and 45-47, or a format code with a year, month or day that is not a
    // time alone. `code` empty for a built-in id.
    static bool isDateFormat(int numFmtId, const QString &code);

private:
    struct Sheet {
        QString name;
        QString entry;
    };
    struct SheetParse;
    void feedSheet();
    // Inflates the next chunk of the open entry into the parser; false at
    // the end of the entry, with `error` set when it could not be read.
    bool feed(XML_ParserStruct *parser, QString *error);
    // The next chunk of the open entry inflated into `into` (room for a
    // chunk): its size, 0 at the end of the entry, -1 with `error` set
    // when it could not be read.
    int inflate(char *into, QString *error);
    bool openEntry(const QString &entry, QString *error);
    void closeEntry();
    QXmlStreamReader::TokenType pull();
    QString failure(const QString &detail) const;
    // Counts `n` more inflated bytes of the open entry; false, with the
    // entry closed, past what it may inflate to.
    bool inflated(int n);
    QString xmlFailure();
    QString xmlFailure(qint64 line, const QString &detail);
    bool readWorkbook(QString *error);
    bool readSharedStrings(const QString &entry, QString *error);
    bool readStyles(const QString &entry, QString *error);

    void *m_zip = nullptr;
    QString m_path;
    QList<Sheet> m_sheets;
    QStringList m_shared;
    QList<bool> m_dateStyles; // by cell style index
    bool m_1904 = false;

    QXmlStreamReader m_xml;
    QString m_entry;
    bool m_entryOpen = false;
    bool m_entryEnd = false;
    bool m_zipBroken = false;
    bool m_tooLarge = false; // the entry inflated past its cap
    qint64 m_cap = 0;        // what the open entry may inflate to
    qint64 m_fileSize = 0;
    QByteArray m_chunk;
    qint64 m_done = 0;
    qint64 m_doneBefore = 0; // how far a sheet read again had come
    int m_sheetIndex = 0;
    qint64 m_total = 0;
    std::unique_ptr<SheetParse> m_sheet; // while a sheet is read
};
