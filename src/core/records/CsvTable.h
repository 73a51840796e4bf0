#pragma once
// A CSV file for the import, read as a stream: UTF-8, or UTF-16 (little
// or big endian) with a byte order mark, or without a mark UTF-8 or
// GB18030 as TextCodec decides for the whole file; fields separated by the
// comma, semicolon or tab, whichever the header line has most of outside
// quotes; quoted fields may hold separators, line breaks and doubled
// quotes. A field longer than a cell can be, or a row of more columns
// than a sheet has, refuses the file.
//
// Thread-safety: one thread at a time.

#include "records/ImportTable.h"

#include <QFile>
#include <QStringDecoder>

class CsvTable : public ImportTable {
public:
    // False with `error` when the file cannot be read or is in none of
    // the encodings read.
    bool open(const QString &path, QString *error);

    QStringList sheetNames() const override { return {m_name}; }
    bool start(int sheet, QString *error) override;
    bool next(Row *row, QString *error) override;
    qint64 done() const override;
    qint64 total() const override { return m_file.size(); }
    QDate dateOf(double) const override { return QDate(); }

    QChar separator() const { return m_separator; }
    // The separator the header line uses.
    static QChar detectSeparator(QStringView text);

private:
    // The next piece of the file decoded into m_text; false at its end.
    bool fill();
    // The character at m_pos, reading on when it is past the piece; null at the end.
    bool peek(QChar *c);

    QFile m_file;
    QString m_name;
    QString m_shown; // the path as messages show it
    QStringDecoder m_decoder;
    qint64 m_textStart = 0;  // after the byte order mark
    QString m_text;          // the piece read
    qint64 m_pieceStart = 0; // where the piece starts in the file
    qint64 m_pieceBytes = 0;
    QChar m_separator = u',';
    qsizetype m_pos = 0;
    int m_line = 0;
};
