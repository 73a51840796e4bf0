#pragma once
// A CSV file for the import: UTF-8 with or without a byte order mark, or
// GB18030 when it is not valid UTF-8; fields separated by the comma,
// semicolon or tab, whichever the header line has most of outside quotes;
// quoted fields may hold separators, line breaks and doubled quotes.
//
// Thread-safety: one thread at a time.

#include "records/ImportTable.h"

class CsvTable : public ImportTable {
public:
    // False with `error` when the file cannot be read.
    bool open(const QString &path, QString *error);

    QStringList sheetNames() const override { return {m_name}; }
    bool start(int sheet, QString *error) override;
    bool next(Row *row, QString *error) override;
    qint64 done() const override { return m_pos; }
    qint64 total() const override { return m_text.size(); }
    QDate dateOf(double) const override { return QDate(); }

    QChar separator() const { return m_separator; }
    // The text of a file's bytes, as open() decodes them.
    static QString decode(const QByteArray &bytes);
    // The separator the header line uses.
    static QChar detectSeparator(QStringView text);

private:
    QString m_name;
    QString m_text;
    QChar m_separator = u',';
    qsizetype m_pos = 0;
    int m_line = 0;
};
